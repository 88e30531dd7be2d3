#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/ui/UiRenderer.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/designer_window/SurfaceScanningPanel.h"

namespace Kelvo3D::UI::Testing {
namespace {

// Half the reference size keeps the images small; the canvas scaler halves everything alike.
constexpr int SHORT_SIDE = 540;
constexpr int LONG_SIDE = 960;
constexpr float SCALE = SHORT_SIDE / DesignerWindow::REFERENCE_WIDTH;
constexpr float JOYSTICK_CORNER = 420.0f * SCALE;

struct Rgb {
    int R, G, B;
    int DistanceTo(const Rgb& o) const { return std::abs(R - o.R) + std::abs(G - o.G) + std::abs(B - o.B); }
};

class RenderedPanels {
public:
    RenderedPanels(int width, int height) : _width(width), _height(height) {
        _renderer = Platform::Renderer::CreateOffscreen(width, height);
        if (!_renderer) return;
        auto& cameraObject = Platform::SceneObject::Create("camera");
        _camera = &cameraObject.AddComponent<Platform::Camera>();
        _camera->SetTargetSize(std::pair{width, height});
        _camera->BackgroundColor = Platform::Vector4(0.35f, 0.42f, 0.36f, 1.0f);
    }
    bool Available() const { return _renderer != nullptr; }

    Platform::RgbaImage Render(const std::string& name) {
        const Platform::UiDrawList list = Platform::UiRenderer::Build();
        _renderer->Render(*_camera, &list);
        Platform::RgbaImage image = _renderer->ReadPixels();
        // Kept for a person to look at when asked for (KELVO_UI_SNAPSHOTS=folder).
        if (const char* folder = std::getenv("KELVO_UI_SNAPSHOTS"))
            Platform::WritePng(std::filesystem::path(folder) / (name + ".png"), image);
        return image;
    }
    Rgb At(const Platform::RgbaImage& image, Platform::Vector2 screen) const {
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        const std::uint8_t* p = image.Pixel(x, _height - 1 - y);
        return {p[0], p[1], p[2]};
    }

private:
    int _width, _height;
    std::unique_ptr<Platform::Renderer> _renderer;
    Platform::Camera* _camera = nullptr;
};

// Every graphic of the panels that is shown, except the scanning notice (centre) and header.
std::vector<const Platform::Graphic*> ShownGraphics(const std::string& below) {
    std::vector<const Platform::Graphic*> found;
    Platform::SceneObject* root = Platform::FindWidget("MainWindow/" + below);
    if (!root) return found;
    std::vector<Platform::SceneObject*> stack{root};
    while (!stack.empty()) {
        Platform::SceneObject* object = stack.back();
        stack.pop_back();
        if (!object->ActiveInHierarchy()) continue;
        for (auto* graphic : object->GetComponents<Platform::Graphic>()) found.push_back(graphic);
        for (std::size_t i = 0; i < object->ChildCount(); ++i) stack.push_back(&object->Child(i));
    }
    return found;
}

void ExpectClearOfTheJoystickCorner(int width, const std::string& below) {
    const Platform::UiRect corner{static_cast<float>(width) - JOYSTICK_CORNER, 0.0f, JOYSTICK_CORNER, JOYSTICK_CORNER};
    for (const Platform::Graphic* graphic : ShownGraphics(below)) {
        const Platform::UiRect rect = graphic->GetComponent<Platform::RectTransform>()->ScreenRect();
        const Platform::UiRect overlap = Platform::Intersect(rect, corner);
        EXPECT_FALSE(overlap.Width > 0.5f && overlap.Height > 0.5f)
            << Platform::WidgetPath(graphic->Object()) << " reaches into the joystick corner";
    }
}

template <int WIDTH, int HEIGHT>
class PanelsOnScreen : public DesignerPanelsFixture {
protected:
    PanelsOnScreen() : DesignerPanelsFixture(SMALL_CATALOGUE, WIDTH, HEIGHT), _view(WIDTH, HEIGHT) {}

    void CheckLayout(const std::string& name) {
        if (!_view.Available()) GTEST_SKIP() << "no off-screen OpenGL context";
        Window();
        Panel<HeaderPanel>().SetCollaborationRooms("Blue team", true);
        Panel<HeaderPanel>().SetAngleText("45°");
        Panel<GroupPanel>().SetActive(true, true);
        Panel<SurfaceScanningPanel>().ShowSearchSurfaceView();
        Tick();
        const Platform::RgbaImage buttons = _view.Render(name + "-buttons");

        // Each primitive button's icon stands out of the strip's backdrop around it.
        const Platform::Vector2 gap = Platform::UiDriver::PressPoint(Path("FigureActor/PrimitiveButtons/cube")) +
                                      Platform::Vector2(0.0f, 70.0f * SCALE);
        const Rgb backdrop = _view.At(buttons, gap);
        for (const char* primitive : {"cube", "sphere", "cylinder", "cone", "torus"}) {
            const std::string button = std::string("FigureActor/PrimitiveButtons/") + primitive;
            const Platform::UiRect icon =
                Platform::UiDriver::Require(Path(button + "/Icon")).GetComponent<Platform::RectTransform>()->ScreenRect();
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

    RenderedPanels _view;
};

using PortraitPanels = PanelsOnScreen<SHORT_SIDE, LONG_SIDE>;
using LandscapePanels = PanelsOnScreen<LONG_SIDE, SHORT_SIDE>;

TEST_F(PortraitPanels, PanelsAreDrawnWhereTheyBelong) { CheckLayout("portrait"); }
TEST_F(LandscapePanels, PanelsAreDrawnWhereTheyBelong) { CheckLayout("landscape"); }

}  // namespace
}  // namespace Kelvo3D::UI::Testing
