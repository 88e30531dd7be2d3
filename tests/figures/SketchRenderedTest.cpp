// From a picture on the screen to a sketch figure: the whole chain with real off-screen rendering
// and the built recognition library. Skipped where there is no OpenGL 3.3 context.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "figures/ContourBuilder.h"
#include "platform/host/Screen.h"
#include "platform/mesh/MeshBuilder.h"
#include "platform/render/Renderer.h"
#include "tests/figures/FigureTestSupport.h"

namespace Kelvo3D::Figures {
namespace {

using Platform::Vector2;
using Platform::Vector3;

// A 4:3 screen, so the capture's longer side of 1024 gives a height of 300 * 1024 / 400 = 768.
constexpr int SCREEN_WIDTH = 400;
constexpr int SCREEN_HEIGHT = 300;

class SketchRenderedTest : public ::testing::Test, protected Testing::FigureFixture {
protected:
    // The off-screen context comes first because everything after it draws. Skipping here leaves
    // the test body out, but TearDown still runs, so releasing the renderer has to work even when
    // none was made.
    void SetUp() override {
        if (!Platform::Renderer::CreateOffscreen(16, 16)) GTEST_SKIP() << "no off-screen OpenGL here";
        Platform::Screen::SetSize(SCREEN_WIDTH, SCREEN_HEIGHT);
        // Looking straight down on the floor from 2 up, against a white background.
        auto& camera = *Raycaster.CameraObject;
        camera.BackgroundColor = Platform::Vector4(1.0f);
        camera.GetTransform().SetPosition({0.0f, 2.0f, 0.0f});
        camera.GetTransform().SetEulerAngles({90.0f, 0.0f, 0.0f});

        // A dark 1 × 1 square drawn on the floor around the origin, offset so mirroring would show.
        Platform::MeshBuilder builder;
        // Centred at (0.7, 0, 0.2). Mirrored in x it would span -1.2 to -0.2, and in z -0.7 to
        // 0.3, both far outside the tolerance used below.
        builder.AddQuad({0.2f, 0, -0.3f}, {0.2f, 0, 0.7f}, {1.2f, 0, 0.7f}, {1.2f, 0, -0.3f});
        auto material = std::make_shared<Platform::Material>();
        // Unlit keeps the square evenly dark whatever the lights, for a clear edge against white.
        material->Shader = Platform::ShaderKind::Unlit;
        material->Color = Platform::Vector4(0.1f, 0.1f, 0.1f, 1.0f);
        auto& drawing = Platform::SceneObject::Create("drawing");
        drawing.AddComponent<Platform::MeshFilter>().SetSharedMesh(builder.Build());
        drawing.AddComponent<Platform::MeshRenderer>().SetMaterial(material);
        HostInstance.Tick(1.0 / 60.0);
    }
    void TearDown() override { ContourBuilder::ReleaseRenderer(); }

    // Lets the tests place taps by floor position, so they stay on target if the camera or screen
    // size changes.
    Vector2 ScreenOf(const Vector3& world) const {
        const auto p = Raycaster.CameraObject->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
};

TEST_F(SketchRenderedTest, TheDrawnSquareBecomesASketchOnTheFloor) {
    ContourBuilder::SetLastPointerPosition(ScreenOf({0.7f, 0.0f, 0.2f}));
    // The origin is on the floor but outside the square. The sketch is still expected from x = 0.2
    // to 1.2, so its place comes from the tap and the picture, not from this point.
    SketchActor* sketch = Creator.CreateSketch(0, Platform::VECTOR_UP, Vector3(0.0f));
    ASSERT_NE(sketch, nullptr) << ::testing::PrintToString(Log.Lines());
    EXPECT_EQ(ContourBuilder::TextureWidth(), 1024);
    EXPECT_EQ(ContourBuilder::TextureHeight(), 768);

    Vector3 min(1e9f), max(-1e9f);
    const auto& mesh = *sketch->GetMesh();
    for (const auto& v : mesh.Vertices()) {
        const auto world = sketch->GetTransform().TransformPoint(v);
        min = glm::min(min, world);
        max = glm::max(max, world);
    }
    // A capture pixel is about 2 mm of floor here.
    constexpr float TOLERANCE = 0.015f;
    // Checking all four edges fixes size, position and orientation at once.
    EXPECT_NEAR(min.x, 0.2f, TOLERANCE);
    EXPECT_NEAR(max.x, 1.2f, TOLERANCE);
    EXPECT_NEAR(min.z, -0.3f, TOLERANCE);
    EXPECT_NEAR(max.z, 0.7f, TOLERANCE);
    EXPECT_NEAR(min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(max.y, SketchActorCreator::EXTRUSION_VALUE, 1e-4f);

    EXPECT_EQ(Storage.GetFigure(sketch->Id), sketch);
    EXPECT_TRUE(sketch->Selected());
    // Matches the player number given to CreateSketch: the new figure is selected for whoever made
    // it.
    EXPECT_EQ(sketch->SelectedByPlayerId, 0);
    EXPECT_THAT(History.Creations, ::testing::ElementsAre(sketch->Id));
}

TEST_F(SketchRenderedTest, ATapBesideTheDrawingMakesNothing) {
    // This tap is 0.7 to the left of the square's near edge, on plain background.
    ContourBuilder::SetLastPointerPosition(ScreenOf({-0.5f, 0.0f, 0.2f}));
    EXPECT_EQ(Creator.CreateSketch(0, Platform::VECTOR_UP, Vector3(0.0f)), nullptr);
    EXPECT_TRUE(History.Creations.empty());
    EXPECT_TRUE(HostInstance.FindObjectsOfType<SketchActor>(true).empty());
    EXPECT_TRUE(Log.Lines(Platform::LogLevel::Error).empty()) << "no shape there is not an error";
}

}  // namespace
}  // namespace Kelvo3D::Figures
