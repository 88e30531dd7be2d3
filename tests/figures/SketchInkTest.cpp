// From a shape in the simulated room to a sketch figure: ink drawn onto the table and the shapes
// printed on the room's sheet, through real off-screen rendering and the built recognition
// library. Skipped where there is no OpenGL 3.3 context.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "figures/ContourBuilder.h"
#include "platform/ar/Environment.h"
#include "platform/ar/InkLayer.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Screen.h"
#include "platform/render/Renderer.h"
#include "tests/figures/FigureTestSupport.h"

namespace Kelvo3D::Figures {
namespace {

using Platform::Vector2;
using Platform::Vector3;

class SketchInkTest : public ::testing::Test, protected Testing::FigureFixture {
protected:
    void SetUp() override {
        if (!Platform::Renderer::CreateOffscreen(16, 16)) GTEST_SKIP() << "no off-screen OpenGL here";
        Room = Platform::LoadEnvironment(std::filesystem::path(KELVO_SOURCE_DIR) /
                                         "data/environments/room.json");
        Platform::BuildEnvironmentScene(Room);
        Table = Room.FindPlane("table");
        ASSERT_NE(Table, nullptr);
        Device = &Raycaster.CameraObject->Object().AddComponent<Platform::SimulatedDevice>();
    }
    void TearDown() override { ContourBuilder::ReleaseRenderer(); }

    // Half a metre straight above a point of the table, on a landscape screen.
    void LookDownAt(const Vector3& point) {
        Platform::Screen::SetSize(400, 300);
        Device->SetPose(point + Vector3(0.0f, 0.5f, 0.0f), point);
        HostInstance.Tick(1.0 / 60.0);
    }

    Vector2 ScreenOf(const Vector3& world) const {
        const auto p = Raycaster.CameraObject->WorldToScreenPoint(world);
        return {p.x, p.y};
    }

    // The sketch's outline on the table: its bottom vertices in the world.
    static std::vector<Vector3> Footprint(const SketchActor& sketch, float tableHeight) {
        std::vector<Vector3> points;
        for (const auto& v : sketch.GetMesh()->Vertices()) {
            const Vector3 world = sketch.GetTransform().TransformPoint(v);
            if (std::abs(world.y - tableHeight) < 1e-4f) points.push_back(world);
        }
        return points;
    }

    SketchActor* TapForSketch(const Vector3& inside) {
        ContourBuilder::SetLastPointerPosition(ScreenOf(inside));
        return Creator.CreateSketch(0, Platform::VECTOR_UP, inside);
    }

    Platform::Environment Room;
    const Platform::EnvironmentPlane* Table = nullptr;
    Platform::SimulatedDevice* Device = nullptr;
};

TEST_F(SketchInkTest, ACircleDrawnOnTheTableBecomesASketchOfItsInside) {
    // Clear of the printed sheet, on bare wood.
    const Vector3 centre(0.3f, Table->Position.y, 1.15f);
    constexpr float RADIUS = 0.05f;
    LookDownAt(centre);
    std::vector<Vector2> stroke;
    for (int i = 0; i <= 72; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 72.0f;
        stroke.push_back(ScreenOf(centre + RADIUS * Vector3(std::cos(a), 0.0f, std::sin(a))));
    }
    ASSERT_TRUE(Platform::InkLayer::DrawStroke(stroke));

    SketchActor* sketch = TapForSketch(centre);
    ASSERT_NE(sketch, nullptr) << ::testing::PrintToString(Log.Lines());
    // The region inside the line ends at the line's inner edge.
    const float inner = RADIUS - Platform::InkLayer::LINE_WIDTH * 0.5f;
    const auto footprint = Footprint(*sketch, Table->Position.y);
    ASSERT_GE(footprint.size(), 8u);
    for (const Vector3& p : footprint) EXPECT_NEAR(glm::distance(p, centre), inner, 0.003f);
    // Round all the way: it reaches out in every direction, not only some.
    Vector3 low(1e9f), high(-1e9f);
    for (const Vector3& p : footprint) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    EXPECT_NEAR(high.x - low.x, 2.0f * inner, 0.004f);
    EXPECT_NEAR(high.z - low.z, 2.0f * inner, 0.004f);
    EXPECT_EQ(Storage.GetFigure(sketch->Id), sketch);
}

TEST_F(SketchInkTest, AShapePrintedOnTheSheetBecomesASketchWithoutDrawing) {
    ASSERT_EQ(Room.Prints.size(), 1u);
    const Platform::PrintedSheet& sheet = Room.Prints[0];
    for (const Platform::PrintedShapeKind kind :
         {Platform::PrintedShapeKind::Circle, Platform::PrintedShapeKind::Square}) {
        SCOPED_TRACE(std::string(Platform::ToString(kind)));
        const auto shape = std::find_if(sheet.Shapes.begin(), sheet.Shapes.end(),
                                        [kind](const Platform::PrintedShape& s) { return s.Kind == kind; });
        ASSERT_NE(shape, sheet.Shapes.end());
        const Vector3 centre = sheet.ToWorld(*Table, shape->Center);
        LookDownAt(centre);

        SketchActor* sketch = TapForSketch(centre);
        ASSERT_NE(sketch, nullptr) << ::testing::PrintToString(Log.Lines());
        // Both shapes are as wide as they are deep, in the sheet's axes (the sheet is not turned).
        const float inner = shape->Size - shape->LineWidth;
        Vector3 low(1e9f), high(-1e9f);
        for (const Vector3& p : Footprint(*sketch, Table->Position.y)) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        EXPECT_NEAR(high.x - low.x, inner, 0.004f);
        EXPECT_NEAR(high.z - low.z, inner, 0.004f);
        EXPECT_NEAR((high.x + low.x) * 0.5f, centre.x, 0.002f);
        EXPECT_NEAR((high.z + low.z) * 0.5f, centre.z, 0.002f);
        Platform::SceneObject::Destroy(sketch->Object());
        HostInstance.Tick(1.0 / 60.0);
    }
}

TEST_F(SketchInkTest, FromTheStartPoseTheSheetsCircleIsFoundToo) {
    // What someone sees first: the phone's portrait screen at the room's start pose.
    Platform::Screen::SetSize(540, 960);
    Device->MoveToStart(Room);
    HostInstance.Tick(1.0 / 60.0);
    const Platform::PrintedShape& circle = Room.Prints[0].Shapes[0];
    ASSERT_EQ(circle.Kind, Platform::PrintedShapeKind::Circle);
    const Vector3 centre = Room.Prints[0].ToWorld(*Table, circle.Center);

    SketchActor* sketch = TapForSketch(centre);
    ASSERT_NE(sketch, nullptr) << ::testing::PrintToString(Log.Lines());
    // Seen at a slant a capture pixel is several millimetres of table in depth.
    const float inner = circle.Size - circle.LineWidth;
    Vector3 low(1e9f), high(-1e9f);
    for (const Vector3& p : Footprint(*sketch, Table->Position.y)) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    EXPECT_NEAR(high.x - low.x, inner, 0.006f);
    EXPECT_NEAR(high.z - low.z, inner, 0.01f);
}

struct ScreenCase {
    int Width;
    int Height;
    friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.Width << " x " << c.Height; }
};

class SketchInkDistanceTest : public SketchInkTest, public ::testing::WithParamInterface<ScreenCase> {};

// A square drawn on the floor a few metres off: there a pen line is a fraction of a pixel, on the
// screen and in the smaller picture taken for the recognition, and would rasterise with gaps.
TEST_P(SketchInkDistanceTest, ASquareDrawnOnTheFloorFarAwayBecomesASketch) {
    const Platform::EnvironmentPlane* floor = Room.FindPlane("floor");
    ASSERT_NE(floor, nullptr);
    // In front of the table, seen from 2.5 m away at eye height.
    const Vector3 centre(0.0f, floor->Position.y, 0.2f);
    constexpr float HALF = 0.15f;
    Platform::Screen::SetSize(GetParam().Width, GetParam().Height);
    Device->SetPose(Vector3(0.0f, 0.0f, -2.0f), centre);
    HostInstance.Tick(1.0 / 60.0);

    const Vector3 corners[] = {centre + Vector3(-HALF, 0, -HALF), centre + Vector3(HALF, 0, -HALF),
                               centre + Vector3(HALF, 0, HALF), centre + Vector3(-HALF, 0, HALF)};
    std::vector<Vector2> stroke;
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i <= 20; ++i)
            stroke.push_back(ScreenOf(glm::mix(corners[side], corners[(side + 1) % 4], static_cast<float>(i) / 20.0f)));
    ASSERT_TRUE(Platform::InkLayer::DrawStroke(stroke));
    HostInstance.Tick(1.0 / 60.0);

    SketchActor* sketch = TapForSketch(centre);
    ASSERT_NE(sketch, nullptr) << ::testing::PrintToString(Log.Lines());
    // The inside of the square, not the floor around it: centred on it and smaller than it.
    Vector3 low(1e9f), high(-1e9f);
    for (const Vector3& p : Footprint(*sketch, floor->Position.y)) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    EXPECT_NEAR((high.x + low.x) * 0.5f, centre.x, 0.03f);
    EXPECT_NEAR((high.z + low.z) * 0.5f, centre.z, 0.03f);
    for (const float extent : {high.x - low.x, high.z - low.z}) {
        EXPECT_LT(extent, 2.0f * HALF);
        EXPECT_GT(extent, HALF);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SketchInkDistanceTest,
                         ::testing::Values(ScreenCase{640, 360}, ScreenCase{1920, 1080}, ScreenCase{3840, 2160}, ScreenCase{360, 640},
                                           ScreenCase{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
                         });

}  // namespace
}  // namespace Kelvo3D::Figures
