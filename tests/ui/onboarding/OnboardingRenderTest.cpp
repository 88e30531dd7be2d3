/*
 * Loads the onboarding scene, lays it out on a half-size screen once per orientation, and checks
 * the geometry of the first page before rendering two pages to images. SetUp starts the scene,
 * resizes the screen and lets frames pass, and only then makes the offscreen view. The test body
 * reads its rectangles through RectOf in screen coordinates, so they can be compared directly with
 * the screen bounds built from the same width and height.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Screen.h"
#include "platform/ui/RectTransform.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/onboarding/OnboardingFixture.h"

namespace Kelvo3D::Scenes::Intro::Ui {
namespace {

using UI::Testing::Area;
using UI::Testing::Overlaps;

Platform::UiRect RectOf(const std::string& below) {
    return Platform::UiDriver::Require("OnboardingCanvas/OnBoardingPanel/" + below)
        .GetComponent<Platform::RectTransform>()
        ->ScreenRect();
}

class OnboardingOnScreen : public Testing::OnboardingFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Start({0, 1, 2}, {}, true);
        _width = UI::Testing::HalfSizeWidth(GetParam());
        _height = UI::Testing::HalfSizeHeight(GetParam());
        // The size changes after the scene has started, so the ticks that follow give the layout
        // frames in which to take it up before anything is measured.
        Platform::Screen::SetSize(_width, _height);
        Tick(4);
        // The scene keeps its own clear colour here.
        _view.emplace(_width, _height, std::nullopt);
    }

    void Render(const std::string& name) {
        _view->Render("onboarding-" + name + UI::Testing::OrientationSuffix(GetParam()));
    }

    int _width = 0, _height = 0;
    std::optional<UI::Testing::OffscreenView> _view;  // made once the scene has loaded
};

TEST_P(OnboardingOnScreen, TheVideoFillsItsPageAndTheControlsStayOnScreenAndApart) {
    Wait(0.5);
    const Platform::UiRect screen = UI::Testing::ScreenBounds(_width, _height);
    const Platform::UiRect pages = RectOf("Pages");
    const Platform::UiRect video = RectOf("Pages/Content/Page0/Video");
    // Covered whole, with the clip's own shape: one side matches, the other overhangs.
    const Platform::UiRect covered = Platform::Intersect(video, pages);
    EXPECT_NEAR(Area(covered), Area(pages), 1.0f);
    EXPECT_TRUE(std::abs(video.Width - pages.Width) < 0.5f || std::abs(video.Height - pages.Height) < 0.5f);
    // The clip is 0.75 as wide as it is high. On a page of 540 by 900 a covering video would be
    // 675 by 900, so the heights match and the width overhangs by 135.
    EXPECT_NEAR(video.Width / video.Height, 540.0f / 720.0f, 0.01f);

    const std::vector<std::string> controls{"Info/Texts/TxtHeader", "Info/Texts/TxtBody", "Info/Dots",
                                            "Info/BtnNext", "Info/BtnSkip"};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Platform::UiRect rect = RectOf(controls[i]);
        const Platform::UiRect inside = Platform::Intersect(rect, screen);
        EXPECT_NEAR(Area(inside), Area(rect), 1.0f) << controls[i] << " leaves the screen";
        EXPECT_FALSE(Overlaps(rect, pages)) << controls[i] << " covers the video";
        // Starting at i + 1 tests each pair once and never a control against itself; five controls
        // give ten pairs.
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

INSTANTIATE_TEST_SUITE_P(Orientations, OnboardingOnScreen, ::testing::Bool(), UI::Testing::OrientationName);

}  // namespace
}  // namespace Kelvo3D::Scenes::Intro::Ui
