// kelvo3d: the Designer application. With a display (or --window) it opens the desktop window;
// with --headless --script it runs a script of touches, UI presses, scene commands and checks on
// a stepped clock; with neither it runs the main scene's start-up headless on real time, prints
// what happened and exits.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "apps/designer/DesktopApp.h"
#include "apps/designer/DesktopOptions.h"
#include "appservices/RichDevice.h"
#include "appservices/ScenesManager.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/UiDriver.h"
#include "shell/Application.h"
#include "shell/scenes/SceneInitializers.h"
#include "shell/script/ScriptParser.h"
#include "shell/script/ScriptRunner.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace {

using namespace Kelvo3D;

// Sinks are registered by address and live on the stack here, so each one has to be removed from
// the log before its function returns. Each return in main after AddSink does that first.
class StdoutSink final : public Platform::LogSink {
public:
    void Write(Platform::LogLevel level, std::string_view message) override {
        // The message is a view that need not end in a zero byte, so its length goes along with
        // it. The level is copied into a string to get a terminated one.
        std::printf("%-7s %.*s\n", std::string(Platform::ToString(level)).c_str(), static_cast<int>(message.size()),
                    message.data());
        // Keeps the log in step with stderr and visible at once when stdout is a pipe, where it
        // would otherwise be buffered in blocks.
        std::fflush(stdout);
    }
};

// The exit statuses promised here are made elsewhere: 2 by Usage, the others by the results of the
// runs.
constexpr const char* USAGE =
    "usage: kelvo3d [--window] [desktop options]\n"
    "       kelvo3d --timeout SECONDS   (no display: start-up report)\n"
    "       kelvo3d --viewer [desktop options]   (watch a Team; no display: reports the viewer menu)\n"
    "       kelvo3d --headless --script FILE [--size WxH] [--out DIR] [--verbose]\n"
    "  Without a script: runs the start-up of the main scene headless on real time and reports it.\n"
    "  With a script: starts the application on a stepped clock of 1/60 s a frame and runs FILE,\n"
    "  one command a line ('#' comments). Positions are fractions of the screen from its top-left.\n"
    "  Outputs go below DIR (default: the current folder); inputs are what the run wrote below DIR,\n"
    "  else files next to FILE, else files in DIR.\n"
    "  Exit status: 0 passed, 1 a line failed (\"script line N: ...\" on stderr), 2 usage.\n"
    "  --size WxH   the screen in pixels (default 1080x1920)\n"
    "  --verbose    prints each command and the log\n"
    "  --data-dir DIR  keeps this run's data (preferences, cloud session, embedded cloud and\n"
    "               exports) in DIR, made when missing; scripts otherwise get a fresh folder\n"
    "               of their own, the window the user's data folder\n";

// "WxH" with both sides in a range a renderer can take.
bool ParseSize(std::string_view text, int& width, int& height) {
    // Splits at the first 'x': "1080x1920" gives 1080 and 1920. In "20x30x40" the second part is
    // "30x40", which does not parse to its end and fails.
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto number = [](std::string_view part, int& out) {
        // The number is written before its range is checked, so "8x600" returns false with width
        // already set to 8. The outputs count only when the result is true.
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
        return !part.empty() && ec == std::errc() && ptr == part.data() + part.size() && out >= 16 && out <= 8192;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// Joins three texts kept in different places, so a new desktop flag or script command shows up
// here once its own help text has it.
void PrintUsage(std::FILE* out) {
    std::fputs(USAGE, out);
    std::fputs("Desktop options:\n", out);
    std::fputs(Desktop::DESKTOP_FLAGS_USAGE, out);
    std::fputs("Script commands:\n", out);
    std::fputs(Shell::ScriptParser::Help().c_str(), out);
}

// Returns the status so that main can print the problem and leave in one statement.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "kelvo3d: %s\n(kelvo3d --help lists the options and the script commands)\n", problem.c_str());
    return 2;
}

// Runs one script to its end and turns the result into the exit status. Without verbose no sink is
// added, and since main has turned the console log off, only the summary or the error is printed.
int RunScript(const Shell::HeadlessRun& run, bool verbose) {
    StdoutSink sink;
    if (verbose) Platform::Log::AddSink(&sink);
    // The caller's run is const, so the progress callback goes into a copy.
    Shell::HeadlessRun options = run;
    if (verbose)
        options.OnCommand = [](const Shell::ScriptCommand& command) {
            std::string line = "script line " + std::to_string(command.Line) + ": " + command.Name;
            for (const auto& arg : command.Args) line += " " + arg.Text;
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
    // The whole run happens inside this call; OnCommand is how its progress gets out in the
    // meantime.
    const Shell::HeadlessResult result = Shell::RunHeadlessScript(options);
    if (verbose) Platform::Log::RemoveSink(&sink);
    // Comes before the status check, so a failed run also names the files it managed to write.
    for (const auto& path : result.Written) std::printf("kelvo3d: wrote %s\n", path.string().c_str());
    if (result.ExitCode != 0) {
        std::fprintf(stderr, "%s\n", result.Error.c_str());
        return result.ExitCode;
    }
    std::printf("kelvo3d: script passed: %d commands, %d frames\n", result.Commands, result.Frames);
    return 0;
}

// Without a window the viewer's menu can only be shown to be there: its scene loads on its own,
// without the main scene's start-up, and offers the Team name field and the button.
int ReportViewerMenu() {
    Platform::Host host;
    Shell::InstallApplication(host);
    const std::string scene = AppServices::ScenesManager::GetSceneName(AppServices::SceneType::ViewerMenu);
    host.LoadSceneNow(scene, Platform::LoadSceneMode::Single);
    // Ten steps of 1/60 s give the scene about 0.17 s of its own time to build its widgets.
    // Nothing sleeps, so the real time taken is shorter or longer with the machine.
    for (int frame = 0; frame < 10; ++frame) host.Tick(1.0 / 60.0);
    const auto shown = [](const char* path) {
        // A widget counts only when it is found and its parents are active too.
        const Platform::SceneObject* widget = Platform::FindWidget(path);
        return widget && widget->ActiveInHierarchy();
    };
    // These paths have to match the widget names in the scene; renaming one there makes this
    // report "missing" and return 1.
    const bool ready = shown("ViewerMenu/Card/InputField") && shown("ViewerMenu/Card/Button");
    std::printf("kelvo3d: viewer menu scene '%s' loaded, Team name field and button %s\n", scene.c_str(),
                ready ? "shown" : "missing");
    host.Quit();
    return ready ? 0 : 1;
}

}  // namespace

// Reads all arguments first, then picks one mode in this order: script, window, viewer report,
// start-up report. The order matters, as each branch returns and the later ones rely on the
// earlier conditions being false.
int main(int argc, char** argv) {
    double timeoutSeconds = 30.0;
    bool headless = false;
    bool verbose = false;
    Shell::HeadlessRun run;
    Desktop::DesktopOptions desktop;
    std::filesystem::path dataDir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A flag of this loop that comes last without its value matches no branch below and ends
        // as an unknown argument.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        // ConsumeDesktopFlag knows --size too and would take it for the window alone. Skipping it
        // here lets the branch below set the script's screen and the window together.
        if (arg != "--size") {
            std::string error;
            // The index goes in by reference, so a desktop flag's value is already passed over
            // when the loop continues.
            if (Desktop::ConsumeDesktopFlag(std::span<char* const>(argv, static_cast<std::size_t>(argc)), i, desktop,
                                            error)) {
                // True covers a bad value as well, so the error has to be looked at before going
                // on.
                if (!error.empty()) return Usage(error);
                continue;
            }
        }
        if (arg == "--timeout" && hasValue) {
            timeoutSeconds = std::atof(argv[++i]);
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--script" && hasValue) {
            run.Script = argv[++i];
        } else if (arg == "--out" && hasValue) {
            run.OutFolder = argv[++i];
        } else if (arg == "--data-dir" && hasValue) {
            dataDir = argv[++i];
        } else if (arg == "--size" && hasValue) {
            // On failure argv[i] in the message is the value, because the index has just moved
            // onto it.
            if (!ParseSize(argv[++i], run.Width, run.Height))
                return Usage(std::string("--size takes WxH, each from 16 to 8192 pixels, got '") + argv[i] + "'");
            desktop.Width = run.Width;
            desktop.Height = run.Height;
        } else {
            return Usage(std::string("unknown argument '") + argv[i] + "'");
        }
    }

    // Has to happen before a host is created or the window opens, so that they find the folder
    // already set.
    if (!dataDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(dataDir, error);
        // The error code catches a folder that cannot be made; the second test catches a path that
        // exists but is something else.
        if (error || !std::filesystem::is_directory(dataDir))
            return Usage("--data-dir " + dataDir.string() + " cannot be used: " +
                         (error ? error.message() : std::string("it is not a folder")));
        // A relative path would change its meaning if the current folder changed during the run.
        dataDir = std::filesystem::absolute(dataDir);
        // Every store of the application finds its folder through this variable.
        ::setenv("KELVO_DATA_HOME", dataDir.c_str(), 1);
        // Goes into the script run's host settings; the window and the two reports do not get
        // `run` and depend on the variable alone.
        run.Host.PreferencesPath = dataDir / "preferences.json";
    }

    Platform::Log::SetConsoleEnabled(false);
    // Either word leads here, so that --script without --headless and --headless without --script
    // each get their own message instead of starting another mode.
    if (headless || !run.Script.empty()) {
        // The window comes later; a script without --headless is kept free for driving it.
        if (!headless) return Usage("--script runs with --headless only");
        if (run.Script.empty()) return Usage("--headless needs --script FILE");
        return RunScript(run, verbose);
    }
    StdoutSink sink;
    Platform::Log::AddSink(&sink);
    // A set SDL_VIDEODRIVER lets the run through, since the user has then named a video driver
    // that may need no display.
    if (desktop.ForceWindow && !Desktop::HasDisplay() && !std::getenv("SDL_VIDEODRIVER")) {
        // SDL would fall back to a window nobody can see and the run would look like it worked.
        Platform::Log::RemoveSink(&sink);
        std::fprintf(stderr,
                     "kelvo3d: --window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set\n"
                     "(run it under X or Wayland, or use --headless --script FILE without one)\n");
        return 1;
    }
    // A display is enough to open the window, even without --window. The viewer option travels
    // inside `desktop`, so the check further down is reached only when no window opens.
    if (desktop.ForceWindow || Desktop::HasDisplay()) {
        const int code = Desktop::RunDesktop(desktop);
        Platform::Log::RemoveSink(&sink);
        return code;
    }

    if (desktop.Viewer) {
        const int code = ReportViewerMenu();
        Platform::Log::RemoveSink(&sink);
        return code;
    }

    int exitCode = 0;
    {
        // The inner block destroys the host before the sink is removed below, so anything logged
        // while it is torn down is still printed.
        Platform::Host host;
        Shell::InstallApplication(host);
        // The host opens on the first scene of the build.
        host.LoadSceneNow(AppServices::ScenesManager::GetSceneName(AppServices::SceneType::Main), Platform::LoadSceneMode::Single);
        std::printf("kelvo3d: main scene '%s' loaded, loading window %s, orientation %s\n",
                    AppServices::ScenesManager::GetSceneName(AppServices::SceneType::Main).c_str(),
                    UI::UiManager::LoadingWindow().RootEnabled() ? "shown" : "hidden",
                    std::string(Platform::ToString(Platform::Screen::Orientation())).c_str());

        // May be null. The loop then ends after one tick, and the run reports that start-up did
        // not complete.
        auto* init = host.FindObjectOfType<Shell::MainInit>();
        // About 1/60 s, in whole microseconds.
        const auto frame = std::chrono::microseconds(16667);
        auto last = std::chrono::steady_clock::now();
        const auto deadline = last + std::chrono::duration<double>(timeoutSeconds);
        // The test comes last, so at least one tick runs even with a timeout of 0.
        do {
            // Waits until one frame after the previous tick. When a tick took longer than that,
            // the time has already passed and the next one starts at once.
            std::this_thread::sleep_until(last + frame);
            const auto now = std::chrono::steady_clock::now();
            // Passes the time that really went by: waking up 20 ms after the last tick advances
            // the host by 0.020 s, not by the nominal frame.
            host.Tick(std::chrono::duration<double>(now - last).count());
            // The loop condition compares `last` with the deadline, so it has to be updated before
            // that test.
            last = now;
        } while (init && (init->State() == Shell::MainInit::StartupState::NotStarted ||
                          init->State() == Shell::MainInit::StartupState::Running) &&
                 last < deadline);

        // False for a missing initialiser, a start-up that ended in another state and one still
        // running at the deadline; the exit status is 1 for all three.
        const bool completed = init && init->State() == Shell::MainInit::StartupState::Completed;
        const std::string& id = AppServices::RichDevice::UniqueId();
        // Prints just the first eight characters of the identifier, enough to tell two devices
        // apart without putting the whole of it in a log.
        std::printf("kelvo3d: start-up %s after %llu frames (%.2f s); device identifier %s\n",
                    completed ? "completed" : "did not complete", static_cast<unsigned long long>(host.FrameCount()),
                    host.RealtimeSinceStartup(), id.empty() ? "(none)" : (id.substr(0, 8) + "...").c_str());
        exitCode = completed ? 0 : 1;
        host.Quit();
    }
    Platform::Log::RemoveSink(&sink);
    return exitCode;
}
