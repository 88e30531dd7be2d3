#pragma once
// A Designer window holding only the tutorial's part (and the dialog), in a host with its own
// preference file, on a 1080 × 1920 screen so canvas units read as pixels.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/ModalWindow.h"
#include "app/UiManager.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/tutorial/TutorialPart.h"

namespace Kelvo3D::UI::Testing {

class TutorialFixture : public ::testing::Test {
protected:
    static constexpr double FRAME = 1.0 / 60.0;

    TutorialFixture() {
        Platform::Log::SetConsoleEnabled(false);
        namespace fs = std::filesystem;
        std::string pattern = (fs::path(::testing::TempDir()) / "kelvo-tutorial-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _folder = pattern;
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{_folder, _folder / "prefs.json"});
        Platform::Screen::SetSize(1080, 1920);
        App::RegisterModalWindowResource();
        AddTutorialPart();
        DesignerWindow::RegisterResource();
        _window = &App::UiManager::Get<DesignerWindow>();
        Tick();
    }
    ~TutorialFixture() override {
        _host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    template <typename P>
    P& Panel() {
        return _window->Panel<P>();
    }
    Platform::Host& GetHost() { return *_host; }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) _host->Tick(FRAME);
    }
    void Wait(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += FRAME) _host->Tick(FRAME);
    }

    static std::string Path(const std::string& below) { return "MainWindow/" + below; }
    static bool Visible(const std::string& path) {
        Platform::SceneObject* object = Platform::FindWidget(path);
        return object && object->ActiveInHierarchy();
    }
    static void Click(const std::string& path) { Platform::UiDriver::Click(path); }
    static std::string TextOf(const std::string& path) {
        Platform::SceneObject* object = Platform::FindWidget(path);
        if (!object || !object->GetComponent<Platform::Text>()) throw std::runtime_error("no text at " + path);
        return object->GetComponent<Platform::Text>()->Content;
    }

    static constexpr const char* DIALOG = "ModalWindow/Root/Dialog/";

    Platform::CapturingLogSink _log;

private:
    std::filesystem::path _folder;
    std::unique_ptr<Platform::Host> _host;
    DesignerWindow* _window = nullptr;
};

}  // namespace Kelvo3D::UI::Testing
