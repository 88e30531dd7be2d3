/*
 * Builds a fresh host and window for each test, then offers short helpers to step time, find
 * panels and read or click widgets by path. The constructor registers the dialog and the tutorial
 * part before fetching the window, and runs one frame so that tests start from a window that has
 * been ticked.
 */
#pragma once
// A Designer window holding only the tutorial's part (and the dialog), in a host with its own
// preference file, on a 1080 × 1920 screen so canvas units read as pixels.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/UiDriver.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/tutorial/TutorialPart.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI::Testing {

class TutorialFixture : public ::testing::Test {
protected:
    static constexpr double FRAME = 1.0 / 60.0;

    TutorialFixture() {
        Platform::Log::SetConsoleEnabled(false);
        // Made here and not as an initialiser, so that the console is already quiet. The folder is
        // a member and therefore exists by now.
        _host = std::make_unique<Platform::Host>(
            Platform::HostOptions{_folder.Path(), _folder.Path() / "prefs.json"});
        Platform::Screen::SetSize(1080, 1920);
        UI::RegisterModalWindowResource();
        AddTutorialPart();
        DesignerWindow::RegisterResource();
        _window = &UI::UiManager::Get<DesignerWindow>();
        Tick();
    }
    // Ends the host while the folder with its preference file and the log sink still exist,
    // whatever the order of the members.
    ~TutorialFixture() override { _host.reset(); }

    template <typename P>
    P& Panel() {
        return _window->Panel<P>();
    }
    Platform::Host& GetHost() { return *_host; }

    void Tick(int frames = 1) { StepFrames(*_host, FRAME, frames); }
    void Wait(double seconds) { StepSeconds(*_host, FRAME, seconds); }

    static std::string Path(const std::string& below) { return "MainWindow/" + below; }
    static bool Visible(const std::string& path) { return IsShown(path); }
    static void Click(const std::string& path) { Platform::UiDriver::Click(path); }
    static std::string TextOf(const std::string& path) { return TextAt(path); }

    static constexpr const char* DIALOG = "ModalWindow/Root/Dialog/";

    Platform::CapturingLogSink _log;

private:
    TemporaryFolder _folder{"kelvo-tutorial"};
    std::unique_ptr<Platform::Host> _host;
    DesignerWindow* _window = nullptr;
};

}  // namespace Kelvo3D::UI::Testing
