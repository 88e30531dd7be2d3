#include "figures/PrimitiveShapes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "figures/Primitives.h"
#include "platform/mesh/MeshBuilder.h"
#include "tests/figures/FigureTestSupport.h"

namespace Kelvo3D::Figures {
namespace {

using Document::KelvoPrimitiveType;
using Platform::Vector3;

struct ShapeCase {
    const char* Name;
    KelvoPrimitiveType Type;
    Vector3 Min;
    Vector3 Max;
};

class DefaultShapeTest : public ::testing::TestWithParam<ShapeCase>, protected Testing::FigureFixture {};

TEST_P(DefaultShapeTest, NewShapeHasItsSizeAndStandsOnThePivot) {
    const ShapeCase& c = GetParam();
    PrimitiveActor& actor = Creator.CreateDefaultPrimitive(0, c.Type, {1.0f, 2.0f, 3.0f});
    const auto& bounds = actor.GetMesh()->GetBounds();
    EXPECT_NEAR(bounds.Min().x, c.Min.x, 1e-4f);
    EXPECT_NEAR(bounds.Min().y, c.Min.y, 1e-4f);
    EXPECT_NEAR(bounds.Min().z, c.Min.z, 1e-4f);
    EXPECT_NEAR(bounds.Max().x, c.Max.x, 1e-4f);
    EXPECT_NEAR(bounds.Max().y, c.Max.y, 1e-4f);
    EXPECT_NEAR(bounds.Max().z, c.Max.z, 1e-4f);
    EXPECT_EQ(actor.PrimitiveType, c.Type);
    EXPECT_EQ(actor.Object().Layer(), FIGURES_LAYER);
    EXPECT_EQ(actor.MaterialType, Document::KelvoMaterialType::Color8);
    EXPECT_TRUE(actor.GetMesh()->IsDynamic());
    EXPECT_TRUE(actor.Selected());
    EXPECT_EQ(actor.SelectedByPlayerId, 0);
    EXPECT_TRUE(Platform::VectorsEqual(actor.GetTransform().Position(), {1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(actor.Collider()->SharedMesh(), actor.GetMesh());
    EXPECT_THAT(History.Creations, ::testing::ElementsAre(actor.Id));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DefaultShapeTest,
    ::testing::Values(ShapeCase{"Cube", KelvoPrimitiveType::Cube, {-0.05f, 0.0f, -0.05f}, {0.05f, 0.1f, 0.05f}},
                      ShapeCase{"Sphere", KelvoPrimitiveType::Sphere, {-0.05f, 0.0f, -0.05f}, {0.05f, 0.1f, 0.05f}},
                      ShapeCase{"Cylinder", KelvoPrimitiveType::Cylinder, {-0.05f, 0.0f, -0.05f}, {0.05f, 0.1f, 0.05f}},
                      ShapeCase{"Cone", KelvoPrimitiveType::Cone, {-0.05f, 0.0f, -0.05f}, {0.05f, 0.1f, 0.05f}},
                      // 18 sides never reach sin φ = 1: the widest ring is 0.05 + 0.01 sin 80°.
                      ShapeCase{"Torus", KelvoPrimitiveType::Torus, {-0.0598481f, 0.0f, -0.0598481f},
                                {0.0598481f, 0.02f, 0.0598481f}}),
    [](const auto& info) { return info.param.Name; });

TEST(TorusGeneratorTest, LayoutIsExactDownToTheUnwrittenTail) {
    Platform::Mesh mesh;
    Primitives::Torus(mesh, 0.05f, 0.01f, 24, 18);
    ASSERT_EQ(mesh.Vertices().size(), 475u);
    const auto& triangles = mesh.Triangles(0);
    ASSERT_EQ(triangles.size(), 2850u);
    // Ring 0, side 0: b = 0, c = 19; the first quad is (0, 19, 20) and (0, 20, 1).
    EXPECT_THAT(std::vector<int>(triangles.begin(), triangles.begin() + 6), ::testing::ElementsAre(0, 19, 20, 0, 20, 1));
    // The last ring joins back to ring 0 (c = k): its first quad starts at b = 19 × 24 = 456.
    const std::size_t lastRing = 6u * 18u * 24u;
    EXPECT_THAT(std::vector<int>(triangles.begin() + lastRing, triangles.begin() + lastRing + 6),
                ::testing::ElementsAre(456, 0, 1, 456, 1, 457));
    for (std::size_t i = 2700; i < triangles.size(); ++i) EXPECT_EQ(triangles[i], 0) << "index " << i;

    // Vertex (i, j) = ((R1 + R2 sin φ) cos θ, R2 cos φ, (R1 + R2 sin φ) sin θ), minus the centre
    // of the bounds, which is the origin by symmetry for y and z but not exactly for x: use the
    // relative layout. Vertex (6, 0): θ = π/2, φ = 0 → (≈0, 0.01, 0.05).
    const Vector3 v60 = mesh.Vertices()[6 * 19 + 0] - mesh.Vertices()[0 * 19 + 0];
    EXPECT_NEAR(v60.x, 0.0f - 0.05f, 1e-5f);
    EXPECT_NEAR(v60.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v60.z, 0.05f, 1e-5f);
    // Normals point from the ring centre to the vertex; uvs are (i / S, j / N).
    EXPECT_TRUE(Platform::VectorsEqual(mesh.Normals()[0], {0.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(mesh.Uv0()[6 * 19 + 9].x, 6.0f / 24.0f);
    EXPECT_FLOAT_EQ(mesh.Uv0()[6 * 19 + 9].y, 9.0f / 18.0f);
    EXPECT_NEAR(mesh.GetBounds().Center.y, 0.0f, 1e-6f);
}

class FaceEditTest : public ::testing::Test, protected Testing::FigureFixture {
protected:
    PrimitiveActor& Place(KelvoPrimitiveType type) {
        PrimitiveActor& actor = Creator.CreateDefaultPrimitive(0, type, {0.0f, 0.0f, 0.0f});
        // Released and unparented, as figures are between edits.
        Storage.DeselectAll(0);
        History.Creations.clear();
        return actor;
    }

    static int CountAtHeight(const Platform::Mesh& mesh, float y) {
        int count = 0;
        for (const auto& v : mesh.Vertices())
            if (std::abs(v.y - y) < 1e-5f) ++count;
        return count;
    }
};

TEST_F(FaceEditTest, PullingTheCubeTopMovesItAndTheSideRims) {
    PrimitiveActor& cube = Place(KelvoPrimitiveType::Cube);
    const int top = FindTriangle(cube, [](const Vector3& v) { return std::abs(v.y - 0.1f) < 1e-5f; });
    ASSERT_GE(top, 0);
    AimAt(cube, top, {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f});
    cube.BeginDrag({0, 0});
    ASSERT_TRUE(cube.IsDragging());
    EXPECT_EQ(cube.GetMesh()->SubMeshCount(), 2) << "the picked face is highlighted as its own sub-mesh";

    Raycaster.NextPlanePoint = Vector3(0.0f, 0.12f, 0.0f);
    cube.UpdateDrag({0, 0});
    // Top face (4) plus the upper ends of the four sides (2 each) now sit at 0.12.
    EXPECT_EQ(CountAtHeight(*cube.GetMesh(), 0.12f), 12);
    EXPECT_EQ(CountAtHeight(*cube.GetMesh(), 0.1f), 0);
    EXPECT_EQ(CountAtHeight(*cube.GetMesh(), 0.0f), 12);

    cube.EndDrag({0, 0});
    EXPECT_EQ(cube.GetMesh()->SubMeshCount(), 1);
    EXPECT_THAT(History.MeshEdits, ::testing::ElementsAre(cube.Id));
    ASSERT_FALSE(Sync.MeshUpdates.empty());
    EXPECT_TRUE(Sync.MeshUpdates.back().IsLast);
    EXPECT_EQ(Sync.MeshUpdates.back().VertexCount, cube.GetMesh()->Vertices().size());
    ASSERT_TRUE(cube.PreviousMesh);
    EXPECT_EQ(CountAtHeight(*cube.PreviousMesh, 0.1f), 12) << "the mesh before the edit is kept for undo";
    EXPECT_EQ(cube.Collider()->SharedMesh(), cube.GetMesh());
}

TEST_F(FaceEditTest, DragBelowTheRestrictionPlaneLeavesTheLastAllowedMove) {
    PrimitiveActor& cube = Place(KelvoPrimitiveType::Cube);
    const int top = FindTriangle(cube, [](const Vector3& v) { return std::abs(v.y - 0.1f) < 1e-5f; });
    AimAt(cube, top, {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f});
    cube.BeginDrag({0, 0});
    Raycaster.NextPlanePoint = Vector3(0.0f, 0.06f, 0.0f);
    cube.UpdateDrag({0, 0});
    EXPECT_EQ(CountAtHeight(*cube.GetMesh(), 0.06f), 12);
    // The restriction plane lies 0.005 above the pivot: a point below it is refused.
    Raycaster.NextPlanePoint = Vector3(0.0f, 0.004f, 0.0f);
    cube.UpdateDrag({0, 0});
    EXPECT_EQ(CountAtHeight(*cube.GetMesh(), 0.06f), 12);
}

TEST_F(FaceEditTest, EndWithoutABeginRecordsAndSendsNothing) {
    PrimitiveActor& cube = Place(KelvoPrimitiveType::Cube);
    cube.EndDrag({0, 0});
    EXPECT_TRUE(History.MeshEdits.empty());
    EXPECT_TRUE(Sync.MeshUpdates.empty());
}

TEST_F(FaceEditTest, MissingTheFigureStartsNoEdit) {
    PrimitiveActor& cube = Place(KelvoPrimitiveType::Cube);
    Raycaster.NextHit.reset();
    cube.BeginDrag({0, 0});
    EXPECT_FALSE(cube.IsDragging());
}

TEST_F(FaceEditTest, CylinderTopMovesAlongTheAxisAndItsSideRadiallyWithTheCapRims) {
    PrimitiveActor& cylinder = Place(KelvoPrimitiveType::Cylinder);
    const int top = FindTriangle(cylinder, [](const Vector3& v) { return std::abs(v.y - 0.1f) < 1e-5f; });
    AimAt(cylinder, top, {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f});
    cylinder.BeginDrag({0, 0});
    Raycaster.NextPlanePoint = Vector3(0.0f, 0.15f, 0.0f);
    cylinder.UpdateDrag({0, 0});
    cylinder.EndDrag({0, 0});
    EXPECT_NEAR(cylinder.GetMesh()->GetBounds().Max().y, 0.15f, 1e-5f);

    // A side triangle: its vertices span both heights. Pull it outward by 0.02 along +x.
    PrimitiveActor& other = Place(KelvoPrimitiveType::Cylinder);
    const auto& mesh = *other.GetMesh();
    int side = -1;
    const auto triangles = mesh.AllTriangles();
    for (std::size_t t = 0; t + 2 < triangles.size() && side < 0; t += 3) {
        const auto& a = mesh.Normals()[triangles[t]];
        if (std::abs(a.y) < 0.1f) side = static_cast<int>(t / 3);
    }
    ASSERT_GE(side, 0);
    AimAt(other, side, {0.05f, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
    other.BeginDrag({0, 0});
    Raycaster.NextPlanePoint = Vector3(0.07f, 0.05f, 0.0f);
    other.UpdateDrag({0, 0});
    const auto& moved = *other.GetMesh();
    EXPECT_NEAR(moved.GetBounds().Max().x, 0.07f, 1e-4f);
    for (const auto& v : moved.Vertices()) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        const float r = std::hypot(v.x, v.z);
        // Every vertex is either a cap centre (on the axis, unmoved) or on the widened rim.
        EXPECT_TRUE(r < 1e-5f || std::abs(r - 0.07f) < 1e-4f) << "radius " << r;
    }
}

struct ScaledFaceCase {
    const char* Name;
    KelvoPrimitiveType Type;
    float Scale;
};

class ScaledFaceEditTest : public FaceEditTest, public ::testing::WithParamInterface<ScaledFaceCase> {};

// The top face of a scaled figure rises exactly as far as the finger's point on the drag plane.
TEST_P(ScaledFaceEditTest, TopFollowsTheFingerAtAnyScale) {
    const ScaledFaceCase c = GetParam();
    PrimitiveActor& figure = Place(c.Type);
    figure.GetTransform().SetLocalScale(Vector3(c.Scale));
    const int top = FindTriangle(figure, [](const Vector3& v) { return std::abs(v.y - 0.1f) < 1e-5f; });
    ASSERT_GE(top, 0);
    const float worldTop = 0.1f * c.Scale;
    constexpr float TRAVEL = 0.03f;
    AimAt(figure, top, {0.0f, worldTop, 0.0f}, {0.0f, 1.0f, 0.0f});
    figure.BeginDrag({0, 0});
    ASSERT_TRUE(figure.IsDragging());
    Raycaster.NextPlanePoint = Vector3(0.0f, worldTop + TRAVEL, 0.0f);
    figure.UpdateDrag({0, 0});
    figure.EndDrag({0, 0});
    const Vector3 localTop(0.0f, figure.GetMesh()->GetBounds().Max().y, 0.0f);
    EXPECT_NEAR(figure.GetTransform().TransformPoint(localTop).y, worldTop + TRAVEL, 1e-5f);
    EXPECT_NEAR(figure.GetMesh()->GetBounds().Min().y, 0.0f, 1e-5f) << "the bottom moved with the top";
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledFaceEditTest,
                         ::testing::Values(ScaledFaceCase{"CubeUnscaled", KelvoPrimitiveType::Cube, 1.0f},
                                           ScaledFaceCase{"CubeEnlarged", KelvoPrimitiveType::Cube, 1.458f},
                                           ScaledFaceCase{"CubeShrunk", KelvoPrimitiveType::Cube, 0.6f},
                                           ScaledFaceCase{"CylinderDoubled", KelvoPrimitiveType::Cylinder, 2.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FaceEditTest, ConeSideEditKeepsTheApexInPlaceInsteadOfNaN) {
    PrimitiveActor& cone = Place(KelvoPrimitiveType::Cone);
    const auto& mesh = *cone.GetMesh();
    const auto triangles = mesh.AllTriangles();
    int side = -1;
    for (std::size_t t = 0; t + 2 < triangles.size() && side < 0; t += 3)
        if (mesh.Normals()[triangles[t]].y > 0.1f && mesh.Normals()[triangles[t]].y < 0.99f) side = static_cast<int>(t / 3);
    ASSERT_GE(side, 0);
    const Vector3 normal = mesh.Normals()[triangles[3 * side]];
    AimAt(cone, side, {0.03f, 0.04f, 0.0f}, normal);
    cone.BeginDrag({0, 0});
    Raycaster.NextPlanePoint = Vector3(0.03f, 0.04f, 0.0f) + normal * 0.01f;
    cone.UpdateDrag({0, 0});
    bool apexFound = false;
    for (const auto& v : cone.GetMesh()->Vertices()) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        if (std::abs(v.y - 0.1f) < 1e-5f) {
            apexFound = true;
            EXPECT_NEAR(std::hypot(v.x, v.z), 0.0f, 1e-6f);
        }
    }
    EXPECT_TRUE(apexFound);
}

TEST_F(FaceEditTest, SphereDragChangesNothingButStillRecords) {
    PrimitiveActor& sphere = Place(KelvoPrimitiveType::Sphere);
    const std::vector<Vector3> before = sphere.GetMesh()->Vertices();
    AimAt(sphere, 0, {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f});
    sphere.BeginDrag({0, 0});
    Raycaster.NextPlanePoint = Vector3(0.0f, 0.2f, 0.0f);
    sphere.UpdateDrag({0, 0});
    sphere.EndDrag({0, 0});
    EXPECT_EQ(sphere.GetMesh()->Vertices(), before);
    EXPECT_THAT(History.MeshEdits, ::testing::ElementsAre(sphere.Id));
}

struct SightLineCase {
    const char* Name;
    Vector3 HitPoint;
    Vector3 HitNormal;
    Vector3 CameraEuler;
};

class FaceEditOnTheSightLineTest : public ::testing::TestWithParam<SightLineCase>, protected Testing::FigureFixture {};

// With the camera exactly on the line through the hit point along the hit normal, the camera
// has no offset from that line to face; the drag plane must still be a real plane through the
// line, or every later plane raycast turns the mesh into NaN.
TEST_P(FaceEditOnTheSightLineTest, DragPlaneContainsTheNormalLineAndTheFaceMovesFinitely) {
    const SightLineCase& c = GetParam();
    PrimitiveActor& cube = Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Cube, {0.0f, 0.0f, 0.0f});
    Storage.DeselectAll(0);
    auto& cameraTransform = Raycaster.CameraObject->GetTransform();
    cameraTransform.SetPosition(c.HitPoint + c.HitNormal * 0.5f);
    cameraTransform.SetEulerAngles(c.CameraEuler);

    const auto along = [&](const Vector3& v) { return glm::dot(v, c.HitNormal); };
    const float faceLevel = along(c.HitPoint);
    const int face = FindTriangle(cube, [&](const Vector3& v) { return std::abs(along(v) - faceLevel) < 1e-5f; });
    ASSERT_GE(face, 0);
    AimAt(cube, face, c.HitPoint, c.HitNormal);
    cube.BeginDrag({0, 0});
    ASSERT_TRUE(cube.IsDragging());

    ASSERT_TRUE(Raycaster.LastPlane.has_value());
    const Platform::Plane plane = *Raycaster.LastPlane;
    ASSERT_TRUE(std::isfinite(plane.Normal.x) && std::isfinite(plane.Normal.y) && std::isfinite(plane.Normal.z) &&
                std::isfinite(plane.Distance));
    EXPECT_NEAR(glm::length(plane.Normal), 1.0f, 1e-5f);
    EXPECT_NEAR(plane.GetDistanceToPoint(c.HitPoint), 0.0f, 1e-5f);
    EXPECT_NEAR(plane.GetDistanceToPoint(c.HitPoint + c.HitNormal), 0.0f, 1e-5f) << "the normal line lies in the plane";

    // Where a finger's ray would meet that plane 0.03 out along the normal, a little aside.
    const Vector3 aside = glm::cross(c.HitNormal, Vector3(0.3f, 0.5f, 0.7f));
    Raycaster.NextPlanePoint = plane.ClosestPointOnPlane(c.HitPoint + c.HitNormal * 0.03f + aside * 0.02f);
    cube.UpdateDrag({0, 0});
    int moved = 0;
    int left = 0;
    for (const auto& v : cube.GetMesh()->Vertices()) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        if (std::abs(along(v) - (faceLevel + 0.03f)) < 1e-4f) ++moved;
        if (std::abs(along(v) - faceLevel) < 1e-5f) ++left;
    }
    // The face (4) and the rims of its four neighbours (2 each).
    EXPECT_EQ(moved, 12);
    EXPECT_EQ(left, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, FaceEditOnTheSightLineTest,
    ::testing::Values(
        // Looking straight down: the camera's up is a horizontal direction.
        SightLineCase{"TopFromAbove", {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f}, {90.0f, 0.0f, 0.0f}},
        // Unrotated above the top: the camera's up is the hit normal itself.
        SightLineCase{"TopFromAboveUnrotated", {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        SightLineCase{"SideFromTheRight", {0.05f, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 270.0f, 0.0f}}),
    [](const auto& info) { return info.param.Name; });

// A flat-shaded figure of one large horizontal region (every triangle of its own vertices, so
// the region holds together only through shared positions) and a short wall standing on one
// edge of it, whose triangles share positions with the region but face another way.
class LargeRegionTest : public ::testing::Test, protected Testing::FigureFixture {
protected:
    static constexpr int CELLS = 316;  // 2 × 316² ≈ 200 000 triangles in the region
    static constexpr float SIZE = 2.0f;
    static constexpr int WALL_CELLS = 4;

    PrimitiveActor& PlaceRegion() {
        PrimitiveActor& actor = Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Cube, {0.0f, 0.0f, 0.0f});
        Storage.DeselectAll(0);
        Platform::MeshBuilder builder;
        const float h = SIZE / CELLS;
        for (int i = 0; i < CELLS; ++i)
            for (int j = 0; j < CELLS; ++j) {
                const float x = i * h;
                const float z = j * h;
                builder.AddFlatTriangle({x, 0, z}, {x, 0, z + h}, {x + h, 0, z + h});
                builder.AddFlatTriangle({x, 0, z}, {x + h, 0, z + h}, {x + h, 0, z});
            }
        for (int i = 0; i < WALL_CELLS; ++i) {
            const float x = i * h;
            builder.AddQuad({x, 0, 0}, {x, h, 0}, {x + h, h, 0}, {x + h, 0, 0});
        }
        builder.BuildInto(*actor.GetMesh());
        return actor;
    }
};

TEST_F(LargeRegionTest, FacePickSelectsEveryTriangleOfTheRegionAndNoneOfTheWall) {
    PrimitiveActor& figure = PlaceRegion();
    const auto& mesh = *figure.GetMesh();
    const std::size_t regionIndices = 6u * CELLS * CELLS;
    ASSERT_EQ(mesh.AllTriangles().size(), regionIndices + 6u * WALL_CELLS);
    // A triangle near the far corner, so that the search has to cross the whole region.
    const int picked = 2 * (CELLS * CELLS - 1);
    AimAt(figure, picked, mesh.Vertices()[mesh.AllTriangles()[3 * picked]], {0.0f, 1.0f, 0.0f});
    figure.BeginDrag({0, 0});
    ASSERT_TRUE(figure.IsDragging());

    ASSERT_EQ(mesh.SubMeshCount(), 2);
    const auto& selected = mesh.Triangles(0);
    ASSERT_EQ(selected.size(), regionIndices);
    for (int index : selected) ASSERT_NEAR(mesh.Normals()[index].y, 1.0f, 1e-5f);
    std::vector<bool> seen(mesh.Vertices().size(), false);
    for (int index : selected) {
        ASSERT_FALSE(seen[index]) << "vertex " << index << " selected twice";
        seen[index] = true;
    }
    EXPECT_EQ(mesh.Triangles(1).size(), 6u * WALL_CELLS) << "the wall stays out of the picked face";
}

struct TubeCase {
    const char* Name;
    float Radius;
    bool Accepted;
};

class TorusTubeTest : public ::testing::TestWithParam<TubeCase>, protected Testing::FigureFixture {
protected:
    // A default torus whose tube the finger pulls toward the case's radius.
    TorusActor& PullTube() {
        auto& torus = static_cast<TorusActor&>(Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Torus, {0, 0, 0}));
        Storage.DeselectAll(0);
        // Hit the outer equator of the tube at x = 0.06 (ring 0.05 + tube 0.01), pivot height 0.01.
        AimAt(torus, 0, {0.06f, 0.01f, 0.0f}, {1.0f, 0.0f, 0.0f});
        torus.BeginDrag({0, 0});
        EXPECT_TRUE(torus.IsDragging());
        // _delta = 0.06 / 0.01 = 6: a point at distance 6 × r from the axis asks for radius r.
        Raycaster.NextPlanePoint = Vector3(6.0f * GetParam().Radius, 0.01f, 0.0f);
        torus.UpdateDrag({0, 0});
        return torus;
    }
};

TEST_P(TorusTubeTest, TubeRadiusOutsideItsBoundsChangesNothing) {
    const TubeCase& c = GetParam();
    const TorusActor& torus = PullTube();
    if (c.Accepted)
        EXPECT_NEAR(torus.Radius(), c.Radius, 1e-6f);
    else
        EXPECT_FLOAT_EQ(torus.Radius(), TorusActor::DEFAULT_RADIUS_2);
}

// The others rebuild the tube from the radius the edit ends with; the editor's own mesh must be
// that same mesh, whether or not the finger moved it.
TEST_P(TorusTubeTest, AnEndedTubeEditLeavesTheMeshThePlayersRebuildFromItsRadius) {
    TorusActor& torus = PullTube();
    torus.EndDrag({0, 0});
    auto& peer = static_cast<TorusActor&>(Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Torus, {1, 0, 0}));
    peer.UpdateTorusRemotely(torus.Radius());
    EXPECT_EQ(torus.GetMesh()->SubMeshCount(), 1);
    EXPECT_EQ(torus.GetMesh()->AllTriangles(), peer.GetMesh()->AllTriangles());
    EXPECT_EQ(torus.GetMesh()->Vertices(), peer.GetMesh()->Vertices());
}

INSTANTIATE_TEST_SUITE_P(Bounds, TorusTubeTest,
                         ::testing::Values(TubeCase{"TooThin", 0.0029f, false}, TubeCase{"Thinnest", 0.0031f, true},
                                           TubeCase{"Thickest", 0.0299f, true}, TubeCase{"TooThick", 0.031f, false}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(FaceEditTest, TorusRestoredFromARecordKeepsAnEditableTube) {
    auto& torus = static_cast<TorusActor&>(Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Torus, {0, 0, 0}));
    const auto record = torus.GetData({}, {}, false);
    Storage.Delete(torus.Id);
    HostInstance.Tick(0.016);
    PrimitiveActor* restored = Creator.CreatePrimitive(record, false);
    ASSERT_NE(restored, nullptr);
    auto* restoredTorus = dynamic_cast<TorusActor*>(restored);
    ASSERT_NE(restoredTorus, nullptr);
    EXPECT_NEAR(restoredTorus->Radius(), 0.01f, 1e-5f) << "derived from the saved tube's height";
}

}  // namespace
}  // namespace Kelvo3D::Figures
