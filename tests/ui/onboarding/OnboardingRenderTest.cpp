#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiRenderer.h"
#include "tests/ui/onboarding/OnboardingFixture.h"

namespace Kelvo3D::Scenes::Intro::Ui {
namespace {

// Half the reference size keeps the images small; the canvas scaler halves everything alike.
constexpr int SHORT_SIDE = 540;
constexpr int LONG_SIDE = 960;

Platform::UiRect RectOf(const std::string& below) {
    return Platform::UiDriver::Require("OnboardingCanvas/OnBoardingPanel/" + below)
        .GetComponent<Platform::RectTransform>()
        ->ScreenRect();
}

bool Overlaps(const Platform::UiRect& a, const Platform::UiRect& b) {
    const Platform::UiRect overlap = Platform::Intersect(a, b);
    return overlap.Width > 0.5f && overlap.Height > 0.5f;
}

class OnboardingOnScreen : public Testing::OnboardingFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Start({0, 1, 2}, {}, true);
        _width = GetParam() ? LONG_SIDE : SHORT_SIDE;
        _height = GetParam() ? SHORT_SIDE : LONG_SIDE;
        Platform::Screen::SetSize(_width, _height);
        Tick(4);
        _renderer = Platform::Renderer::CreateOffscreen(_width, _height);
        if (!_renderer) return;
        auto& cameraObject = Platform::SceneObject::Create("camera");
        _camera = &cameraObject.AddComponent<Platform::Camera>();
        _camera->SetTargetSize(std::pair{_width, _height});
    }

    // Kept for a person to look at when asked for (KELVO_UI_SNAPSHOTS=folder).
    void Render(const std::string& name) {
        if (!_renderer) return;
        const Platform::UiDrawList list = Platform::UiRenderer::Build();
        _renderer->Render(*_camera, &list);
        const Platform::RgbaImage image = _renderer->ReadPixels();
        if (const char* folder = std::getenv("KELVO_UI_SNAPSHOTS"))
            Platform::WritePng(std::filesystem::path(folder) /
                                   ("onboarding-" + name + (GetParam() ? "-landscape" : "-portrait") + ".png"),
                               image);
    }

    int _width = 0, _height = 0;
    std::unique_ptr<Platform::Renderer> _renderer;
    Platform::Camera* _camera = nullptr;
};

TEST_P(OnboardingOnScreen, TheVideoFillsItsPageAndTheControlsStayOnScreenAndApart) {
    Wait(0.5);
    const Platform::UiRect screen{0.0f, 0.0f, static_cast<float>(_width), static_cast<float>(_height)};
    const Platform::UiRect pages = RectOf("Pages");
    const Platform::UiRect video = RectOf("Pages/Content/Page0/Video");
    // Covered whole, with the clip's own shape: one side matches, the other overhangs.
    const Platform::UiRect covered = Platform::Intersect(video, pages);
    EXPECT_NEAR(covered.Width * covered.Height, pages.Width * pages.Height, 1.0f);
    EXPECT_TRUE(std::abs(video.Width - pages.Width) < 0.5f || std::abs(video.Height - pages.Height) < 0.5f);
    EXPECT_NEAR(video.Width / video.Height, 540.0f / 720.0f, 0.01f);

    const std::vector<std::string> controls{"Info/Texts/TxtHeader", "Info/Texts/TxtBody", "Info/Dots",
                                            "Info/BtnNext", "Info/BtnSkip"};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Platform::UiRect rect = RectOf(controls[i]);
        const Platform::UiRect inside = Platform::Intersect(rect, screen);
        EXPECT_NEAR(inside.Width * inside.Height, rect.Width * rect.Height, 1.0f) << controls[i] << " leaves the screen";
        EXPECT_FALSE(Overlaps(rect, pages)) << controls[i] << " covers the video";
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Overlaps(rect, RectOf(controls[j]))) << controls[i] << " overlaps " << controls[j];
    }
    Render("page0");
    Click("Info/BtnNext");
    Wait(0.5);
    Click("Info/BtnNext");
    Wait(0.6);
    Render("page2");
}

INSTANTIATE_TEST_SUITE_P(Orientations, OnboardingOnScreen, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Landscape" : "Portrait"); });

}  // namespace
}  // namespace Kelvo3D::Scenes::Intro::Ui
