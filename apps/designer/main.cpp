// kelvo3d: the Designer application. Until the window exists it runs the main scene's
// start-up headless, on real time, prints what happened and exits.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "app/AppWindows.h"
#include "app/RichDevice.h"
#include "app/SceneInitializers.h"
#include "app/ScenesManager.h"
#include "app/UiManager.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "shell/KelvoStartupServices.h"

namespace {

using namespace Kelvo3D;

constexpr const char* USAGE =
    "usage: kelvo3d [--timeout SECONDS]\n"
    "  Runs the start-up of the main scene headless on real time and reports it.\n";

class StdoutSink final : public Platform::LogSink {
public:
    void Write(Platform::LogLevel level, std::string_view message) override {
        std::printf("%-7s %.*s\n", std::string(Platform::ToString(level)).c_str(), static_cast<int>(message.size()),
                    message.data());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    double timeoutSeconds = 30.0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (arg == "--timeout" && i + 1 < argc) {
            timeoutSeconds = std::atof(argv[++i]);
            continue;
        }
        std::fprintf(stderr, "kelvo3d: unknown argument '%s'\n%s", argv[i], USAGE);
        return 2;
    }

    Platform::Log::SetConsoleEnabled(false);
    StdoutSink sink;
    Platform::Log::AddSink(&sink);

    int exitCode = 0;
    {
        Platform::Host host;
        Shell::InstallApplication(host);
        // The host opens on the first scene of the build.
        host.LoadSceneNow(App::ScenesManager::GetSceneName(App::SceneType::Main), Platform::LoadSceneMode::Single);
        std::printf("kelvo3d: main scene '%s' loaded, loading window %s, orientation %s\n",
                    App::ScenesManager::GetSceneName(App::SceneType::Main).c_str(),
                    App::UiManager::LoadingWindow().RootEnabled() ? "shown" : "hidden",
                    std::string(Platform::ToString(Platform::Screen::Orientation())).c_str());

        auto* init = host.FindObjectOfType<App::MainInit>();
        const auto frame = std::chrono::microseconds(16667);
        auto last = std::chrono::steady_clock::now();
        const auto deadline = last + std::chrono::duration<double>(timeoutSeconds);
        do {
            std::this_thread::sleep_until(last + frame);
            const auto now = std::chrono::steady_clock::now();
            host.Tick(std::chrono::duration<double>(now - last).count());
            last = now;
        } while (init && (init->State() == App::MainInit::StartupState::NotStarted ||
                          init->State() == App::MainInit::StartupState::Running) &&
                 last < deadline);

        const bool completed = init && init->State() == App::MainInit::StartupState::Completed;
        const std::string& id = App::RichDevice::UniqueId();
        std::printf("kelvo3d: start-up %s after %llu frames (%.2f s); device identifier %s\n",
                    completed ? "completed" : "did not complete", static_cast<unsigned long long>(host.FrameCount()),
                    host.RealtimeSinceStartup(), id.empty() ? "(none)" : (id.substr(0, 8) + "...").c_str());
        exitCode = completed ? 0 : 1;
        host.Quit();
    }
    Platform::Log::RemoveSink(&sink);
    return exitCode;
}
