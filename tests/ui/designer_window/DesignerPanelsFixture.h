#pragma once
// A Designer window with only its own panels, in a host whose data folder holds a catalogue the
// test chooses, on a 1080 × 1920 screen (canvas units are pixels, so points read as written).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "figures/FigureMaterials.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDriver.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/designer_window/DesignerPanels.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI::Testing {

// Colours first in the file on purpose: the palette must not depend on the file's order.
inline constexpr const char* SMALL_CATALOGUE = R"({
  "materials": [
    { "id": 5, "material": "Wood", "use": true },
    { "id": 0, "material": "Brick", "use": false },
    { "id": 4, "material": "Water", "use": true }
  ],
  "colors": [
    { "id": 103, "color": "#43A047", "use": true },
    { "id": 101, "color": "#FB8C00", "use": false },
    { "id": 100, "color": "#E53935", "use": true }
  ]
})";

class DesignerPanelsFixture : public ::testing::Test {
protected:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit DesignerPanelsFixture(const std::string& catalogue = SMALL_CATALOGUE, int width = 1080, int height = 1920) {
        unsetenv("KELVO_DATA_DIR");
        Platform::Log::SetConsoleEnabled(false);
        const std::filesystem::path& folder = _folder.Path();
        std::filesystem::create_directories(folder / "Data");
        std::ofstream(folder / "Data" / "FigureMaterials.json", std::ios::binary) << catalogue;
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{folder, folder / "prefs.json"});
        Platform::Screen::SetSize(width, height);
        auto materials = Figures::FigureMaterials::Initialize();
        for (int i = 0; i < 10 && !materials.IsDone(); ++i) Tick();
        if (!Figures::FigureMaterials::IsInitialized()) throw std::runtime_error("catalogue did not build");
        UI::RegisterModalWindowResource();
        AddDesignerPanelsPart();
    }
    ~DesignerPanelsFixture() override { _host.reset(); }

    // Makes the window (after any change a test made to the resources) and runs a frame.
    DesignerWindow& Window() {
        if (!_window) {
            DesignerWindow::RegisterResource();
            _window = &UI::UiManager::Get<DesignerWindow>();
            Tick();
        }
        return *_window;
    }
    template <typename P>
    P& Panel() {
        return Window().Panel<P>();
    }

    void Tick(int frames = 1) { StepFrames(*_host, FRAME, frames); }
    void Wait(double seconds) { StepSeconds(*_host, FRAME, seconds); }

    static std::string Path(const std::string& below) { return "MainWindow/" + below; }
    static bool Visible(const std::string& below) { return IsShown(Path(below)); }
    static Platform::Vector3 CentreOf(const std::string& below) {
        return Platform::Vector3(Platform::UiDriver::PressPoint(Path(below)), 0.0f);
    }
    static void Click(const std::string& below) { Platform::UiDriver::Click(Path(below)); }

    Platform::CapturingLogSink _log;

private:
    TemporaryFolder _folder{"kelvo-panels"};
    std::unique_ptr<Platform::Host> _host;
    DesignerWindow* _window = nullptr;
};

}  // namespace Kelvo3D::UI::Testing
