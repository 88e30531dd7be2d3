/*
 * Checks a sketch figure from screen arithmetic to drag editing. The first tests pin how a capture
 * is sized, repacked and projected onto a plane; the extrusion tests then chain BuildFlatMesh into
 * Extrude and inspect the slab's vertex and index layout. Later tests mostly hand ready-made
 * outlines to SketchActorCreator::Create, so shape recognition plays no part, and look at the
 * actor, the log and the scene. Fixtures derived from FigureFixture share its camera, creator, log
 * and recorders. The drag test steers the raycaster by hand in a fixed order: aim, begin, set the
 * next plane point, update, end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "figures/ContourBuilder.h"
#include "figures/SketchActor.h"
#include "tests/figures/FigureTestSupport.h"
#include "tests/figures/SketchTestImages.h"

namespace Kelvo3D::Figures {
namespace {

using Platform::Vector2;
using Platform::Vector3;
using ::testing::HasSubstr;
using ::testing::SizeIs;

constexpr float EPS = 1e-4f;

// Compares axis by axis, so the tolerance bounds each coordinate and not the distance. A tolerance
// of 0 demands exact equality. Failures do not stop the test, which is why callers in loops pass
// text that tells the checks apart.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// `t` is an offset into the index list, not a triangle number, so callers step it by 3. The
// direction follows the winding: swapping two corners flips the normal, which is how the tests
// tell a face's front from its back.
Vector3 FaceNormal(const Platform::Mesh& mesh, const std::vector<int>& triangles, std::size_t t) {
    const auto& v = mesh.Vertices();
    return glm::normalize(glm::cross(v[triangles[t + 1]] - v[triangles[t]], v[triangles[t + 2]] - v[triangles[t]]));
}

// Outline shapes in a plane's own 2D axes.
std::vector<Vector2> Square() { return {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}; }
// One concave corner at (0.2, 0.2), and an area of 0.6 * 0.2 + 0.2 * 0.3 = 0.18. A fill that
// bridged the notch would come out larger.
std::vector<Vector2> LShape() { return {{0, 0}, {0.6f, 0}, {0.6f, 0.2f}, {0.2f, 0.2f}, {0.2f, 0.5f}, {0, 0.5f}}; }
// Ten corners, alternating between radius 0.3 and 0.12, so every second one is concave.
std::vector<Vector2> Star() { return Testing::RegularPolygon({0.0f, 0.0f}, 0.3f, 5, 0.12f); }

// The outline laid into the plane through `origin` with `normal`.
std::vector<Vector3> OnPlane(const std::vector<Vector2>& outline, const Vector3& origin, const Vector3& normal) {
    const Vector3 n = glm::normalize(normal);
    // The helper must not be parallel to the normal, or the cross product is zero and normalizing
    // it gives no usable axis. Near-vertical normals, such as floor and ceiling, therefore switch
    // from up to right.
    const Vector3 helper = std::abs(n.y) < 0.9f ? Platform::VECTOR_UP : Platform::VECTOR_RIGHT;
    const Vector3 u = glm::normalize(glm::cross(helper, n));
    // `n` and `u` are perpendicular unit vectors, so `v` has unit length without normalizing.
    // Lengths and areas of the 2D outline thus carry over unchanged to any plane.
    const Vector3 v = glm::cross(n, u);
    std::vector<Vector3> points;
    for (const auto& p : outline) points.push_back(origin + u * p.x + v * p.y);
    return points;
}

// ---- capture arithmetic ----------------------------------------------------------------------

TEST(ContourCaptureTest, CaptureSizeKeepsTheScreenShapeWithTheLongerSideAt1024) {
    struct Case {
        int Width, Height, ExpectedWidth, ExpectedHeight;
    };
    // The shorter side is rounded down: 1080 * 1024 / 2340 = 472.6 gives 472. Small screens are
    // scaled up, as 640 x 480 shows. For 1 x 5000 the short side would drop to 0 and is held at 1,
    // while a screen with a zero side yields 0 x 0.
    for (const auto& c : {Case{1080, 2340, 472, 1024}, Case{2340, 1080, 1024, 472}, Case{1000, 1000, 1024, 1024},
                          Case{640, 480, 1024, 768}, Case{1, 5000, 1, 1024}, Case{0, 100, 0, 0}}) {
        EXPECT_EQ(ContourBuilder::CaptureSize(c.Width, c.Height), std::make_pair(c.ExpectedWidth, c.ExpectedHeight))
            << c.Width << " x " << c.Height;
    }
}

TEST(ContourCaptureTest, PixelsAreHandedOverAsRgbFromTheBottomRowUp) {
    Platform::RgbaImage image(2, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            auto* p = image.Pixel(x, y);
            // Red encodes the position as 10 * y + x, so each pixel has its own value and a
            // swapped row or column shows up.
            p[0] = static_cast<std::uint8_t>(10 * y + x);
            p[1] = 100;
            p[2] = 200;
            p[3] = 7;
        }
    const auto rgb = ContourBuilder::ToBottomUpRgb(image);
    ASSERT_THAT(rgb, SizeIs(2 * 3 * 3));
    // First out is the picture's last (bottom) row; the alpha byte is gone.
    EXPECT_EQ(rgb[0], 20);
    // With two pixels of three bytes, a row takes 6 bytes. Index 3 is therefore the second pixel
    // of the bottom row (y = 2, x = 1, value 21), index 6 starts the middle row, and index 15 = 2
    // * 6 + 3 is the second pixel of the top row.
    EXPECT_EQ(rgb[3], 21);
    EXPECT_EQ(rgb[6], 10);
    EXPECT_EQ(rgb[15], 1);
    EXPECT_EQ(rgb[1], 100);
    EXPECT_EQ(rgb[2], 200);
}

class ProjectionTest : public ::testing::Test, protected Testing::FigureFixture {};

TEST_F(ProjectionTest, OutlinePointsThatDoNotLookOntoTheSurfaceAreLeftOutNotPutAtTheOrigin) {
    // The camera looks level along +z from 0.5 up: the lower half of the screen sees the floor.
    const auto& camera = *Raycaster.CameraObject;
    const auto floor = Platform::Plane::FromNormalAndPoint(Platform::VECTOR_UP, Vector3(0.0f));
    // The points at heights 1800 and 960 are the ones that must go: one ray rises away from the
    // floor, the other runs level and never meets it. They sit between good points, so the result
    // also shows that the remaining order is kept.
    const std::vector<Vector2> screen{{540, 100}, {540, 1800}, {200, 400}, {540, 960}, {900, 700}};
    const auto points = ContourBuilder::ProjectOntoPlane(camera, screen, floor);
    ASSERT_THAT(points, SizeIs(3));
    const Vector2 expected[] = {screen[0], screen[2], screen[4]};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].y, 0.0f, EPS);
        EXPECT_GT(points[i].z, -1.0f) << "in front of the camera";
        // Projecting back to the screen ties each floor point to the pixel it came from, without
        // repeating the ray arithmetic here.
        const auto back = camera.WorldToScreenPoint(points[i]);
        EXPECT_NEAR(back.x, expected[i].x, 0.05f);
        EXPECT_NEAR(back.y, expected[i].y, 0.05f);
    }
}

// ---- extrusion --------------------------------------------------------------------------------

struct OutlineCase {
    const char* Name;
    std::vector<Vector2> Outline;
};

// Runs once per outline. The two concave shapes matter because a fan from one corner or a normal
// pointing away from the centre could pass for the square alone.
class ExtrusionTest : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(ExtrusionTest, SlabIsBottomSidesTopWithItsThicknessAndFacing) {
    const auto& outline = GetParam().Outline;
    const auto points = OnPlane(outline, Vector3(1.0f, 0.3f, -2.0f), Platform::VECTOR_UP);
    Platform::Quaternion rotation;
    Vector3 center;
    std::string error;
    // The flat mesh is in the sketch's local axes; `rotation` and `center` receive the placement
    // that was taken out. Extrude works on that local mesh, so the checks below can treat y as the
    // thickness direction.
    const auto flat = SketchActorCreator::BuildFlatMesh(points, Platform::VECTOR_UP, rotation, center, error);
    ASSERT_TRUE(flat) << error;
    const auto slab = SketchActorCreator::Extrude(*flat);

    const std::size_t n = outline.size();
    // Every side of a simple polygon is on the boundary once.
    ASSERT_THAT(slab->Vertices(), SizeIs(2 * n + 4 * n));
    const auto triangles = slab->AllTriangles();
    // A simple polygon of n corners fills with n - 2 triangles, needed for bottom and top, plus
    // two per side. The square gives 3 * (2 * 2 + 8) = 36 indices, the star 3 * (2 * 8 + 20) =
    // 108.
    ASSERT_THAT(triangles, SizeIs(3 * (2 * (n - 2) + 2 * n)));
    const auto& v = slab->Vertices();
    // Vertices lie as n bottom, 4n side, n top. For the square the sides start at 4 and the top at
    // 20.
    const std::size_t top = n + 4 * n;
    for (std::size_t i = 0; i < n; ++i) {
        ExpectNear(v[i], flat->Vertices()[i], 0.0f, "bottom is the flat mesh");
        ExpectNear(v[top + i], v[i] + Vector3(0.0f, SketchActorCreator::EXTRUSION_VALUE, 0.0f), 1e-6f, "top");
    }
    const std::size_t bottomEnd = 3 * (n - 2);
    // Indices follow the same order as the vertices, six per side quad. The square's bottom ends
    // at 6 and its sides at 30, leaving 6 for the top.
    const std::size_t sidesEnd = bottomEnd + 6 * n;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const Vector3 normal = FaceNormal(*slab, triangles, t);
        if (t < bottomEnd) {
            ExpectNear(normal, {0, -1, 0}, EPS, "bottom faces down");
            for (int k = 0; k < 3; ++k) EXPECT_LT(triangles[t + k], static_cast<int>(n));
        } else if (t >= sidesEnd) {
            ExpectNear(normal, {0, 1, 0}, EPS, "top faces up");
        } else {
            EXPECT_NEAR(normal.y, 0.0f, EPS) << "sides stand upright";
        }
    }
    std::vector<Vector2> footprint;
    for (std::size_t i = 0; i < n; ++i) footprint.emplace_back(v[i].x, v[i].z);
    // Side normals are tested by stepping 1 mm off the quad's middle both ways and asking which
    // point falls inside the outline. This holds in the notches of the L and the star too, where
    // comparing with the slab's centre would mislead.
    for (std::size_t q = n; q < top; q += 4) {
        // Each side quad is flat-shaded on its own four vertices and faces away from the slab.
        const Vector3 normal = slab->Normals()[q];
        for (std::size_t k = 1; k < 4; ++k) ExpectNear(slab->Normals()[q + k], normal, EPS, "flat side");
        const Vector3 middle = (v[q] + v[q + 1] + v[q + 2] + v[q + 3]) * 0.25f;
        const Vector3 out = middle + normal * 1e-3f;
        const Vector3 in = middle - normal * 1e-3f;
        EXPECT_FALSE(Testing::Inside(footprint, {out.x, out.z})) << "side quad " << (q - n) / 4 << " faces outward";
        EXPECT_TRUE(Testing::Inside(footprint, {in.x, in.z})) << "side quad " << (q - n) / 4;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Texture coordinates are the local x and z, so both ends of an upright side edge share
        // the same pair.
        EXPECT_EQ(slab->Uv0()[i], Vector2(v[i].x, v[i].z)) << "uv of vertex " << i;
    }
    // Extents are half sizes, hence the doubling.
    EXPECT_NEAR(slab->GetBounds().Extents.y * 2.0f, SketchActorCreator::EXTRUSION_VALUE, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Outlines, ExtrusionTest,
                         ::testing::Values(OutlineCase{"Square", Square()}, OutlineCase{"LShape", LShape()},
                                           OutlineCase{"Star", Star()}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- creation ---------------------------------------------------------------------------------

class SketchCreationTest : public ::testing::Test, protected Testing::FigureFixture {};

TEST_F(SketchCreationTest, ASketchStandsAtItsOutlineCentreWithTheSlabOnTheSurface) {
    const auto points = OnPlane(Star(), Vector3(2.0f, 0.5f, 3.0f), Platform::VECTOR_UP);
    // The actor's id doubles as its scene object's name, as the next checks require.
    SketchActor* sketch = SketchActorCreator::Create(points, Platform::VECTOR_UP, Creator.Context(), "sketch-7");
    ASSERT_NE(sketch, nullptr);
    EXPECT_EQ(sketch->Id, "sketch-7");
    EXPECT_EQ(sketch->Object().Name(), "sketch-7");
    EXPECT_EQ(sketch->Object().Layer(), FIGURES_LAYER);

    // The expected position is the middle of the bounding box, not the mean of the corners. The
    // star tells them apart: along one axis it reaches 0.3 one way and about 0.243 the other, so
    // the two differ by about 0.029.
    Vector3 min = points[0], max = points[0];
    for (const auto& p : points) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    const auto& transform = sketch->GetTransform();
    ExpectNear(transform.Position(), (min + max) * 0.5f, EPS, "bounding-box centre");
    ExpectNear(transform.Up(), Platform::VECTOR_UP, EPS, "up");

    const auto& mesh = *sketch->GetMesh();
    ASSERT_THAT(mesh.Vertices(), SizeIs(6 * points.size()));
    // The first n mesh vertices are the bottom, in outline order. Taking them through the
    // transform must give back the input points, which checks position and rotation together.
    for (std::size_t i = 0; i < points.size(); ++i)
        ExpectNear(transform.TransformPoint(mesh.Vertices()[i]), points[i], EPS, "bottom vertex " + std::to_string(i));
    EXPECT_EQ(sketch->Collider()->SharedMesh(), sketch->GetMesh());
    ASSERT_NE(sketch->Renderer()->GetMaterial(), nullptr);
    EXPECT_EQ(sketch->Renderer()->GetMaterial(), sketch->CurrentMaterial()) << "the shared material, not a copy";
    EXPECT_NE(sketch->Outline(), nullptr);
    EXPECT_TRUE(mesh.IsDynamic());
}

// Two sketches from the same points must still differ in id, so the id cannot be derived from the
// outline.
TEST_F(SketchCreationTest, WithoutAnIdASketchGetsAFreshOne) {
    const auto points = OnPlane(Square(), Vector3(0.0f), Platform::VECTOR_UP);
    SketchActor* first = SketchActorCreator::Create(points, Platform::VECTOR_UP, Creator.Context());
    SketchActor* second = SketchActorCreator::Create(points, Platform::VECTOR_UP, Creator.Context());
    ASSERT_TRUE(first && second);
    EXPECT_THAT(first->Id, SizeIs(36));
    EXPECT_NE(first->Id, second->Id);
    EXPECT_EQ(first->Object().Name(), first->Id);
}

struct SurfaceCase {
    const char* Name;
    Vector3 Normal;
};

class SketchSurfaceTest : public ::testing::TestWithParam<SurfaceCase>, protected Testing::FigureFixture {};

// Filling the outline in the world's x and z would squash an outline on a wall into a line.
TEST_P(SketchSurfaceTest, TheOutlineIsFilledInTheSurfacesOwnPlane) {
    const Vector3 normal = glm::normalize(GetParam().Normal);
    const auto outline = LShape();
    const auto points = OnPlane(outline, Vector3(0.4f, 1.2f, 2.0f), normal);
    // Create gets the normal as listed, not normalized: the right-facing wall passes (2, 0, 0).
    // The expected values use the unit normal, so a length leaking into the thickness would fail
    // the top check.
    SketchActor* sketch = SketchActorCreator::Create(points, GetParam().Normal, Creator.Context(), "wall");
    ASSERT_NE(sketch, nullptr) << ::testing::PrintToString(Log.Lines());
    const auto& transform = sketch->GetTransform();
    ExpectNear(transform.Up(), normal, EPS, "up turned to the normal");

    const auto& mesh = *sketch->GetMesh();
    const auto& v = mesh.Vertices();
    const std::size_t n = points.size();
    const std::size_t top = n + 4 * n;
    for (std::size_t i = 0; i < n; ++i) {
        ExpectNear(transform.TransformPoint(v[i]), points[i], EPS, "bottom on the surface");
        ExpectNear(transform.TransformPoint(v[top + i]), points[i] + normal * SketchActorCreator::EXTRUSION_VALUE, EPS,
                   "top off the surface along its normal");
    }
    const auto triangles = mesh.AllTriangles();
    double bottomArea = 0.0;
    for (std::size_t t = 0; t < 3 * (n - 2); t += 3) {
        const Vector3 a = transform.TransformPoint(v[triangles[t]]);
        const Vector3 b = transform.TransformPoint(v[triangles[t + 1]]);
        const Vector3 c = transform.TransformPoint(v[triangles[t + 2]]);
        const Vector3 cross = glm::cross(b - a, c - a);
        // Half the cross product's length is a triangle's area. The sum must equal the outline's
        // own area, 0.18 for the L, which a squashed fill, a gap or an overlap would change.
        bottomArea += 0.5 * glm::length(cross);
        EXPECT_LT(glm::dot(cross, normal), 0.0f) << "the bottom faces into the surface";
    }
    EXPECT_NEAR(bottomArea, Testing::PolygonArea(outline), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SketchSurfaceTest,
                         ::testing::Values(SurfaceCase{"Floor", {0, 1, 0}}, SurfaceCase{"Ceiling", {0, -1, 0}},
                                           SurfaceCase{"WallFacingBack", {0, 0, -1}},
                                           SurfaceCase{"WallFacingRight", {2, 0, 0}},
                                           SurfaceCase{"Slope", {0, 1, 1}}, SurfaceCase{"Skew", {0.3f, 0.8f, -0.5f}}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct BadOutline {
    const char* Name;
    std::vector<Vector3> Points;
    Vector3 Normal;
    // A fragment of the expected log message, not the whole text.
    const char* Reason;
};

class SketchFailureTest : public ::testing::TestWithParam<BadOutline>, protected Testing::FigureFixture {};

// An outline that cannot be filled makes no figure at all: an empty one would be saved and sent.
TEST_P(SketchFailureTest, AnOutlineThatCannotBeFilledMakesNoSketch) {
    const auto& c = GetParam();
    EXPECT_EQ(SketchActorCreator::Create(c.Points, c.Normal, Creator.Context(), "broken"), nullptr);
    const auto errors = Log.Lines(Platform::LogLevel::Error);
    // Exactly one error is expected per refusal, and it must name both the sketch and the cause.
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("broken"));
    EXPECT_THAT(errors[0], HasSubstr(c.Reason));
    EXPECT_TRUE(HostInstance.FindObjectsOfType<SketchActor>(true).empty());
    // Looking for colliders as well shows that no half-built object stays in the scene.
    EXPECT_TRUE(HostInstance.FindObjectsOfType<Platform::MeshCollider>(true).empty());
}

// In the bowtie, the edge from (0, 0) to (1, 1) crosses the one from (1, 0) to (0, 1) at (0.5,
// 0.5), in x and z.
INSTANTIATE_TEST_SUITE_P(
    Outlines, SketchFailureTest,
    ::testing::Values(BadOutline{"Bowtie", {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 0}, "crosses itself"},
                      BadOutline{"TwoPoints", {{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, "three points"},
                      BadOutline{"NoPoints", {}, {0, 1, 0}, "no points"},
                      BadOutline{"ZeroNormal", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 0}, "no direction"},
                      // Seen along the surface's normal this vertical outline is a line.
                      BadOutline{"EdgeOn", {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}}, {0, 1, 0}, "no area"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SketchCreationTest, WithoutACameraToCaptureFromTheCreatorMakesNothing) {
    // Unmarking the main camera leaves the creator none to capture from. Unlike a bad outline,
    // this fails before any points exist, and nothing may enter the history.
    Raycaster.CameraObject->IsMain = false;
    EXPECT_EQ(Creator.CreateSketch(0, Platform::VECTOR_UP, Vector3(0.0f)), nullptr);
    EXPECT_THAT(Log.Lines(Platform::LogLevel::Error), ::testing::Contains(HasSubstr("camera")));
    EXPECT_TRUE(History.Creations.empty());
    EXPECT_TRUE(HostInstance.FindObjectsOfType<SketchActor>(true).empty());
}

// ---- the top-face edit --------------------------------------------------------------------------

TEST_F(SketchCreationTest, PullingTheTopMakesItTallerWhileASideStaysPut) {
    // The square is centred on the origin, so the sketch stands there and local mesh heights equal
    // world heights.
    const auto points = OnPlane(Square(), Vector3(0.0f), Platform::VECTOR_UP);
    SketchActor* sketch = SketchActorCreator::Create(points, Platform::VECTOR_UP, Creator.Context(), "slab");
    ASSERT_NE(sketch, nullptr);
    HostInstance.Tick(1.0 / 60.0);
    const float thickness = SketchActorCreator::EXTRUSION_VALUE;
    // Reads the mesh afresh on every call, so it follows the edit during and after the drag.
    auto highest = [&] {
        float y = -1.0f;
        for (const auto& v : sketch->GetMesh()->Vertices()) y = std::max(y, v.y);
        return y;
    };

    // A triangle of this side has all its corners at x = 0.5, while a top or bottom one has at
    // most two there.
    const int side = FindTriangle(*sketch, [](const Vector3& v) { return std::abs(v.x - 0.5f) < EPS; });
    ASSERT_GE(side, 0);
    // `auto` without a reference takes a copy; a reference would compare the mesh with itself
    // after the drag.
    const auto before = sketch->GetMesh()->Vertices();
    AimAt(*sketch, side, {0.5f, thickness * 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f});
    sketch->BeginDrag({0, 0});
    Raycaster.NextPlanePoint = Vector3(0.8f, thickness * 0.5f, 0.0f);
    sketch->UpdateDrag({0, 0});
    sketch->EndDrag({0, 0});
    EXPECT_EQ(sketch->GetMesh()->Vertices(), before) << "sides do not move";
    EXPECT_THAT(History.MeshEdits, ::testing::ElementsAre("slab")) << "the attempt is still an edit";

    const int top = FindTriangle(*sketch, [&](const Vector3& v) { return std::abs(v.y - thickness) < 1e-6f; });
    ASSERT_GE(top, 0);
    AimAt(*sketch, top, {0.0f, thickness, 0.0f}, {0.0f, 1.0f, 0.0f});
    sketch->BeginDrag({0, 0});
    ASSERT_TRUE(sketch->IsDragging());
    // The height of this point becomes the new top: the slab grows from its thickness to 0.2, and
    // ending the drag must keep it.
    Raycaster.NextPlanePoint = Vector3(0.0f, 0.2f, 0.0f);
    sketch->UpdateDrag({0, 0});
    EXPECT_NEAR(highest(), 0.2f, 1e-5f);
    sketch->EndDrag({0, 0});
    EXPECT_NEAR(highest(), 0.2f, 1e-5f);
    ASSERT_FALSE(Sync.MeshUpdates.empty());
    // The closing update has to carry the last-edit mark.
    EXPECT_TRUE(Sync.MeshUpdates.back().IsLast);
    EXPECT_EQ(Sync.MeshUpdates.back().Id, "slab");
}

}  // namespace
}  // namespace Kelvo3D::Figures
