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
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiRenderer.h"
#include "tests/ui/emoji/EmojiFixture.h"

namespace Kelvo3D::UI::Testing {
namespace {

// Half the reference size keeps the images small; the canvas scaler halves everything alike.
constexpr int SHORT_SIDE = 540;
constexpr int LONG_SIDE = 960;
constexpr float SCALE = SHORT_SIDE / DesignerWindow::REFERENCE_WIDTH;
constexpr float HEADER = 200.0f * SCALE;
constexpr float BOTTOM_STRIP = 420.0f * SCALE;

std::vector<const Platform::Graphic*> ShownGraphics(const std::string& path) {
    std::vector<const Platform::Graphic*> found;
    std::vector<Platform::SceneObject*> stack{Platform::FindWidget(path)};
    while (!stack.empty()) {
        Platform::SceneObject* object = stack.back();
        stack.pop_back();
        if (!object || !object->ActiveInHierarchy()) continue;
        for (auto* graphic : object->GetComponents<Platform::Graphic>()) found.push_back(graphic);
        for (std::size_t i = 0; i < object->ChildCount(); ++i) stack.push_back(&object->Child(i));
    }
    return found;
}

bool Overlaps(const Platform::UiRect& a, const Platform::UiRect& b) {
    const Platform::UiRect overlap = Platform::Intersect(a, b);
    return overlap.Width > 0.5f && overlap.Height > 0.5f;
}

class EmojiOnScreen : public EmojiFixture, public ::testing::WithParamInterface<bool> {
protected:
    EmojiOnScreen() {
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

    // Kept for a person to look at when asked for (KELVO_UI_SNAPSHOTS=folder).
    void Render(const std::string& name) {
        if (!_renderer) return;
        const Platform::UiDrawList list = Platform::UiRenderer::Build();
        _renderer->Render(*_camera, &list);
        Platform::RgbaImage image = _renderer->ReadPixels();
        if (const char* folder = std::getenv("KELVO_UI_SNAPSHOTS"))
            Platform::WritePng(std::filesystem::path(folder) / (name + (GetParam() ? "-landscape" : "-portrait") + ".png"),
                               image);
    }

    // Every drawn piece of the card inside the screen and clear of the header, the bottom strip
    // and the joystick corner.
    void ExpectClearOfTheOtherPanels() {
        const Platform::UiRect screen{0.0f, 0.0f, static_cast<float>(_width), static_cast<float>(_height)};
        const Platform::UiRect header{0.0f, _height - HEADER, static_cast<float>(_width), HEADER};
        const Platform::UiRect bottom{0.0f, 0.0f, static_cast<float>(_width), BOTTOM_STRIP};
        const Platform::UiRect joystick{_width - BOTTOM_STRIP, 0.0f, BOTTOM_STRIP, 2.0f * BOTTOM_STRIP};
        const auto graphics = ShownGraphics(PANEL);
        ASSERT_FALSE(graphics.empty());
        for (const Platform::Graphic* graphic : graphics) {
            const Platform::UiRect rect = graphic->GetComponent<Platform::RectTransform>()->ScreenRect();
            const std::string path = Platform::WidgetPath(graphic->Object());
            const Platform::UiRect inside = Platform::Intersect(rect, screen);
            EXPECT_NEAR(inside.Width * inside.Height, rect.Width * rect.Height, 1.0f) << path << " leaves the screen";
            EXPECT_FALSE(Overlaps(rect, header)) << path << " covers the header";
            EXPECT_FALSE(Overlaps(rect, bottom)) << path << " covers the bottom strip";
            EXPECT_FALSE(Overlaps(rect, joystick)) << path << " covers the joystick";
        }
    }

    int _width = 0, _height = 0;
    std::unique_ptr<Platform::Renderer> _renderer;
    Platform::Camera* _camera = nullptr;
};

TEST_P(EmojiOnScreen, EveryScreenFitsBetweenTheHeaderAndTheBottomStrip) {
    OpenDesigner(true);
    Run(EmojiPanel::OpinionTime + 1.0);
    ASSERT_TRUE(Visible(PANEL));
    ExpectClearOfTheOtherPanels();
    Render("emoji-opinion");

    Click(EmojiPath(0));
    Tick();
    ExpectClearOfTheOtherPanels();
    Render("emoji-positive");
    Click(Path("BtnBack"));
    Tick();
    Click(EmojiPath(1));
    Tick();
    Render("emoji-negative");

    Click(EmojiPath(1));
    Tick();
    Run(EmojiPanel::ConfirmTime + 1.0);
    ASSERT_TRUE(Visible(Path("ActionButtons")));
    ExpectClearOfTheOtherPanels();
    Render("emoji-confirm");
}

INSTANTIATE_TEST_SUITE_P(Orientations, EmojiOnScreen, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Landscape" : "Portrait"); });

}  // namespace
}  // namespace Kelvo3D::UI::Testing
