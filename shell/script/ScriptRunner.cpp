#include "shell/script/ScriptRunner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "platform/desktop/NativeFileDialog.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "shell/Application.h"
#include "shell/DesignerScene.h"
#include "shell/MainControllers.h"
#include "shell/scenes/SceneInitializers.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "shell/script/StandardScriptCommands.h"

namespace Kelvo3D::Shell {
namespace {

constexpr const char* OWN_PREFERENCES_PREFIX = "kelvo-script-prefs";
constexpr const char* DATA_HOME_VARIABLE = "KELVO_DATA_HOME";

// Points the user's data folder at `folder` for as long as it lives, then back.
class DataHomeOverride {
public:
    explicit DataHomeOverride(const std::filesystem::path& folder) {
        if (const char* previous = std::getenv(DATA_HOME_VARIABLE)) _previous = previous;
        ::setenv(DATA_HOME_VARIABLE, folder.c_str(), 1);
    }
    ~DataHomeOverride() {
        if (_previous) ::setenv(DATA_HOME_VARIABLE, _previous->c_str(), 1);
        else ::unsetenv(DATA_HOME_VARIABLE);
    }
    DataHomeOverride(const DataHomeOverride&) = delete;
    DataHomeOverride& operator=(const DataHomeOverride&) = delete;

private:
    std::optional<std::string> _previous;
};

// Empty when files can be made in `folder` (made when missing), else why not. Tried with a real
// file: permission bits say nothing of read-only mounts, and nothing at all to root.
std::string OutputFolderFault(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
    if (!std::filesystem::is_directory(folder, error)) return "it is not a folder";
    const std::filesystem::path probe = folder / (".kelvo-write-check-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    std::filesystem::remove(probe, error);
    return {};
}

}  // namespace

ScriptRunner::ScriptRunner(Platform::Host& host, ScriptRunOptions options)
    : _commands(options.Commands ? *options.Commands : StandardScriptCommands()),
      _context(std::make_unique<ScriptContext>(host, std::move(options))) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::StartApplication() {
    // Scripts play a returning user unless they say fresh-install: the tutorial prompt would
    // otherwise cover the Designer at every opening.
    AppServices::PrefStorage::SetPrefValue(AppServices::PrefStorage::PrefKeys::TutorialOpened, 1);
    AppServices::PrefStorage::SetShowDefaultTutorial(true);
    // Scripts say when the device decides between onboarding and the dashboard (`home`), so
    // nothing comes up over the Designer they open.
    MainControllers::SetSignInDecisionAtStart(false);
    try {
        _context->Host().LoadSceneNow(AppServices::ScenesManager::GetSceneName(AppServices::SceneType::Main), Platform::LoadSceneMode::Single);
        auto* init = _context->Host().FindObjectOfType<Shell::MainInit>();
        if (!init) throw std::runtime_error("the main scene has no initialiser");
        Platform::Ref<Shell::MainInit> handle(init);
        _context->RunUntilAnswered(
            [&] {
                return !handle || (handle->State() != Shell::MainInit::StartupState::NotStarted &&
                                   handle->State() != Shell::MainInit::StartupState::Running);
            },
            "the start-up");
        if (!handle || handle->State() != Shell::MainInit::StartupState::Completed)
            throw std::runtime_error("the start-up failed");
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        throw ScriptError(0, e.what());
    }
}

void ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
    for (const auto& command : commands) Execute(command);
}

void ScriptRunner::Execute(const ScriptCommand& command) {
    if (_context->Options().OnCommand) _context->Options().OnCommand(command);
    _context->SetCommand(&command);
    try {
        const ScriptCommandEntry* entry = _commands.Find(command.Name);
        if (!entry) _context->Fail("has no runner");  // parsed against another table
        entry->Handler(*_context, command);
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        throw ScriptError(command.Line, command.Name + ": " + e.what());
    }
}

void ScriptRunner::StepFrames(int frames) { _context->Step(frames); }

const std::vector<std::filesystem::path>& ScriptRunner::Written() const { return _context->Written(); }

int ScriptRunner::FramesRun() const { return _context->Frames(); }

HeadlessResult RunHeadlessScript(const HeadlessRun& run) {
    HeadlessResult result;
    std::vector<ScriptCommand> commands;
    try {
        commands = ScriptParser::ParseFile(run.Script);
    } catch (const ScriptError& e) {
        result.ExitCode = 1;
        result.Error = e.what();
        return result;
    }
    result.Commands = static_cast<int>(commands.size());

    // Refused before anything runs: a long script would otherwise fail at its first output.
    const std::filesystem::path outFolder =
        run.OutFolder.empty() ? std::filesystem::current_path() : std::filesystem::absolute(run.OutFolder);
    if (const std::string fault = OutputFolderFault(outFolder); !fault.empty()) {
        result.ExitCode = 1;
        result.Error = "script: cannot write the outputs to '" + outFolder.string() + "': " + fault;
        return result;
    }

    // The environment is process-wide; every run starts in the default room.
    SetDesignerEnvironment("room");
    // A run is reproducible only from a known store: unless told otherwise it gets one of its
    // own, removed afterwards, never the user's.
    Platform::HostOptions hostOptions = run.Host;
    // Runs that were killed could not remove theirs; live runs keep their folders locked.
    Platform::OwnedTemporaryFolder::RemoveStale(OWN_PREFERENCES_PREFIX);
    std::optional<Platform::OwnedTemporaryFolder> ownPreferences;
    if (hostOptions.PreferencesPath.empty()) {
        try {
            ownPreferences.emplace(OWN_PREFERENCES_PREFIX);
        } catch (const std::exception& e) {
            result.ExitCode = 1;
            result.Error = std::string("script: ") + e.what();
            return result;
        }
        hostOptions.PreferencesPath = ownPreferences->Path() / "preferences.json";
    }
    // The rest of the run's data (the embedded cloud, its session, exports) goes beside its
    // preferences: a script signs up and saves scenes, and a session left by another run would
    // make a first start a returning user's.
    std::optional<DataHomeOverride> dataHome;
    dataHome.emplace(hostOptions.PreferencesPath.parent_path());
    {
        Platform::Host host(hostOptions);
        host.GetScreen().Width = run.Width;
        host.GetScreen().Height = run.Height;
        // No window for a desktop dialog to sit over: taps on the avatar get the picture list,
        // unless the run's settings force a chooser program.
        Platform::NativeFileDialog::SetAutomaticAllowed(false);
        InstallApplication(host);
        {
            ScriptRunOptions options;
            options.ScriptFolder = std::filesystem::absolute(run.Script).parent_path();
            options.OutFolder = outFolder;
            options.OnCommand = run.OnCommand;
            ScriptRunner runner(host, options);
            try {
                runner.StartApplication();
                runner.Run(commands);
            } catch (const std::exception& e) {
                result.ExitCode = 1;
                result.Error = e.what();
            }
            result.Written = runner.Written();
            result.Frames = runner.FramesRun();
        }
        host.Quit();
    }
    dataHome.reset();
    ownPreferences.reset();
    SetDesignerEnvironment("room");
    return result;
}

}  // namespace Kelvo3D::Shell
