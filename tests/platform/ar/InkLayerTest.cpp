/*
 * Draws strokes on the screen and checks the ink that ends up on the room's surfaces: which plane
 * takes it, where it breaks, how wide it is, how much is allowed and how it looks when rendered.
 * Most tests follow one path: Build makes the scene, camera and device, ScreenOf turns world
 * points into pixels, the ink layer casts them back on to the planes, and the runs or the meshes
 * under the root are compared with the points that went in. The camera's pose has to be set before
 * points are projected, as the same pose must serve both ways. Objects removed by Clear or Destroy
 * are given a tick to go before the scene is counted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ar/Environment.h"
#include "platform/ar/InkLayer.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::HasSubstr;

// Ink has a least width in pixels, so the widths in metres measured below depend on this size:
// with fewer rows a pixel covers more of the table and the band grows.
constexpr int WIDTH = 400;
constexpr int HEIGHT = 300;

// One floor plane, x and z from 0 to 1 at height 0, and nothing else.
const char* const FLOOR_ONLY =
    R"({"format":1,"name":"floor","device":{"position":[0.5,1,0.5],"lookAt":[0.5,0,0.5]},
    "planes":[{"id":"floor","alignment":"horizontal-up","position":[0,0,0],"rotation":[0,0,0],
               "boundary":[[0,0],[1,0],[1,1],[0,1]]}]})";

// Holds the scene and the measuring helpers shared by the tests. Build is not called by the
// fixture itself, so a test can choose its environment or try what happens without one. The
// pointers stay null until then, and they point to objects owned by the scene, which must not be
// used once those are destroyed.
class InkLayerTest : public ::testing::Test {
protected:
    // Before `::` the lookup considers types and not variables, so this is the Log class, although
    // the fixture has a member of the same name.
    InkLayerTest() { Log::SetConsoleEnabled(false); }

    // The ink layer is not created here: it has to come with the scene that BuildEnvironmentScene
    // makes. The ASSERT at the end needs a function returning void, and it leaves Build alone, not
    // the test that called it.
    void Build(const Environment& environment) {
        Root = &BuildEnvironmentScene(environment);
        auto& cameraObject = SceneObject::Create("Main Camera");
        View = &cameraObject.AddComponent<Camera>();
        // DrawStroke is given no camera and looks for the main one, so without this mark it
        // refuses to draw.
        View->IsMain = true;
        View->SetTargetSize(std::make_pair(WIDTH, HEIGHT));
        Device = &cameraObject.AddComponent<SimulatedDevice>();
        Device->MoveToStart(environment);
        Ink = InkLayer::Find();
        ASSERT_NE(Ink, nullptr);
    }
    void BuildRoom() {
        Build(LoadEnvironment(std::filesystem::path(KELVO_SOURCE_DIR) / "data/environments/room.json"));
    }

    Vector2 ScreenOf(const Vector3& world) const {
        const Vector3 p = View->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // Both ends are included: with 40 points the steps are 1/39 of the way. `count` has to be at
    // least 2, as 1 would divide zero by zero. The steps are even in the world, so on the screen
    // they grow closer with distance.
    std::vector<Vector2> ScreenLine(const Vector3& from, const Vector3& to, int count) const {
        std::vector<Vector2> points;
        for (int i = 0; i < count; ++i)
            points.push_back(
                ScreenOf(glm::mix(from, to, static_cast<float>(i) / static_cast<float>(count - 1))));
        return points;
    }

    // Pixels on the screen between two points `depth` apart along z around `p`.
    float PixelsAcross(const Vector3& p, float depth) const {
        return glm::distance(ScreenOf(p - Vector3(0.0f, 0.0f, depth * 0.5f)),
                             ScreenOf(p + Vector3(0.0f, 0.0f, depth * 0.5f)));
    }

    // How deep the ink of the one stroke is, in metres along z, at x = 0.
    float InkDepth() const {
        const auto objects = InkObjects();
        // With no stroke, or with several, there is no single depth to give. The 0 then fails the
        // width checks, which expect a positive value.
        if (objects.size() != 1) return 0.0f;
        const Mesh& mesh = *objects[0]->GetComponent<MeshFilter>()->SharedMesh();
        float low = 1e9f, high = -1e9f;
        for (const Vector3& v : mesh.Vertices()) {
            low = std::min(low, v.z);
            high = std::max(high, v.z);
        }
        return high - low;
    }

    // The objects the ink is drawn with, under the room's root.
    std::vector<SceneObject*> InkObjects() const {
        std::vector<SceneObject*> objects;
        // An object marked for destruction can still hang under the root until the host ticks.
        // Skipping it lets a test clear the layer and measure the next stroke at once.
        for (std::size_t i = 0; i < Root->ChildCount(); ++i)
            if (Root->Child(i).Name() == "Ink stroke" && !Root->Child(i).IsDestroying())
                objects.push_back(&Root->Child(i));
        return objects;
    }

    // Centroids of every ink triangle, in the world.
    std::vector<Vector3> InkTriangleCentres() const {
        std::vector<Vector3> centres;
        for (SceneObject* object : InkObjects()) {
            const Mesh& mesh = *object->GetComponent<MeshFilter>()->SharedMesh();
            const auto triangles = mesh.AllTriangles();
            // Written as `t + 2 < size` because the size is unsigned: `size - 2` would wrap round
            // to a huge number for an empty mesh.
            for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
                const Vector3 c = (mesh.Vertices()[triangles[t]] + mesh.Vertices()[triangles[t + 1]] +
                                   mesh.Vertices()[triangles[t + 2]]) /
                                  3.0f;
                centres.push_back(object->GetTransform().TransformPoint(c));
            }
        }
        return centres;
    }

    // How far `p` is from the nearest run (its points and the lines between neighbours).
    float DistanceToRuns(const Vector3& p) const {
        float best = 1e9f;
        for (const InkLayer::Run& run : Ink->Runs())
            for (std::size_t i = 0; i < run.Points.size(); ++i) {
                // The first point is paired with itself, a line of no length, so a run of a single
                // point is measured too.
                const Vector3 a = run.Points[i], b = run.Points[i > 0 ? i - 1 : i];
                const Vector3 ab = b - a;
                // t is the place of the nearest point along the line, held between 0 and 1 so that
                // it does not slide past an end. For a line of no length it stays 0, which avoids
                // dividing by zero.
                const float t = glm::dot(ab, ab) > 0.0f
                                    ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f)
                                    : 0.0f;
                best = std::min(best, glm::distance(p, a + t * ab));
            }
        // Without any runs the huge starting value comes back, so stray ink fails a distance
        // check.
        return best;
    }

    CapturingLogSink Log;
    Host HostInstance;
    SceneObject* Root = nullptr;
    Camera* View = nullptr;
    SimulatedDevice* Device = nullptr;
    InkLayer* Ink = nullptr;
};

TEST_F(InkLayerTest, AStrokeAcrossTheTableLiesOnTheTableAndNotOnTheFloorBehindIt) {
    BuildRoom();
    // From the start pose the floor is behind the table top.
    const std::size_t laid =
        Ink->AddStroke(*View, ScreenLine({-0.4f, -0.45f, 1.1f}, {0.4f, -0.45f, 1.1f}, 40));
    // The return value counts the points that landed on a surface, here the whole line.
    EXPECT_EQ(laid, 40u);
    EXPECT_EQ(Ink->StrokeCount(), 1u);
    const auto runs = Ink->Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].PlaneId, "table");
    EXPECT_NEAR(runs[0].Points.front().x, -0.4f, 1e-3f);
    EXPECT_NEAR(runs[0].Points.back().x, 0.4f, 1e-3f);
    for (const Vector3& p : runs[0].Points) {
        EXPECT_NEAR(p.y, -0.45f, 1e-4f);
        EXPECT_NEAR(p.z, 1.1f, 1e-3f);
    }

    const auto objects = InkObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Layer(), ENVIRONMENT_LAYER);
    const auto material = objects[0]->GetComponent<MeshRenderer>()->GetMaterial();
    ASSERT_NE(material, nullptr);
    // Unlit, so the line's colour does not depend on the lights in the room.
    EXPECT_EQ(material->Shader, ShaderKind::Unlit);
    EXPECT_EQ(material->Mode, RenderingMode::Opaque);
    EXPECT_LT(material->Color.x + material->Color.y + material->Color.z, 0.3f);

    // A band about the line's width, lifted off the table, facing up.
    const Mesh& mesh = *objects[0]->GetComponent<MeshFilter>()->SharedMesh();
    Vector3 low(1e9f), high(-1e9f);
    for (const Vector3& v : mesh.Vertices()) {
        low = glm::min(low, v);
        high = glm::max(high, v);
    }
    // Lowest and highest vertex share one height, so the band is flat as well as lifted.
    EXPECT_NEAR(low.y, -0.45f + InkLayer::LIFT, 1e-5f);
    EXPECT_NEAR(high.y, -0.45f + InkLayer::LIFT, 1e-5f);
    // At this slant and on this small screen a pen's line would be a third of a pixel deep: the
    // band is as wide as the narrowest ink a picture shows, no wider than a fit leaves it.
    const float width = high.z - low.z;
    EXPECT_GE(width, InkLayer::LINE_WIDTH);
    EXPECT_NEAR(PixelsAcross({0.0f, -0.45f, 1.1f}, width), InkLayer::MIN_PIXEL_WIDTH, 0.1f);
    // The points span 0.8, and the band goes half its width past either end, which adds one width
    // in all.
    EXPECT_NEAR(high.x - low.x, 0.8f + width, 2e-3f);
    const auto triangles = mesh.AllTriangles();
    ASSERT_GE(triangles.size(), 3u);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vector3 a = mesh.Vertices()[triangles[t]], b = mesh.Vertices()[triangles[t + 1]],
                      c = mesh.Vertices()[triangles[t + 2]];
        ASSERT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << t / 3 << " faces down";
    }
}

TEST_F(InkLayerTest, InkNearByKeepsThePensWidthAndInkFarAwayKeepsTwoPixels) {
    BuildRoom();
    struct Case {
        const char* name;
        Vector3 eye;  // looking straight down at the table's middle from here
        bool widened;
    };
    // The first eye is 0.2 above the point it looks at, so the pen's own width already covers
    // enough pixels. The second is about 3.7 away and looks at a slant, where that width would be
    // too thin and has to be raised.
    const Case cases[] = {{"a hand's width above", {0.0f, -0.25f, 1.1f}, false},
                          {"across the room", {0.0f, 1.5f, -2.0f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ink->Clear();
        // The pose comes before ScreenLine, which projects through the camera as it stands at that
        // moment.
        Device->SetPose(c.eye, {0.0f, -0.45f, 1.1f});
        ASSERT_EQ(Ink->AddStroke(*View, ScreenLine({-0.1f, -0.45f, 1.1f}, {0.1f, -0.45f, 1.1f}, 10)), 10u);
        if (c.widened)
            EXPECT_NEAR(PixelsAcross({0.0f, -0.45f, 1.1f}, InkDepth()), InkLayer::MIN_PIXEL_WIDTH, 0.1f);
        else
            EXPECT_NEAR(InkDepth(), InkLayer::LINE_WIDTH, 1e-4f);
    }
}

TEST_F(InkLayerTest, APictureWithFewerRowsGetsItsOwnFitAndTheScreenItsBack) {
    BuildRoom();
    // Far enough away for the least pixel width to decide. Close up the pen's width could hold in
    // both pictures, and the ratio of three tested below would not come out.
    Device->SetPose({0.0f, 1.5f, -2.0f}, {0.0f, -0.45f, 1.1f});
    ASSERT_GT(Ink->AddStroke(*View, ScreenLine({-0.1f, -0.45f, 1.1f}, {0.1f, -0.45f, 1.1f}, 10)), 0u);
    const float onScreen = InkDepth();
    // A capture a third as tall as the screen needs ink three times as wide.
    Ink->FitTo(*View, HEIGHT / 3);
    // 300 / 3 = 100 rows show the same view, so one row covers three times the depth and the same
    // number of pixels needs three times the metres.
    EXPECT_NEAR(InkDepth(), 3.0f * onScreen, 0.05f * onScreen);
    EXPECT_NEAR(Ink->WidestLine(), InkDepth(), 0.1f * onScreen);
    // The next frame fits it to the screen again.
    HostInstance.Tick(1.0 / 60.0);
    EXPECT_NEAR(InkDepth(), onScreen, 0.05f * onScreen);
}

TEST_F(InkLayerTest, AStrokeOffTheTablesFarEdgeBreaksThereAndGoesOnOnTheWall) {
    BuildRoom();
    // Up the screen from the table's middle: past its far edge the rays meet the front wall.
    const Vector2 start = ScreenOf({0.0f, -0.45f, 1.0f});
    std::vector<Vector2> points;
    // Steps of four pixels up to row 285. The points need not hit the table's edge exactly, which
    // is why the last one on the table is tested against a range from 1.35 to 1.4.
    for (float y = start.y; y < HEIGHT * 0.95f; y += 4.0f) points.emplace_back(start.x, y);
    Ink->AddStroke(*View, points);

    const auto runs = Ink->Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].PlaneId, "table");
    EXPECT_EQ(runs[1].PlaneId, "front-wall");
    EXPECT_GT(runs[0].Points.back().z, 1.35f);  // up to the table's far edge at 1.4
    EXPECT_LE(runs[0].Points.back().z, 1.4f + 1e-4f);
    // No ink bridges the two: every triangle sits on the table top or on the wall.
    for (const Vector3& c : InkTriangleCentres()) {
        // The round of the line may stand out past the last point, hence the line's width added to
        // the edge at 1.4.
        const bool onTable =
            std::abs(c.y - (-0.45f + InkLayer::LIFT)) < 1e-4f && c.z <= 1.4f + InkLayer::LINE_WIDTH;
        // The wall faces towards smaller z, so the lift is taken off its 2.5.
        const bool onWall = std::abs(c.z - (2.5f - InkLayer::LIFT)) < 1e-4f;
        ASSERT_TRUE(onTable || onWall) << "(" << c.x << ", " << c.y << ", " << c.z << ")";
    }
}

TEST_F(InkLayerTest, PointsOffEverySurfaceBreakTheStroke) {
    Build(ParseEnvironment(FLOOR_ONLY, "floor.json"));
    struct Case {
        const char* name;
        std::vector<float> xs;  // along z = 0.5; x beyond 1 is off the floor
        std::vector<std::size_t> runLengths;
    };
    // A run is a stretch of neighbouring points that landed. With 0.2, 1.5 and 0.8 the middle
    // point misses, which leaves two runs of one point each and not a line from 0.2 to 0.8. Misses
    // at the start or in a row add no empty runs.
    const Case cases[] = {
        {"all on", {0.2f, 0.4f, 0.6f}, {3}},
        {"one off in the middle", {0.2f, 1.5f, 0.8f}, {1, 1}},
        {"a gap between pairs", {0.1f, 0.3f, 1.5f, 1.6f, 0.7f, 0.9f}, {2, 2}},
        {"starting off", {1.5f, 0.3f, 0.5f}, {2}},
        {"all off", {1.5f, 1.7f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ink->Clear();
        HostInstance.Tick(0.1);
        std::vector<Vector2> points;
        for (const float x : c.xs) points.push_back(ScreenOf({x, 0.0f, 0.5f}));
        std::size_t expectedPieces = 0;
        for (const std::size_t n : c.runLengths) expectedPieces += n;
        EXPECT_EQ(Ink->AddStroke(*View, points), expectedPieces);
        // A stroke that landed nowhere must not be counted, nor leave an object behind.
        EXPECT_EQ(Ink->StrokeCount(), c.runLengths.empty() ? 0u : 1u);

        std::vector<std::size_t> lengths;
        for (const auto& run : Ink->Runs()) lengths.push_back(run.Points.size());
        EXPECT_EQ(lengths, c.runLengths);
        // Nothing is drawn across a gap: each triangle is within the line's half width of a run.
        for (const Vector3& centre : InkTriangleCentres())
            ASSERT_LT(DistanceToRuns(centre), InkLayer::LINE_WIDTH * 0.5f + InkLayer::LIFT + 1e-4f);
        EXPECT_EQ(InkObjects().size(), c.runLengths.empty() ? 0u : 1u);
    }
}

TEST_F(InkLayerTest, ASurfaceSeenFromBehindTakesNoInk) {
    Build(ParseEnvironment(FLOOR_ONLY, "floor.json"));
    // The eye is below the floor and looks up at its middle. The first point is the centre of the
    // screen, whose ray goes through the polygon, so it is the side it comes from that keeps the
    // ink away.
    Device->SetPose({0.5f, -1.0f, 0.5f}, {0.5f, 0.0f, 0.5f});
    EXPECT_EQ(Ink->AddStroke(*View, {{WIDTH * 0.5f, HEIGHT * 0.5f}, {WIDTH * 0.6f, HEIGHT * 0.5f}}), 0u);
    EXPECT_EQ(Ink->StrokeCount(), 0u);
    EXPECT_TRUE(Ink->Runs().empty());
}

TEST_F(InkLayerTest, ExtendingGoesOnFromTheLastPointUntilTheStrokeEnds) {
    Build(ParseEnvironment(FLOOR_ONLY, "floor.json"));
    // No stroke is open yet, so this call starts one. The next call joins on to it, which is why a
    // single run of three points is expected.
    Ink->ExtendStroke(*View, {ScreenOf({0.2f, 0.0f, 0.5f})});
    Ink->ExtendStroke(*View, {ScreenOf({0.4f, 0.0f, 0.5f}), ScreenOf({0.6f, 0.0f, 0.5f})});
    EXPECT_EQ(Ink->StrokeCount(), 1u);
    ASSERT_EQ(Ink->Runs().size(), 1u);
    EXPECT_EQ(Ink->Runs()[0].Points.size(), 3u);

    Ink->EndStroke();
    Ink->ExtendStroke(*View, {ScreenOf({0.2f, 0.0f, 0.8f})});
    EXPECT_EQ(Ink->StrokeCount(), 2u);
    EXPECT_EQ(Ink->Runs().size(), 2u);
    // A mouse held still adds nothing on top of the last point.
    EXPECT_EQ(Ink->ExtendStroke(*View, {ScreenOf({0.2f, 0.0f, 0.8f})}), 0u);
    // Three points from the first stroke and one from the second; the repeated point adds nothing.
    EXPECT_EQ(Ink->SegmentCount(), 4u);
}

TEST_F(InkLayerTest, StrokesAndTheWholeLayerAreBoundedAndSayItOnce) {
    Build(ParseEnvironment(FLOOR_ONLY, "floor.json"));
    // Every point far from the one before, so that each would be a piece of its own.
    std::vector<Vector2> zigzag;
    // 50 points more than a stroke may hold, so the calls below have to cut it off at the limit
    // and not refuse it whole.
    for (std::size_t i = 0; i < InkLayer::MAX_STROKE_POINTS + 50; ++i)
        zigzag.push_back(ScreenOf({i % 2 == 0 ? 0.1f : 0.9f, 0.0f, 0.5f}));

    EXPECT_EQ(Ink->AddStroke(*View, zigzag), InkLayer::MAX_STROKE_POINTS);
    EXPECT_EQ(Ink->AddStroke(*View, zigzag), InkLayer::MAX_STROKE_POINTS);
    // Counts along until the layer is full. The last stroke may get just the pieces that are left,
    // so the sum has to meet the limit exactly. The loop relies on AddStroke adding something for
    // as long as there is room.
    std::size_t total = 2 * InkLayer::MAX_STROKE_POINTS;
    while (total < InkLayer::MAX_SEGMENTS) total += Ink->AddStroke(*View, zigzag);
    EXPECT_EQ(Ink->SegmentCount(), InkLayer::MAX_SEGMENTS);
    EXPECT_EQ(total, InkLayer::MAX_SEGMENTS);
    EXPECT_EQ(Ink->AddStroke(*View, zigzag), 0u);

    std::string why;
    EXPECT_FALSE(InkLayer::DrawStroke({ScreenOf({0.5f, 0.0f, 0.5f})}, &why));
    EXPECT_THAT(why, HasSubstr("full"));
    // Many strokes were cut short and more than one met the full layer, yet either warning may
    // appear a single time. They are told apart by a word in their text, so rewording them affects
    // this test.
    const auto warnings = Log.Lines(LogLevel::Warning);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.find("points") != std::string::npos; }),
              1);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.find("pieces") != std::string::npos; }),
              1);

    // Clearing has to give back the room as well as remove the ink, or the layer would go on
    // refusing strokes.
    Ink->Clear();
    HostInstance.Tick(0.1);
    EXPECT_EQ(Ink->SegmentCount(), 0u);
    EXPECT_EQ(Ink->StrokeCount(), 0u);
    EXPECT_TRUE(InkObjects().empty());
    EXPECT_TRUE(InkLayer::DrawStroke({ScreenOf({0.5f, 0.0f, 0.5f})}));
    EXPECT_EQ(Ink->StrokeCount(), 1u);
}

TEST_F(InkLayerTest, DrawStrokeSaysWhyNothingWasDrawn) {
    std::string why;
    // Nothing has been built yet, so there is no layer to find. `why` is used again for the later
    // refusals, and each of them has to replace the text.
    EXPECT_FALSE(InkLayer::DrawStroke({{10.0f, 10.0f}}, &why));
    EXPECT_THAT(why, HasSubstr("no ink layer"));

    Build(ParseEnvironment(FLOOR_ONLY, "floor.json"));
    EXPECT_FALSE(InkLayer::DrawStroke({ScreenOf({1.5f, 0.0f, 0.5f})}, &why));
    EXPECT_THAT(why, HasSubstr("meets no surface"));

    // The point used next does lie on the floor, so the missing camera is the one reason left to
    // refuse it.
    View->IsMain = false;
    EXPECT_FALSE(InkLayer::DrawStroke({ScreenOf({0.5f, 0.0f, 0.5f})}, &why));
    EXPECT_THAT(why, HasSubstr("no main camera"));
    EXPECT_EQ(Ink->StrokeCount(), 0u);
}

TEST_F(InkLayerTest, TheInkGoesWithTheRoomsObject) {
    Build(ParseEnvironment(FLOOR_ONLY, "floor.json"));
    ASSERT_TRUE(InkLayer::DrawStroke({ScreenOf({0.3f, 0.0f, 0.5f}), ScreenOf({0.6f, 0.0f, 0.5f})}));
    // The objects go at the next tick, and Root and Ink point to nothing valid afterwards. That is
    // why the checks below ask the layer's Find and the host instead.
    SceneObject::Destroy(*Root);
    HostInstance.Tick(0.1);
    EXPECT_EQ(InkLayer::Find(), nullptr);
    EXPECT_TRUE(HostInstance.FindObjectsOfType<MeshRenderer>(true).empty());
}

TEST_F(InkLayerTest, TheInkShowsDarkInTheCameraPicture) {
    auto renderer = Renderer::CreateOffscreen(16, 16);
    // Without off-screen rendering the test is skipped, not failed, so it can run on machines that
    // have no OpenGL.
    if (!renderer) GTEST_SKIP() << "no off-screen OpenGL here";
    Build(ParseEnvironment(FLOOR_ONLY, "floor.json"));
    // Close enough that the line is a few pixels wide.
    Device->SetPose({0.5f, 0.3f, 0.5f}, {0.5f, 0.0f, 0.5f});
    // White behind everything, so the dark pixels counted below can come from the ink alone.
    View->BackgroundColor = Vector4(1.0f);
    HostInstance.Tick(0.1);

    const auto darkInRow = [&](const RgbaImage& image, int bottomUpRow) {
        int dark = 0;
        // Screen points count rows from the bottom and the image from the top: row 120 of 300 is
        // image row 300 - 1 - 120 = 179.
        const int row = image.Height - 1 - bottomUpRow;
        for (int x = 0; x < image.Width; ++x) {
            const std::uint8_t* p = &image.Rgba[(static_cast<std::size_t>(row) * image.Width + x) * 4];
            if (p[0] < 60 && p[1] < 60 && p[2] < 60) ++dark;
        }
        return dark;
    };
    // Both ends share one z, so the line lies along a row. It is kept off the middle of the view,
    // where a picture turned upside down would show it on the same row.
    const Vector2 left = ScreenOf({0.4f, 0.0f, 0.45f}), right = ScreenOf({0.6f, 0.0f, 0.45f});
    const int row = static_cast<int>(left.y);
    // The row is clear before the stroke, so what is counted afterwards was put there by the ink.
    EXPECT_EQ(darkInRow(renderer->RenderToImage(*View, WIDTH, HEIGHT), row), 0);

    ASSERT_GT(Ink->AddStroke(*View, {left, right}), 0u);
    const RgbaImage image = renderer->RenderToImage(*View, WIDTH, HEIGHT);
    // About as many dark pixels as the ends are apart; the margin of 6 leaves room for the line's
    // ends and for partly covered pixels.
    EXPECT_NEAR(darkInRow(image, row), right.x - left.x, 6.0f);
    EXPECT_EQ(darkInRow(image, row + 20), 0);
    EXPECT_EQ(darkInRow(image, row - 20), 0);

    // Cameras that leave the room's layer out do not see it.
    View->CullingMask = ~(1 << ENVIRONMENT_LAYER);
    // The stroke is still there, and the same row that showed it must now be clear.
    EXPECT_EQ(darkInRow(renderer->RenderToImage(*View, WIDTH, HEIGHT), row), 0);
}

}  // namespace
}  // namespace Kelvo3D::Platform
