#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/host/Screen.h"
#include "platform/ui/Graphic.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/joystick/TouchJoystickPanel.h"
#include "ui/joystick/TouchJoystickPart.h"

namespace Kelvo3D::UI::Testing {
namespace {

// The working panels of the Designer with a selection: the joystick, the group button, and the
// primitive row or the palette.
class LandscapeLayout : public DesignerPanelsFixture {
protected:
    LandscapeLayout() : DesignerPanelsFixture(SMALL_CATALOGUE, LONG_SIDE, SHORT_SIDE) { AddTouchJoystickPart(); }

    void Show(const std::function<void(FigureActorPanel&)>& mode) {
        Window();
        Panel<TouchJoystickPanel>().SetSelectionView();
        Panel<GroupPanel>().SetActive(true, true);
        mode(Panel<FigureActorPanel>());
        Tick(2);
    }

    // Below the header, the middle third of the width stays open from the header to the bottom
    // edge: the new figure in the centre and the table it stands on.
    void ExpectTheMiddleColumnFree(int width, int height, const std::string& shown) {
        const Platform::UiRect column{width / 3.0f, 0.0f, width / 3.0f, height - HEADER};
        int counted = 0;
        for (const Platform::Graphic* graphic : ShownGraphics("MainWindow", MaskedParts::Skipped)) {
            const Platform::UiRect rect = ScreenRectOf(*graphic);
            EXPECT_FALSE(Overlaps(rect, MiddleArea(width, height)))
                << Platform::WidgetPath(graphic->Object()) << " covers the middle of a landscape screen";
            if (Platform::WidgetPath(graphic->Object()).rfind("MainWindow/Header", 0) == 0) continue;
            ++counted;
            EXPECT_FALSE(Overlaps(rect, column))
                << Platform::WidgetPath(graphic->Object()) << " stands in the middle column below the header";
        }
        // The check saw the panels it is about.
        EXPECT_TRUE(Visible(shown)) << shown;
        EXPECT_GE(counted, 5);
    }
};

TEST_F(LandscapeLayout, ThePrimitiveRowAndThePaletteLeaveTheMiddleColumnFree) {
    struct Case {
        const char* Name;
        void (FigureActorPanel::*Mode)();
        const char* Shown;
    };
    const Case cases[] = {
        {"transform", &FigureActorPanel::SetTransformMode, "FigureActor/PrimitiveButtons/torus"},
        {"edit", &FigureActorPanel::SetEditMode, "FigureActor/Palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Show([&c](FigureActorPanel& panel) { (panel.*c.Mode)(); });
        ExpectTheMiddleColumnFree(LONG_SIDE, SHORT_SIDE, c.Shown);
    }
}

// The row sits where the palette does in landscape and goes back to the strip's middle in
// portrait, also when the screen turns after the window was made.
TEST_F(LandscapeLayout, ThePrimitiveRowIsLaidOutAgainWhenTheScreenTurns) {
    Show(&FigureActorPanel::SetTransformMode);
    const auto card = [] { return ScreenRectOf(*Platform::FindWidget(Path("FigureActor/PrimitiveBackground"))); };
    EXPECT_NEAR(card().X, 24.0f * SCALE, 1.0f);
    EXPECT_NEAR(card().Y, 24.0f * SCALE, 1.0f);

    Platform::Screen::SetSize(SHORT_SIDE, LONG_SIDE);
    Tick(2);
    const Platform::UiRect portrait = card();
    EXPECT_NEAR(portrait.X + portrait.Width / 2.0f, (SHORT_SIDE - BOTTOM_STRIP) / 2.0f, 1.0f);
    EXPECT_NEAR(portrait.Y + portrait.Height / 2.0f, BOTTOM_STRIP / 2.0f, 1.0f);
    // Every button inside its card, in order.
    float lastX = 0.0f;
    for (const char* primitive : {"cube", "sphere", "cylinder", "cone", "torus"}) {
        const Platform::UiRect button =
            ScreenRectOf(*Platform::FindWidget(Path(std::string("FigureActor/PrimitiveButtons/") + primitive)));
        EXPECT_GT(button.X, portrait.X) << primitive;
        EXPECT_LT(button.X + button.Width, portrait.X + portrait.Width) << primitive;
        EXPECT_GT(button.X, lastX) << primitive;
        lastX = button.X + button.Width - 0.5f;
    }

    Platform::Screen::SetSize(LONG_SIDE, SHORT_SIDE);
    Tick(2);
    ExpectTheMiddleColumnFree(LONG_SIDE, SHORT_SIDE, "FigureActor/PrimitiveButtons/torus");
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
