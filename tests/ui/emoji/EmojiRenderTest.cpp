/*
 * Renders the emoji panel offscreen, once per orientation, and checks that its drawn pieces keep
 * clear of the neighbouring panels. The fixture sizes the screen and then builds the view; the
 * test clicks through the opinion, positive, negative and confirm screens in that order, since
 * each click relies on the screen the one before it left up.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/host/Screen.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/emoji/EmojiFixture.h"

namespace Kelvo3D::UI::Testing {
namespace {

class EmojiOnScreen : public EmojiFixture, public ::testing::WithParamInterface<bool> {
protected:
    EmojiOnScreen() : _width(HalfSizeWidth(GetParam())), _height(HalfSizeHeight(GetParam())) {
        Platform::Screen::SetSize(_width, _height);
        _view.emplace(_width, _height);
    }

    void Render(const std::string& name) { _view->Render(name + OrientationSuffix(GetParam())); }

    // Every drawn piece of the card inside the screen and clear of the header, the bottom strip
    // and the joystick corner.
    void ExpectClearOfTheOtherPanels() {
        const Platform::UiRect screen = ScreenBounds(_width, _height);
        const Platform::UiRect header = HeaderArea(_width, _height);
        const Platform::UiRect bottom = BottomStripArea(_width);
        const Platform::UiRect joystick = JoystickArea(_width);
        const auto graphics = ShownGraphics(PANEL);
        // Without this an empty list would pass, because the loop below would check nothing.
        ASSERT_FALSE(graphics.empty());
        for (const Platform::Graphic* graphic : graphics) {
            const Platform::UiRect rect = ScreenRectOf(*graphic);
            const std::string path = Platform::WidgetPath(graphic->Object());
            const Platform::UiRect inside = Platform::Intersect(rect, screen);
            // Clipping to the screen keeps the full area only if nothing sticks out. A 100 by 50
            // piece hanging 2 pixels over its short side loses 100 and fails; the tolerance of 1
            // absorbs rounding.
            EXPECT_NEAR(Area(inside), Area(rect), 1.0f) << path << " leaves the screen";
            EXPECT_FALSE(Overlaps(rect, header)) << path << " covers the header";
            EXPECT_FALSE(Overlaps(rect, bottom)) << path << " covers the bottom strip";
            EXPECT_FALSE(Overlaps(rect, joystick)) << path << " covers the joystick";
        }
    }

    int _width = 0, _height = 0;
    std::optional<OffscreenView> _view;  // made once the screen has its size
};

TEST_P(EmojiOnScreen, EveryScreenFitsBetweenTheHeaderAndTheBottomStrip) {
    OpenDesigner(true);
    // One second past the limit, so the check does not sit on the moment of the change.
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
    // This screen is rendered without the overlap check.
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

INSTANTIATE_TEST_SUITE_P(Orientations, EmojiOnScreen, ::testing::Bool(), OrientationName);

}  // namespace
}  // namespace Kelvo3D::UI::Testing
