/*
 * Renders the Designer panels off screen in portrait and landscape and checks both the pixels and
 * the places of the widgets. One routine, CheckLayout, does the work for both sizes: it first
 * draws the window with the primitive buttons, then switches to edit mode and draws the palette.
 * After each drawing it checks that the panels leave the joystick's corner free.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render/RgbaImage.h"
#include "platform/ui/Graphic.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/designer_window/SurfaceScanningPanel.h"

namespace Kelvo3D::UI::Testing {
namespace {

// The joystick's square at the right end of the bottom strip, as wide as the strip is tall.
constexpr float JOYSTICK_CORNER = BOTTOM_STRIP;

// Takes the screen's width because the corner is measured from the right edge, with y counted up
// from the bottom. EXPECT inside the loop names each graphic that intrudes instead of stopping at
// the first.
void ExpectClearOfTheJoystickCorner(int width, const std::string& below) {
    const Platform::UiRect corner{static_cast<float>(width) - JOYSTICK_CORNER, 0.0f, JOYSTICK_CORNER, JOYSTICK_CORNER};
    // Every graphic of the panels that is shown, except the scanning notice (centre) and header.
    for (const Platform::Graphic* graphic : ShownGraphics("MainWindow/" + below)) {
        EXPECT_FALSE(Overlaps(ScreenRectOf(*graphic), corner))
            << Platform::WidgetPath(graphic->Object()) << " reaches into the joystick corner";
    }
}

// The size is a template argument so that each orientation is a fixture type of its own, which
// TEST_F needs.
template <int WIDTH, int HEIGHT>
class PanelsOnScreen : public DesignerPanelsFixture {
protected:
    PanelsOnScreen() : DesignerPanelsFixture(SMALL_CATALOGUE, WIDTH, HEIGHT), _view(WIDTH, HEIGHT) {}

    void CheckLayout(const std::string& name) {
        // The skip returns from CheckLayout only, which is enough because the tests do nothing
        // after calling it.
        if (!_view.Available()) GTEST_SKIP() << "no off-screen OpenGL context";
        Window();
        // Fills the header, group and scanning panels so that they are shown together, where an
        // overlap would come to light.
        Panel<HeaderPanel>().SetCollaborationRooms("Blue team", true);
        Panel<HeaderPanel>().SetAngleText("45°");
        Panel<GroupPanel>().SetActive(true, true);
        Panel<SurfaceScanningPanel>().ShowSearchSurfaceView();
        Tick();
        const Platform::RgbaImage buttons = _view.Render(name + "-buttons");

        // Each primitive button's icon stands out of the strip's backdrop around it.
        const Platform::Vector2 gap = Platform::UiDriver::PressPoint(Path("FigureActor/PrimitiveButtons/cube")) +
                                      Platform::Vector2(0.0f, 70.0f * SCALE);
        // Sampled above the cube button's centre, beside the icon, as the colour that the icons
        // are compared with.
        const Rgb backdrop = _view.At(buttons, gap);
        for (const char* primitive : {"cube", "sphere", "cylinder", "cone", "torus"}) {
            const std::string button = std::string("FigureActor/PrimitiveButtons/") + primitive;
            const Platform::UiRect icon =
                Platform::UiDriver::Require(Path(button + "/Icon")).GetComponent<Platform::RectTransform>()->ScreenRect();
            // Keeps the largest colour distance found on a grid of every second pixel, one pixel
            // inside the icon's edge. A single strong pixel is enough, so the icon's shape does
            // not matter.
            int strongest = 0;
            for (float y = icon.Y + 1.0f; y < icon.Y + icon.Height - 1.0f; y += 2.0f)
                for (float x = icon.X + 1.0f; x < icon.X + icon.Width - 1.0f; x += 2.0f)
                    strongest = std::max(strongest, _view.At(buttons, {x, y}).DistanceTo(backdrop));
            EXPECT_GT(strongest, 300) << primitive << ": no icon drawn";
            EXPECT_LT(Platform::UiDriver::PressPoint(Path(button)).x, WIDTH - JOYSTICK_CORNER) << primitive;
        }
        // The panels stay on screen and clear of each other's places.
        EXPECT_GT(Platform::UiDriver::PressPoint(Path("Header/BtnOpenGuide")).y, HEIGHT - 200.0f * SCALE);
        EXPECT_GT(Platform::UiDriver::PressPoint(Path("GroupPanel/BtnGroup")).y, JOYSTICK_CORNER);
        // Together with the line above, this puts the group button in the corner's column but
        // higher up, so it stands over the joystick and not on it.
        EXPECT_GT(Platform::UiDriver::PressPoint(Path("GroupPanel/BtnGroup")).x, WIDTH - JOYSTICK_CORNER);
        for (const char* part : {"FigureActor", "GroupPanel", "SurfaceScanning"}) ExpectClearOfTheJoystickCorner(WIDTH, part);

        Panel<FigureActorPanel>().SetEditMode();
        Panel<FigureActorPanel>().SelectMaterialSwatch(Document::KelvoMaterialType::Wood);
        Tick();
        const Platform::RgbaImage palette = _view.Render(name + "-palette");
        // The red swatch shows red in the middle of its chip.
        const Rgb red = _view.At(palette, Platform::UiDriver::PressPoint(Path("FigureActor/Palette/ColorsView/Colors/Color")));
        EXPECT_GT(red.R, 180);
        EXPECT_LT(red.G, 90);
        ExpectClearOfTheJoystickCorner(WIDTH, "FigureActor");
    }

    OffscreenView _view;
};

using PortraitPanels = PanelsOnScreen<SHORT_SIDE, LONG_SIDE>;
using LandscapePanels = PanelsOnScreen<LONG_SIDE, SHORT_SIDE>;

TEST_F(PortraitPanels, PanelsAreDrawnWhereTheyBelong) { CheckLayout("portrait"); }
TEST_F(LandscapePanels, PanelsAreDrawnWhereTheyBelong) { CheckLayout("landscape"); }

}  // namespace
}  // namespace Kelvo3D::UI::Testing
