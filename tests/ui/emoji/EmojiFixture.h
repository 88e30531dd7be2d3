#pragma once
// A Designer window holding only the mood-survey part, in a host with its own data folder, on a
// 1080 × 1920 screen, with analytics captured. Frames are half a second long: the surveys wait
// minutes of frame time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appservices/CapturingAnalyticsSink.h"
#include "appservices/KelvoAnalytics.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/UiDriver.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/emoji/EmojiController.h"
#include "ui/emoji/EmojiPanel.h"
#include "ui/emoji/EmojiPart.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI::Testing {

class EmojiFixture : public ::testing::Test {
protected:
    static constexpr double FRAME = 0.5;
    static constexpr const char* PANEL = "MainWindow/EmojiPanel";

    EmojiFixture() {
        Platform::Log::SetConsoleEnabled(false);
        _host = std::make_unique<Platform::Host>(
            Platform::HostOptions{_folder.Path(), _folder.Path() / "prefs.json"});
        Platform::Screen::SetSize(1080, 1920);
        AppServices::KelvoAnalytics::AddSink(analytics);
        AddEmojiPart();
        DesignerWindow::RegisterResource();
        window = &UI::UiManager::Get<DesignerWindow>();
        Tick();
    }
    ~EmojiFixture() override { _host.reset(); }

    // The Designer opens: the controller is made as the designer's initialiser makes it.
    void OpenDesigner(bool inTeam) {
        if (inTeam) Controller::EmojiController::SetIsConnected([] { return true; });
        Controller::EmojiController controller(*window);
    }

    void Tick() { StepFrames(*_host, FRAME, 1); }
    void Run(double seconds) { StepSeconds(*_host, FRAME, seconds); }
    Platform::Host& GetHost() { return *_host; }
    EmojiPanel& Panel() { return window->Panel<EmojiPanel>(); }

    static std::string Path(const std::string& below) { return std::string(PANEL) + "/" + below; }
    static std::string EmojiPath(int index) { return Path("EmojiButtons/EmojiButton[" + std::to_string(index) + "]"); }
    static bool Visible(const std::string& path) { return IsShown(path); }
    static std::string TextOf(const std::string& path) { return TextAt(path); }
    // The titles of the emoji buttons on screen, left to right.
    static std::vector<std::string> ShownTitles() {
        std::vector<std::string> titles;
        for (int i = 0; i < EmojiPanel::EMOJI_BUTTON_COUNT; ++i)
            if (Visible(EmojiPath(i))) titles.push_back(TextOf(EmojiPath(i) + "/Title"));
        return titles;
    }
    static void Click(const std::string& path) { Platform::UiDriver::Click(path); }

    Platform::CapturingLogSink log;
    std::shared_ptr<AppServices::CapturingAnalyticsSink> analytics = std::make_shared<AppServices::CapturingAnalyticsSink>();
    DesignerWindow* window = nullptr;

private:
    TemporaryFolder _folder{"kelvo-emoji"};
    std::unique_ptr<Platform::Host> _host;
};

}  // namespace Kelvo3D::UI::Testing
