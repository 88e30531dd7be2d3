#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/UiRenderer.h"
#include "tests/ui/tutorial/TutorialFixture.h"
#include "ui/tutorial/GuidePanel.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/tutorial/TutorialPopupPanel.h"

namespace Kelvo3D::UI::DesignerWindowComponent {
namespace {

// Half the reference size keeps the images small; the canvas scaler halves everything alike.
constexpr int SHORT_SIDE = 540;
constexpr int LONG_SIDE = 960;
constexpr float SCALE = SHORT_SIDE / DesignerWindow::REFERENCE_WIDTH;
constexpr float HEADER = 200.0f * SCALE;
constexpr float BOTTOM_STRIP = 420.0f * SCALE;

// Pages of the swiped list lie beside the card on purpose (its viewport clips them): not counted.
std::vector<const Platform::Graphic*> ShownGraphics(const std::string& path) {
    std::vector<const Platform::Graphic*> found;
    std::vector<Platform::SceneObject*> stack{Platform::FindWidget(path)};
    while (!stack.empty()) {
        Platform::SceneObject* object = stack.back();
        stack.pop_back();
        if (!object || !object->ActiveInHierarchy() || object->GetComponent<Platform::RectMask>()) continue;
        for (auto* graphic : object->GetComponents<Platform::Graphic>()) found.push_back(graphic);
        for (std::size_t i = 0; i < object->ChildCount(); ++i) stack.push_back(&object->Child(i));
    }
    return found;
}

bool Overlaps(const Platform::UiRect& a, const Platform::UiRect& b) {
    const Platform::UiRect overlap = Platform::Intersect(a, b);
    return overlap.Width > 0.5f && overlap.Height > 0.5f;
}

class TutorialOnScreen : public Testing::TutorialFixture, public ::testing::WithParamInterface<bool> {
protected:
    TutorialOnScreen() {
        _width = GetParam() ? LONG_SIDE : SHORT_SIDE;
        _height = GetParam() ? SHORT_SIDE : LONG_SIDE;
        Platform::Screen::SetSize(_width, _height);
        _renderer = Platform::Renderer::CreateOffscreen(_width, _height);
        if (!_renderer) return;
        auto& cameraObject = Platform::SceneObject::Create("camera");
        _camera = &cameraObject.AddComponent<Platform::Camera>();
        _camera->SetTargetSize(std::pair{_width, _height});
        _camera->BackgroundColor = Platform::Vector4(0.35f, 0.42f, 0.36f, 1.0f);
    }

    std::string Name(const std::string& what) const { return what + (GetParam() ? "-landscape" : "-portrait"); }

    // Kept for a person to look at when asked for (KELVO_UI_SNAPSHOTS=folder).
    Platform::RgbaImage Render(const std::string& name) {
        const Platform::UiDrawList list = Platform::UiRenderer::Build();
        _renderer->Render(*_camera, &list);
        Platform::RgbaImage image = _renderer->ReadPixels();
        if (const char* folder = std::getenv("KELVO_UI_SNAPSHOTS"))
            Platform::WritePng(std::filesystem::path(folder) / (Name(name) + ".png"), image);
        return image;
    }

    void ExpectOnScreen(const std::string& path) {
        const Platform::UiRect screen{0.0f, 0.0f, static_cast<float>(_width), static_cast<float>(_height)};
        for (const Platform::Graphic* graphic : ShownGraphics(path)) {
            const Platform::UiRect rect = graphic->GetComponent<Platform::RectTransform>()->ScreenRect();
            const Platform::UiRect inside = Platform::Intersect(rect, screen);
            EXPECT_NEAR(inside.Width * inside.Height, rect.Width * rect.Height, 1.0f)
                << Platform::WidgetPath(graphic->Object()) << " leaves the screen";
        }
    }

    int _width = 0, _height = 0;
    std::unique_ptr<Platform::Renderer> _renderer;
    Platform::Camera* _camera = nullptr;
};

TEST_P(TutorialOnScreen, TheStepCardLeavesTheHeaderTheBottomStripAndTheJoystickFree) {
    Panel<TutorialPanel>().Open();
    Wait(0.5);
    const Platform::UiRect header{0.0f, _height - HEADER, static_cast<float>(_width), HEADER};
    const Platform::UiRect bottom{0.0f, 0.0f, static_cast<float>(_width), BOTTOM_STRIP};
    const Platform::UiRect joystick{_width - BOTTOM_STRIP, 0.0f, BOTTOM_STRIP, 2.0f * BOTTOM_STRIP};
    const auto graphics = ShownGraphics("MainWindow/TutorialPanel");
    ASSERT_FALSE(graphics.empty());
    for (const Platform::Graphic* graphic : graphics) {
        const Platform::UiRect rect = graphic->GetComponent<Platform::RectTransform>()->ScreenRect();
        const std::string path = Platform::WidgetPath(graphic->Object());
        EXPECT_FALSE(Overlaps(rect, header)) << path << " covers the header";
        EXPECT_FALSE(Overlaps(rect, bottom)) << path << " covers the bottom strip";
        EXPECT_FALSE(Overlaps(rect, joystick)) << path << " covers the joystick";
    }
    ExpectOnScreen("MainWindow/TutorialPanel");
    if (!_renderer) return;
    Render("tutorial-card");
    // Every step's picture halfway through, for a person checking the drawings.
    if (!std::getenv("KELVO_UI_SNAPSHOTS")) return;
    auto* animations = Platform::FindWidget("MainWindow/TutorialPanel/Animations");
    for (int step = 0; step < TUTORIAL_STEP_COUNT; ++step) {
        animations->GetComponent<TutorialAnimations>()->SetAnimationActive(step);
        animations->GetComponent<Platform::Animator>()->Play(TutorialLabel(static_cast<TutorialType>(step)), 0.45f);
        Tick();
        Render("step-" + std::to_string(step));
    }
}

TEST_P(TutorialOnScreen, ThePopUpAndTheGuideFitTheScreen) {
    Panel<TutorialPopupPanel>().SetActive(true);
    Wait(0.3);
    ExpectOnScreen("MainWindow/TutorialPopupPanel/AnimationRoot");
    if (_renderer) Render("help-popup");
    Click("MainWindow/TutorialPopupPanel/AnimationRoot/Pages/Content/Page1/BtnOpenVideoPanel");
    Wait(0.3);
    if (_renderer) Render("help-popup-video");
    Panel<TutorialPopupPanel>().SetActive(false);
    Wait(0.3);

    Panel<GuidePanel>().SetActive(true);
    Wait(0.8);
    ExpectOnScreen("MainWindow/GuidePanel");
    if (_renderer) Render("guide");
}

INSTANTIATE_TEST_SUITE_P(Orientations, TutorialOnScreen, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Landscape" : "Portrait"); });

}  // namespace
}  // namespace Kelvo3D::UI::DesignerWindowComponent
