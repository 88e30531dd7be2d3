/*
 * Measures where the palette lies on the screen in both orientations, when the window is first
 * opened and after the screen has turned. The bool parameter picks the starting size, while
 * ExpectLaidOutFor chooses its expectations from the width and height it is given, so one check
 * serves before and after a turn.
 */
#include <gtest/gtest.h>

#include "platform/host/Screen.h"
#include "platform/ui/Graphic.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/designer_window/FigureActorPanel.h"

namespace Kelvo3D::UI::Testing {
namespace {

constexpr float MARGIN = 24.0f * SCALE;
constexpr float PALETTE_HEIGHT = 330.0f * SCALE;

class PaletteLayout : public DesignerPanelsFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The base class needs the size before any member exists, so the parameter is read for it
    // directly; _width and _height keep the same values for turning the screen later.
    PaletteLayout()
        : DesignerPanelsFixture(SMALL_CATALOGUE, HalfSizeWidth(GetParam()), HalfSizeHeight(GetParam())),
          _width(HalfSizeWidth(GetParam())),
          _height(HalfSizeHeight(GetParam())) {}

    void OpenPalette() {
        Window();
        Panel<FigureActorPanel>().SetEditMode();
        Tick();
    }

    // In landscape the rows keep to the bottom-left, out of the middle of the screen; in portrait
    // they span the strip left of the joystick's corner.
    void ExpectLaidOutFor(int width, int height) {
        const Platform::UiRect palette = ScreenRectOf(*Platform::FindWidget(Path("FigureActor/Palette")));
        EXPECT_NEAR(palette.X, MARGIN, 1.0f);
        EXPECT_NEAR(palette.Y, MARGIN, 1.0f);
        EXPECT_NEAR(palette.Height, PALETTE_HEIGHT, 1.0f);
        if (width > height) {
            EXPECT_LT(palette.X + palette.Width, width / 3.0f) << "the palette reaches into the middle";
            // Looks at the graphics that are drawn, while the loop after it tests the full
            // rectangles of the two rows.
            for (const Platform::Graphic* graphic : ShownGraphics(Path("FigureActor/Palette"), MaskedParts::Skipped))
                EXPECT_FALSE(Overlaps(ScreenRectOf(*graphic), MiddleArea(width, height)))
                    << Platform::WidgetPath(graphic->Object()) << " covers the middle of a landscape screen";
            for (const char* row : {"FigureActor/Palette/ColorsView", "FigureActor/Palette/MaterialsView"})
                EXPECT_FALSE(Overlaps(ScreenRectOf(*Platform::FindWidget(Path(row))), MiddleArea(width, height)))
                    << row << " covers the middle of a landscape screen";
        } else {
            EXPECT_NEAR(palette.X + palette.Width, width - BOTTOM_STRIP - MARGIN, 1.0f);
        }
    }

    int _width, _height;
};

TEST_P(PaletteLayout, LeavesTheMiddleFreeInLandscapeAndSpansTheStripInPortrait) {
    OpenPalette();
    ExpectLaidOutFor(_width, _height);
}

TEST_P(PaletteLayout, IsLaidOutAgainWhenTheScreenTurns) {
    OpenPalette();
    // Width and height change places, so a landscape run is now checked as portrait and the other
    // way round.
    Platform::Screen::SetSize(_height, _width);
    Tick(2);
    ExpectLaidOutFor(_height, _width);
    Platform::Screen::SetSize(_width, _height);
    Tick(2);
    ExpectLaidOutFor(_width, _height);
}

// Two runs, one per starting orientation.
INSTANTIATE_TEST_SUITE_P(Orientations, PaletteLayout, ::testing::Bool(), OrientationName);

}  // namespace
}  // namespace Kelvo3D::UI::Testing
