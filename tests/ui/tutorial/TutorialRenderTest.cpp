/*
 * Checks where the tutorial panels lie on the screen, once for each value of the orientation flag.
 * The fixture sets the screen size and then makes an offscreen view of the same size; the tests
 * open a panel, wait for it to settle and compare the screen rectangles of its visible graphics
 * with the screen and with areas that must stay free. Where the offscreen view is available, some
 * tests also render pictures, but the checks themselves rest on the rectangles alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Screen.h"
#include "platform/render/RgbaImage.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Graphic.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/tutorial/TutorialFixture.h"
#include "ui/Theme.h"
#include "ui/tutorial/GuidePanel.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/tutorial/TutorialPopupPanel.h"

namespace Kelvo3D::UI::DesignerWindowComponent {
namespace {

using Testing::Area;
using Testing::BottomStripArea;
using Testing::HeaderArea;
using Testing::JoystickArea;
using Testing::MaskedParts;
using Testing::Overlaps;
using Testing::ScreenRectOf;

// Pages of the swiped list lie beside the card on purpose (its viewport clips them): not counted.
std::vector<const Platform::Graphic*> ShownGraphics(const std::string& path) {
    return Testing::ShownGraphics(path, MaskedParts::Skipped);
}

class TutorialOnScreen : public Testing::TutorialFixture, public ::testing::WithParamInterface<bool> {
protected:
    TutorialOnScreen()
        : _width(Testing::HalfSizeWidth(GetParam())), _height(Testing::HalfSizeHeight(GetParam())) {
        Platform::Screen::SetSize(_width, _height);
        _view.emplace(_width, _height);
    }

    // The orientation suffix keeps the two runs of a test from rendering under the same name.
    std::string Name(const std::string& what) const { return what + Testing::OrientationSuffix(GetParam()); }

    Platform::RgbaImage Render(const std::string& name) { return _view->Render(Name(name)); }

    // Compares the area of the part inside the screen with the whole area. A 100 × 50 graphic that
    // hangs 10 pixels over the side has 4500 of its 5000 inside and fails; the tolerance of 1
    // absorbs rounding.
    void ExpectOnScreen(const std::string& path) {
        const Platform::UiRect screen = Testing::ScreenBounds(_width, _height);
        for (const Platform::Graphic* graphic : ShownGraphics(path)) {
            const Platform::UiRect rect = ScreenRectOf(*graphic);
            const Platform::UiRect inside = Platform::Intersect(rect, screen);
            EXPECT_NEAR(Area(inside), Area(rect), 1.0f)
                << Platform::WidgetPath(graphic->Object()) << " leaves the screen";
        }
    }

    int _width = 0, _height = 0;
    std::optional<Testing::OffscreenView> _view;  // made once the screen has its size
};

TEST_P(TutorialOnScreen, TheStepCardLeavesTheHeaderTheBottomStripAndTheJoystickFree) {
    Panel<TutorialPanel>().Open();
    Wait(0.5);
    const Platform::UiRect header = HeaderArea(_width, _height);
    const Platform::UiRect bottom = BottomStripArea(_width);
    const Platform::UiRect joystick = JoystickArea(_width);
    const auto graphics = ShownGraphics("MainWindow/TutorialPanel");
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(graphics.empty());
    for (const Platform::Graphic* graphic : graphics) {
        const Platform::UiRect rect = ScreenRectOf(*graphic);
        const std::string path = Platform::WidgetPath(graphic->Object());
        EXPECT_FALSE(Overlaps(rect, header)) << path << " covers the header";
        EXPECT_FALSE(Overlaps(rect, bottom)) << path << " covers the bottom strip";
        EXPECT_FALSE(Overlaps(rect, joystick)) << path << " covers the joystick";
    }
    ExpectOnScreen("MainWindow/TutorialPanel");
    // The layout checks are done by now, so a machine that cannot render loses just the pictures.
    if (!_view->Available()) return;
    Render("tutorial-card");
    // Every step's picture halfway through, for a person checking the drawings.
    if (!std::getenv("KELVO_UI_SNAPSHOTS")) return;
    auto* animations = Platform::FindWidget("MainWindow/TutorialPanel/Animations");
    // The step number selects the animation and is also cast to TutorialType for the label, so the
    // enum values have to run from 0 in the same order as the animations.
    for (int step = 0; step < TUTORIAL_STEP_COUNT; ++step) {
        animations->GetComponent<TutorialAnimations>()->SetAnimationActive(step);
        animations->GetComponent<Platform::Animator>()->Play(TutorialLabel(static_cast<TutorialType>(step)), 0.45f);
        // A frame passes between choosing the pose and rendering, so that the picture does not
        // show the step before.
        Tick();
        Render("step-" + std::to_string(step));
    }
}

// Where the card hangs: in landscape beside the middle, at the left edge below the menu button;
// in portrait below the header in the middle of the width.
void ExpectStepCardLaidOutFor(int width, int height) {
    const Platform::UiRect card = ScreenRectOf(*Platform::FindWidget("MainWindow/TutorialPanel"));
    // Y counts upwards from the bottom: the card's upper edge is Y + Height, and the header is
    // subtracted from the screen height. The header height and the gap of 15 are layout units,
    // which SCALE turns into pixels.
    const float top = height - (Theme::HEADER_HEIGHT + 15.0f) * Testing::SCALE;
    EXPECT_NEAR(card.Y + card.Height, top, 1.0f);
    // The orientation follows from the sizes passed in, not from the test parameter, so the test
    // that turns the screen can call this with width and height swapped.
    if (width > height) {
        EXPECT_LT(card.X, 16.0f);
        for (const Platform::Graphic* graphic : ShownGraphics("MainWindow/TutorialPanel"))
            EXPECT_FALSE(Overlaps(ScreenRectOf(*graphic), Testing::MiddleArea(width, height)))
                << Platform::WidgetPath(graphic->Object()) << " covers the middle of a landscape screen";
    } else {
        EXPECT_NEAR(card.X + card.Width / 2.0f, width / 2.0f, 1.0f);
    }
}

TEST_P(TutorialOnScreen, TheStepCardLeavesTheMiddleFreeInLandscapeAndStaysCentredInPortrait) {
    Panel<TutorialPanel>().Open();
    Wait(0.5);
    ExpectStepCardLaidOutFor(_width, _height);
}

// Turns the screen and then turns it back, so each instance covers both directions of the change.
// The two ticks after each SetSize give the layout time to follow; without them the old rectangles
// could be measured.
TEST_P(TutorialOnScreen, TheStepCardIsLaidOutAgainWhenTheScreenTurns) {
    Panel<TutorialPanel>().Open();
    Wait(0.5);
    Platform::Screen::SetSize(_height, _width);
    Tick(2);
    ExpectStepCardLaidOutFor(_height, _width);
    Platform::Screen::SetSize(_width, _height);
    Tick(2);
    ExpectStepCardLaidOutFor(_width, _height);
}

TEST_P(TutorialOnScreen, ThePopUpAndTheGuideFitTheScreen) {
    Panel<TutorialPopupPanel>().SetActive(true);
    Wait(0.3);
    ExpectOnScreen("MainWindow/TutorialPopupPanel/AnimationRoot");
    if (_view->Available()) Render("help-popup");
    // Turns to the pop-up's second page, so that it gets a picture as well.
    Click("MainWindow/TutorialPopupPanel/AnimationRoot/Pages/Content/Page1/BtnOpenVideoPanel");
    Wait(0.3);
    if (_view->Available()) Render("help-popup-video");
    // The pop-up scales out before it hides, hence the wait; without it the card could still be in
    // the guide's picture.
    Panel<TutorialPopupPanel>().SetActive(false);
    Wait(0.3);

    Panel<GuidePanel>().SetActive(true);
    Wait(0.8);
    ExpectOnScreen("MainWindow/GuidePanel");
    if (_view->Available()) Render("guide");
}

// Bool() yields false and true, so each TEST_P above runs twice.
INSTANTIATE_TEST_SUITE_P(Orientations, TutorialOnScreen, ::testing::Bool(), Testing::OrientationName);

}  // namespace
}  // namespace Kelvo3D::UI::DesignerWindowComponent
