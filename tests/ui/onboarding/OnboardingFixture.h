/*
 * Prepares a temporary data folder, starts a host on it and loads the onboarding scene, then
 * offers short helpers to tick, click and read the panel. A test calls Start() first, because the
 * host does not exist until then and the other helpers depend on it. Start() ticks until the scene
 * is loaded, but clips may still need a few more frames. Sign-in is replaced by a counter, so
 * leaving the onboarding can be observed without a real sign-in window.
 */
#pragma once
// The onboarding scene loaded on top of an empty host whose data folder holds small portrait
// test clips (one flat grey per frame) in place of the shipped ones, on a 1080 × 1920 screen.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "appservices/ScenesManager.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/tasks/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "tests/platform/video/TestClip.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/onboarding/OnBoardingFrameItem.h"
#include "ui/onboarding/OnBoardingPanel.h"
#include "ui/onboarding/OnboardingScene.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Scenes::Intro::Ui::Testing {

class OnboardingFixture : public ::testing::Test {
protected:
    static constexpr double FRAME = 1.0 / 60.0;
    // Ends in a slash because the helpers append the path below the panel directly.
    static constexpr const char* PANEL = "OnboardingCanvas/OnBoardingPanel/";

    // Clips of pages not in `written` are missing from the data folder; with `shippedClips` the
    // pages get copies of the packaged clips instead of test clips.
    void Start(std::set<int> written = {0, 1, 2}, std::function<void(Platform::SceneObject&)> beforeStart = {},
               bool shippedClips = false) {
        Platform::Log::SetConsoleEnabled(false);
        // Keeps a value set in the surrounding shell from reaching the code under test.
        unsetenv("KELVO_DATA_DIR");
        namespace fs = std::filesystem;
        const fs::path& folder = _folder.emplace("kelvo-onboarding").Path();
        fs::create_directories(folder / "Videos");
        // Page numbers index ONBOARDING_CLIPS unchecked, so they must stay within it. A test clip
        // of 20 frames at 10 per second lasts 2 s.
        for (int page : written) {
            const std::string_view clip = ONBOARDING_CLIPS[static_cast<std::size_t>(page)];
            if (shippedClips)
                fs::copy_file(fs::path(KELVO_SOURCE_DIR) / "data" / clip, folder / clip);
            else
                Platform::Testing::WriteClip(folder / clip,
                                             {.Width = 48, .Height = 64, .Frames = 20, .FramesPerSecond = 10});
        }
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{folder, folder / "prefs.json"});
        Platform::Screen::SetSize(1080, 1920);
        // The onboarding scene as the application builds it: the canvas with its panel, over the
        // application's windows.
        UI::RegisterAppWindowResources();
        UI::RegisterModalWindowResource();
        // The builder runs later, when the scene loads, so it keeps its own copy of beforeStart.
        // The hook sees the canvas built but before the scene's first ticks in the test.
        _host->RegisterScene(AppServices::ScenesManager::GetSceneName(AppServices::SceneType::Onboarding),
                             [beforeStart](Platform::Scene&) {
                                 Platform::SceneObject& canvas = BuildOnboardingCanvas();
                                 if (beforeStart) beforeStart(canvas);
                             });
        OnBoardingPanel::SetOpenSignIn([this] { ++_signInOpened; });
        // The load is not awaited; the ticks below carry it forward, for at most 10 frames.
        Platform::Forget(AppServices::ScenesManager::LoadOnboardingScene(), "test load");
        for (int i = 0; i < 10 && !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding); ++i) Tick();
        // Throwing ends the test itself, whereas an ASSERT would only return from Start().
        if (!AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding))
            throw std::runtime_error("the onboarding scene did not load");
    }

    // The host goes first, while the clip folder, the log sink and the counter its callback writes
    // to still exist.
    ~OnboardingFixture() override { _host.reset(); }

    void Tick(int frames = 1) { UI::Testing::StepFrames(*_host, FRAME, frames); }
    void Wait(double seconds) { UI::Testing::StepSeconds(*_host, FRAME, seconds); }

    // Looked up afresh on each call, so no pointer is kept past the scene's unloading.
    static OnBoardingPanel& Panel() {
        auto* panel = Platform::UiDriver::Require("OnboardingCanvas/OnBoardingPanel").GetComponent<OnBoardingPanel>();
        if (!panel) throw std::runtime_error("no onboarding panel");
        return *panel;
    }
    static Platform::VideoPlayer& Player(int page) { return *Panel().FrameItem(page)->Player(); }
    static bool LoadingShown() { return UI::UiManager::LoadingWindow().Root()->ActiveSelf(); }
    static bool Visible(const std::string& below) { return UI::Testing::IsShown(PANEL + below); }
    static std::string TextOf(const std::string& below) {
        return Platform::UiDriver::Require(PANEL + below).GetComponent<Platform::Text>()->Content;
    }
    static void Click(const std::string& below) { Platform::UiDriver::Click(PANEL + below); }

    int _signInOpened = 0;
    // Exists before Start() runs, so it can also catch messages logged while the scene loads.
    Platform::CapturingLogSink _log;

private:
    std::optional<UI::Testing::TemporaryFolder> _folder;  // made by Start()
    std::unique_ptr<Platform::Host> _host;
};

}  // namespace Kelvo3D::Scenes::Intro::Ui::Testing
