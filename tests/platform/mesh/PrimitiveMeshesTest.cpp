/*
 * Checks the generated cube, sphere, cylinder, cone and quad against numbers worked out
 * independently of the generator. One table of shapes feeds two general tests, on counts, bounds,
 * volume and normals; further tests look at what is particular to a shape, such as split cap
 * vertices or poles. Volumes are those of the flat-sided solids, not of the ideal round ones,
 * which allows very tight tolerances.
 */
#include "platform/mesh/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/platform/mesh/MeshTestSupport.h"

namespace Kelvo3D::Platform {
namespace {

using MeshTest::ClosedAndConsistent;
using MeshTest::FaceNormal;
using MeshTest::SignedVolume;

// Float on purpose, for the Quad call that takes float sizes; the volume formulas below use the
// double constant.
constexpr float PI = std::numbers::pi_v<float>;

// Holds a function and not a mesh, so that a test builds its own copy and failures inside the
// generator fall within that test.
struct ShapeCase {
    std::string Name;
    std::function<std::shared_ptr<Mesh>()> Make;
    std::size_t Vertices;
    std::size_t Triangles;
    Vector3 Min, Max;
    double Volume;        // of the faceted solid, worked out by hand below
    bool FlatShaded;      // every vertex normal is its triangle's face normal
};

// Volumes: cube 0.1³; the sphere is a stack of 16 frusta of regular 16-gon pyramids between
// its rings (V = h/3 · (A1 + A2 + √(A1·A2)) each); cylinder = regular 32-gon area × height with
// area = n/2 · r² · sin(2π/n); cone (pyramid) = 32-gon area × height / 3; the quad encloses nothing.
double PolygonArea(int n, double r) { return 0.5 * n * r * r * std::sin(2.0 * std::numbers::pi / n); }

// Cuts the sphere at equal angles from the top pole: a ring at angle a has radius r·sin(a) and
// height r·cos(a). At a pole the area is 0 and the frustum formula shrinks to the pyramid's h/3 ·
// A, so the end slices need no case of their own.
double FacetedSphereVolume(double radius, int around, int rings) {
    double volume = 0.0;
    for (int i = 0; i < rings; ++i) {
        const double a0 = std::numbers::pi * i / rings, a1 = std::numbers::pi * (i + 1) / rings;
        const double area0 = PolygonArea(around, radius * std::sin(a0)), area1 = PolygonArea(around, radius * std::sin(a1));
        const double height = radius * (std::cos(a0) - std::cos(a1));
        volume += height / 3.0 * (area0 + area1 + std::sqrt(area0 * area1));
    }
    return volume;
}

// Counts include vertices repeated for seams and hard edges. Sphere: 17 columns (the seam twice)
// by 17 rows give 289 vertices, and 16·16·2 triangles lose 32 because the cells at the poles have
// one each, leaving 480. Cylinder: two side rims of 33 plus two caps of 32 + centre make 132.
// Cone: three own vertices for each of 32 sides plus a base of 33 make 129. The cylinder is not
// flat shaded, since its side is smooth although its caps are flat.
std::vector<ShapeCase> Shapes() {
    return {
        {"cube", [] { return PrimitiveMeshes::Cube(0.1f); }, 24, 12, Vector3(-0.05f), Vector3(0.05f), 0.001, true},
        {"sphere", [] { return PrimitiveMeshes::Sphere(0.05f, 16, 16); }, 17 * 17, 16 * 16 * 2 - 2 * 16,
         Vector3(-0.05f), Vector3(0.05f), FacetedSphereVolume(0.05, 16, 16), false},
        {"cylinder", [] { return PrimitiveMeshes::Cylinder(0.05f, 0.1f, 32); }, 2 * 33 + 2 * 33, 64 + 2 * 32,
         Vector3(-0.05f), Vector3(0.05f), PolygonArea(32, 0.05) * 0.1, false},
        {"cone", [] { return PrimitiveMeshes::Cone(0.05f, 0.1f, 32); }, 3 * 32 + 33, 32 + 32,
         Vector3(-0.05f, 0.0f, -0.05f), Vector3(0.05f, 0.1f, 0.05f), PolygonArea(32, 0.05) * 0.1 / 3.0, true},
        {"quad", [] { return PrimitiveMeshes::Quad(2.0f, 1.0f); }, 4, 2, Vector3(-1.0f, 0.0f, -0.5f),
         Vector3(1.0f, 0.0f, 0.5f), 0.0, true},
    };
}

TEST(PrimitiveMeshesTest, ShapesHaveTheirCountsBoundsVolumeAndAttributes) {
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.Name);
        const auto mesh = shape.Make();
        EXPECT_EQ(mesh->Vertices().size(), shape.Vertices);
        EXPECT_EQ(mesh->IndexCount(), shape.Triangles * 3);
        EXPECT_EQ(mesh->Normals().size(), mesh->Vertices().size());
        EXPECT_EQ(mesh->Uv0().size(), mesh->Vertices().size());
        const Bounds& bounds = mesh->GetBounds();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(bounds.Min()[axis], shape.Min[axis], 1e-6f) << "axis " << axis;
            EXPECT_NEAR(bounds.Max()[axis], shape.Max[axis], 1e-6f) << "axis " << axis;
        }
        const double volume = SignedVolume(*mesh);
        // Tight enough to tell the faceted solid from the ideal one: 4/3·π·r³ for the sphere would
        // be off by more than 1e-5.
        EXPECT_NEAR(volume, shape.Volume, 1e-9);
        // The quad is an open sheet whose outer edges have no partner, so the closed test is kept
        // to solids.
        if (shape.Volume > 0.0) { EXPECT_TRUE(ClosedAndConsistent(*mesh)); }
    }
}

TEST(PrimitiveMeshesTest, VertexNormalsAgreeWithTheFacesTheyBelongTo) {
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.Name);
        const auto mesh = shape.Make();
        const auto all = mesh->AllTriangles();
        for (int t = 0; t < static_cast<int>(all.size() / 3); ++t) {
            const Vector3 face = FaceNormal(*mesh, t);
            for (int corner = 0; corner < 3; ++corner) {
                const Vector3 n = mesh->Normals()[all[3 * t + corner]];
                // The unit length has to hold for the dot product below to be a cosine. 0.99999
                // allows about 0.26°, 0.9 about 26°; on the 32-sided cylinder a side normal is
                // half a step, 5.6°, away from its face.
                EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
                // Smooth shapes: close to the face, not equal.
                EXPECT_GT(glm::dot(n, face), shape.FlatShaded ? 0.99999f : 0.9f) << "triangle " << t;
            }
        }
    }
}

TEST(PrimitiveMeshesTest, CubeHasFourOwnVerticesOnEachOfSixFaces) {
    const auto cube = PrimitiveMeshes::Cube(0.1f);
    const Vector3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::set<int> seen;
    for (const Vector3& axis : axes) {
        SCOPED_TRACE(testing::Message() << axis.x << "," << axis.y << "," << axis.z);
        int count = 0;
        for (std::size_t i = 0; i < cube->Vertices().size(); ++i)
            if (cube->Normals()[i] == axis) {
                ++count;
                seen.insert(static_cast<int>(i));
                // Dotting with a unit axis gives the distance along it, which is half of the 0.1
                // edge.
                EXPECT_FLOAT_EQ(glm::dot(cube->Vertices()[i], axis), 0.05f);  // on that face's plane
            }
        EXPECT_EQ(count, 4);
    }
    // Six groups of four distinct indices use up the cube's 24 vertices, so none has a slanted or
    // averaged normal.
    EXPECT_EQ(seen.size(), 24u);
    // No index is shared by triangles of two faces: a face edit picks one face only.
    const auto all = cube->AllTriangles();
    // A vertex has one normal and that names its face, so a triangle borrowing a corner from a
    // neighbour would show a normal unlike its own.
    for (std::size_t t = 0; t < all.size(); t += 3)
        for (int corner = 0; corner < 3; ++corner)
            EXPECT_EQ(cube->Normals()[all[t + corner]], FaceNormal(*cube, static_cast<int>(t / 3)));
}

TEST(PrimitiveMeshesTest, SphereVerticesLieOnTheRadiusWithOutwardNormals) {
    const float radius = 0.05f;
    const auto sphere = PrimitiveMeshes::Sphere(radius, 16, 12);
    // 16 steps around need 17 columns, as the seam is repeated with its own texture coordinate; 12
    // rings need 13 rows.
    EXPECT_EQ(sphere->Vertices().size(), 17u * 13u);
    for (std::size_t i = 0; i < sphere->Vertices().size(); ++i) {
        const Vector3& p = sphere->Vertices()[i];
        EXPECT_NEAR(glm::length(p), radius, 1e-6f);
        EXPECT_LT(glm::length(sphere->Normals()[i] - p / radius), 1e-5f);
    }
    // Compared exactly: a pole computed with a rounded sine of π would be slightly off the axis
    // and fail.
    EXPECT_EQ(sphere->Vertices().front(), Vector3(0.0f, radius, 0.0f));
    EXPECT_EQ(sphere->Vertices().back(), Vector3(0.0f, -radius, 0.0f));
    // No zero-area triangles at the poles (a raycast or a face edit would pick nothing there).
    const auto all = sphere->AllTriangles();
    for (std::size_t t = 0; t < all.size(); t += 3) {
        const auto& v = sphere->Vertices();
        // The cross product's length is twice the area, so two corners at the same place give 0.
        EXPECT_GT(glm::length(glm::cross(v[all[t + 1]] - v[all[t]], v[all[t + 2]] - v[all[t]])), 0.0f);
    }
}

TEST(PrimitiveMeshesTest, CylinderCapsAreSeparateFlatFansOverTheSideRim) {
    const int segments = 32;
    const auto cylinder = PrimitiveMeshes::Cylinder(0.05f, 0.1f, segments);
    const auto& v = cylinder->Vertices();
    const auto all = cylinder->AllTriangles();
    std::set<int> side, top, bottom;
    for (std::size_t t = 0; t < all.size(); t += 3) {
        const Vector3 face = FaceNormal(*cylinder, static_cast<int>(t / 3));
        // Sorts triangles by the direction they face, not by their place in the index list, so the
        // generator may change its order freely.
        auto& group = face.y > 0.999f ? top : face.y < -0.999f ? bottom : side;
        group.insert({all[t], all[t + 1], all[t + 2]});
    }
    EXPECT_EQ(top.size(), static_cast<std::size_t>(segments + 1));  // centre + rim
    EXPECT_EQ(bottom.size(), static_cast<std::size_t>(segments + 1));
    for (const auto* cap : {&top, &bottom})
        for (int index : *cap) {
            // A shared vertex has room for one normal, and the rim needs two: vertical for the
            // cap, radial for the side.
            EXPECT_EQ(side.count(index), 0u) << "cap vertex " << index << " is shared with the side";
            EXPECT_EQ(cylinder->Normals()[index], Vector3(0.0f, cap == &top ? 1.0f : -1.0f, 0.0f));
            if (v[index].x == 0.0f && v[index].z == 0.0f) continue;  // the fan's centre
            bool coLocated = false;
            // Looks for the same position under another index; without one there would be a gap
            // between cap and side.
            for (int s : side) coLocated |= VectorsEqual(v[s], v[index]);
            EXPECT_TRUE(coLocated) << "cap rim vertex " << index << " has no side vertex in its place";
        }
    // The side is smooth: its normals are horizontal and radial.
    for (int s : side) {
        // Radial means pointing from the axis through the vertex, hence its position with y set to
        // 0 and normalized.
        const Vector3 n = cylinder->Normals()[s];
        EXPECT_FLOAT_EQ(n.y, 0.0f);
        EXPECT_LT(glm::length(n - glm::normalize(Vector3(v[s].x, 0.0f, v[s].z))), 1e-5f);
    }
}

TEST(PrimitiveMeshesTest, ConeStandsOnItsBaseWithTheApexAtItsHeight) {
    const auto cone = PrimitiveMeshes::Cone(0.05f, 0.1f, 32);
    const auto all = cone->AllTriangles();
    int apexCorners = 0, baseTriangles = 0;
    for (std::size_t t = 0; t < all.size(); t += 3) {
        const Vector3 face = FaceNormal(*cone, static_cast<int>(t / 3));
        // Straight down marks the base; the remaining triangles must be sides.
        if (face.y < -0.999f) {
            ++baseTriangles;
            for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(cone->Vertices()[all[t + c]].y, 0.0f);
            continue;
        }
        EXPECT_GT(face.y, 0.0f);  // sides lean outwards and up
        for (int c = 0; c < 3; ++c)
            if (cone->Vertices()[all[t + c]] == Vector3(0.0f, 0.1f, 0.0f)) ++apexCorners;
    }
    // Counts corners, not vertices: one for each side triangle, whether or not they share an apex
    // vertex.
    EXPECT_EQ(apexCorners, 32);
    EXPECT_EQ(baseTriangles, 32);
}

TEST(PrimitiveMeshesTest, QuadFacesUp) {
    const auto quad = PrimitiveMeshes::Quad(2.0f, 1.0f);
    // The face normal comes from the winding and the loop below reads the stored normals, so both
    // have to point up.
    for (int t = 0; t < 2; ++t) EXPECT_EQ(FaceNormal(*quad, t), VECTOR_UP);
    for (const Vector3& n : quad->Normals()) EXPECT_EQ(n, VECTOR_UP);
}

TEST(PrimitiveMeshesTest, InvalidParametersAreRefused) {
    // One bad argument per call: negative, NaN, infinite, or too few segments or rings. NaN
    // deserves its own call because a test like size <= 0 is false for it; two segments are
    // refused since they enclose no area.
    const std::function<void()> calls[] = {
        [] { PrimitiveMeshes::Cube(-1.0f); },
        [] { PrimitiveMeshes::Cube(std::nanf("")); },
        [] { PrimitiveMeshes::Sphere(0.05f, 2, 16); },
        [] { PrimitiveMeshes::Sphere(0.05f, 16, 1); },
        [] { PrimitiveMeshes::Cylinder(0.05f, INFINITY, 32); },
        [] { PrimitiveMeshes::Cylinder(0.05f, 0.1f, 0); },
        [] { PrimitiveMeshes::Cone(0.05f, 0.1f, 2); },
        [] { PrimitiveMeshes::Quad(1.0f, -PI); },
    };
    // The index in the message tells which entry failed to throw, as lambdas have no name to
    // print.
    for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_THROW(calls[i](), std::invalid_argument) << "call " << i;
}

}  // namespace
}  // namespace Kelvo3D::Platform
