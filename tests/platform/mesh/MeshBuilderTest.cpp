/*
 * Drives a mesh builder with small hand-made geometry and compares the built meshes with indices,
 * normals and bounds worked out beforehand. The cases cover index offsets when parts are joined,
 * winding under transforms, refilling an existing mesh, and refusal of bad indices. Expected
 * numbers follow from the order of the calls, so moving an Add or Append call changes them.
 */
#include "platform/mesh/MeshBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/mesh/PrimitiveMeshes.h"
#include "tests/platform/mesh/MeshTestSupport.h"

namespace Kelvo3D::Platform {
namespace {

using MeshTest::FaceNormal;
using MeshTest::SignedVolume;

TEST(MeshBuilderTest, QuadGetsItsOwnVerticesWithTheComputedFaceNormal) {
    MeshBuilder builder;
    builder.AddVertex(Vector3(9.0f));  // something before it, so indices must be offset
    // Clockwise seen from -z (the front, facing a camera that looks along +z).
    const int first = builder.AddQuad(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0));
    EXPECT_EQ(first, 1);
    const auto mesh = builder.Build("quad");
    EXPECT_EQ(mesh->Name, "quad");
    ASSERT_EQ(mesh->Vertices().size(), 5u);
    // The quad is split along its first and third corners, (0,1,2) and (0,2,3), and moved up by
    // the one vertex before it.
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{1, 2, 3, 1, 3, 4}));
    // From the first three corners: (0,1,0) × (1,1,0) = (0,0,-1).
    for (int i = 1; i < 5; ++i) EXPECT_EQ(mesh->Normals()[i], Vector3(0, 0, -1));
    EXPECT_EQ(FaceNormal(*mesh, 0), Vector3(0, 0, -1));
    EXPECT_EQ(FaceNormal(*mesh, 1), Vector3(0, 0, -1));
    // The lone vertex counts towards the bounds although no triangle uses it.
    EXPECT_EQ(mesh->GetBounds().Max(), Vector3(9.0f));
    EXPECT_TRUE(mesh->Uv3().empty());
}

TEST(MeshBuilderTest, AppendShiftsIndicesAndKeepsSubMeshes) {
    auto part = std::make_shared<Mesh>();
    part->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    part->SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
    part->SetUv3({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    part->SetSubMeshCount(2);
    part->SetTriangles({0, 1, 2}, 0);
    part->SetTriangles({1, 3, 2}, 1);

    MeshBuilder builder;
    builder.Append(*part);
    builder.Append(*part, glm::translate(Matrix4(1.0f), Vector3(0, 0, 5)));
    builder.Append(*part, Matrix4(1.0f), 0);  // all into sub-mesh 0
    const auto mesh = builder.Build();
    ASSERT_EQ(mesh->SubMeshCount(), 2);
    // The copies start at vertices 0, 4 and 8. The third sends both of its triangles here, {0,1,2}
    // as 8,9,10 and {1,3,2} as 9,11,10, so sub-mesh 1 holds two triangles and not three.
    EXPECT_EQ(mesh->Triangles(0), (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9, 10, 9, 11, 10}));
    EXPECT_EQ(mesh->Triangles(1), (std::vector<int>{1, 3, 2, 5, 7, 6}));
    EXPECT_EQ(mesh->Vertices()[4], Vector3(0, 0, 5));
    ASSERT_EQ(mesh->Uv3().size(), 12u);
    // Vertex 7 is the second copy's last one (4 + 3), so it carries the part's fourth pair.
    EXPECT_EQ(mesh->Uv3()[7], Vector2(7, 8));
}

// A transformed copy keeps fronts facing out, also through a mirror (which flips the winding).
TEST(MeshBuilderTest, AppendedTransformedSolidsStayOutwardFacing) {
    const auto cube = PrimitiveMeshes::Cube(1.0f);
    struct Case {
        const char* Name;
        Matrix4 Transform;
        double Volume;
    };
    const Case cases[] = {
        {"identity", Matrix4(1.0f), 1.0},
        {"scaled", glm::scale(Matrix4(1.0f), Vector3(2, 3, 4)), 24.0},
        {"rotated", glm::rotate(Matrix4(1.0f), 0.7f, glm::normalize(Vector3(1, 2, 3))), 1.0},
        {"mirrored", glm::scale(Matrix4(1.0f), Vector3(-1, 1, 1)), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MeshBuilder builder;
        builder.Append(*cube, c.Transform);
        const auto mesh = builder.Build();
        // The sign matters: a mirror that left the index order alone would give -1 here.
        EXPECT_NEAR(SignedVolume(*mesh), c.Volume, 1e-5);
        for (int t = 0; t < 12; ++t) {
            const int corner = mesh->Triangles()[3 * t];
            // Compares the stored normal with the one the winding yields, so flipping just one of
            // the two fails.
            EXPECT_GT(glm::dot(mesh->Normals()[corner], FaceNormal(*mesh, t)), 0.9999f) << "triangle " << t;
        }
    }
}

TEST(MeshBuilderTest, BuildIntoReplacesContentOfTheSameMesh) {
    auto mesh = PrimitiveMeshes::Cube(1.0f);
    const auto before = mesh->Version();
    MeshBuilder builder;
    builder.AddFlatTriangle(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0));
    builder.BuildInto(*mesh);
    EXPECT_EQ(mesh->Name, "Cube");
    EXPECT_NE(mesh->Version(), before);
    EXPECT_EQ(mesh->Vertices().size(), 3u);
    EXPECT_EQ(mesh->SubMeshCount(), 1);
    // (0,0,1) × (1,0,0) = (0,1,0), so this winding faces up.
    EXPECT_EQ(mesh->Normals()[0], VECTOR_UP);
    EXPECT_EQ(mesh->GetBounds().Size(), Vector3(1, 0, 1));
}

TEST(MeshBuilderTest, TrianglesMustNameExistingVertices) {
    MeshBuilder builder;
    builder.AddVertex(Vector3(0.0f));
    builder.AddVertex(Vector3(1.0f));
    // With two vertices the valid indices are 0 and 1, so 2 is the first one too far.
    EXPECT_THROW(builder.AddTriangle(0, 1, 2), std::out_of_range);
    EXPECT_THROW(builder.AddTriangle(0, 1, -1), std::out_of_range);
    builder.AddVertex(Vector3(2.0f));
    // All three indices exist by now, which leaves the negative sub-mesh as the sole reason to
    // throw.
    EXPECT_THROW(builder.AddTriangle(0, 1, 2, -1), std::out_of_range);
    builder.AddTriangle(0, 1, 2, 2);
    // Naming sub-mesh 2 brings 0 and 1 into being as well; the count of one triangle shows that
    // the refused calls added nothing.
    EXPECT_EQ(builder.SubMeshCount(), 3);
    EXPECT_EQ(builder.TriangleCount(), 1u);
}

}  // namespace
}  // namespace Kelvo3D::Platform
