#include "platform/desktop/NativeFileDialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/host/Host.h"
#include "platform/tasks/Awaitables.h"
#include "platform/util/DeploymentSettings.h"

extern char** environ;

namespace Kelvo3D::Platform {
namespace {

// How long a dialog asked to go has to close before it is killed outright.
constexpr auto TERM_GRACE = std::chrono::milliseconds(500);

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(std::string text) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// More of its error output than this is not kept: only the start tells why it failed.
constexpr std::size_t MAX_ERRORS = 4096;

// What one end of a pipe has delivered so far, read without waiting.
struct PipeText {
    int Fd = -1;
    std::size_t Limit = 0;
    std::string Text;

    void Drain() {
        if (Fd < 0) return;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(Fd, buffer, sizeof buffer);
            if (got > 0) {
                const std::size_t room = Limit - std::min(Text.size(), Limit);
                Text.append(buffer, std::min(static_cast<std::size_t>(got), room));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) Close();
            return;  // EOF, or nothing more for now
        }
    }
    void Close() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }
};

// One running chooser: its process (in a group of its own, so helpers it starts go with it) and
// the read ends of its standard output and error.
class ChildDialog {
public:
    ChildDialog(pid_t pid, int output, int errors)
        : _pid(pid), _output{output, NativeFileDialog::MAX_OUTPUT, {}}, _errors{errors, MAX_ERRORS, {}} {}
    ~ChildDialog() {
        Kill();
        _output.Close();
        _errors.Close();
    }
    ChildDialog(const ChildDialog&) = delete;
    ChildDialog& operator=(const ChildDialog&) = delete;

    // Reads what it wrote so far and reaps it when it ended; true once it has ended.
    bool Poll() {
        Drain();
        if (_ended) return true;
        int status = 0;
        const pid_t done = ::waitpid(_pid, &status, WNOHANG);
        if (done == _pid || (done < 0 && errno == ECHILD)) {
            _ended = true;
            _status = status;
            Drain();
        }
        return _ended;
    }

    // Asked to go, then killed; reaped either way, so no zombie is left.
    void Kill() {
        if (_ended) return;
        _killed = true;
        ::kill(-_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + TERM_GRACE;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t done = ::waitpid(_pid, &status, WNOHANG);
            if (done == _pid || done < 0) {
                _ended = true;
                _status = status;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(-_pid, SIGKILL);
        ::waitpid(_pid, &status, 0);
        _ended = true;
        _status = status;
    }

    bool Ended() const { return _ended; }
    bool Killed() const { return _killed; }
    int Status() const { return _status; }
    const std::string& Output() const { return _output.Text; }
    const std::string& Errors() const { return _errors.Text; }

private:
    void Drain() {
        _output.Drain();
        _errors.Drain();
    }

    pid_t _pid;
    PipeText _output;
    PipeText _errors;
    bool _ended = false;
    bool _killed = false;
    int _status = 0;
};

struct DialogState {
    bool AutomaticAllowed = true;
    std::shared_ptr<ChildDialog> Open;
};

DialogState& State() { return Host::Current().State<DialogState>(); }

// Starts `program` with `arguments`, its output and errors into pipes we read (the errors only
// to tell a failure from a cancel, never logged whole); its input is nothing. An error text
// when it could not be started.
std::string Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::shared_ptr<ChildDialog>& child) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::string("no pipe: ") + std::strerror(errno);
    int errorEnds[2];
    if (::pipe2(errorEnds, O_CLOEXEC) != 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::string("no pipe: ") + std::strerror(errno);
    }
    for (int end : {pipeEnds[0], errorEnds[0]}) ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // What the app ignores or blocks (SIGPIPE for its sockets) is not the dialog's business.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv0{program.string()};
    argv0.insert(argv0.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv0) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    ::close(errorEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        ::close(errorEnds[0]);
        return program.string() + " did not start: " + std::strerror(error);
    }
    child = std::make_shared<ChildDialog>(pid, pipeEnds[0], errorEnds[0]);
    return {};
}

std::string Describe(const ChildDialog& child) {
    const int status = child.Status();
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    return "ended";
}

FileDialogResult Interpret(const ChildDialog& child, const std::string& name) {
    FileDialogResult result;
    result.Detail = name + ": " + Describe(child);
    const int status = child.Status();
    if (child.Killed()) {
        result.Outcome = FileDialogOutcome::Cancelled;
        result.Detail = name + ": closed by the app";
        return result;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
        // Status 1 is also how a chooser ends that found no display to open (DISPLAY naming a
        // server that is gone): that is no answer from the user.
        const std::string errors = Lower(child.Errors());
        const bool noDisplay = errors.find("cannot open display") != std::string::npos ||
                               errors.find("could not connect to display") != std::string::npos;
        result.Outcome = noDisplay ? FileDialogOutcome::Failed : FileDialogOutcome::Cancelled;
        if (noDisplay) result.Detail = name + ": could not open the display";
        return result;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.Outcome = FileDialogOutcome::Failed;
        return result;
    }
    const std::string& output = child.Output();
    const std::string line = Trimmed(output.substr(0, output.find('\n')));
    if (line.empty()) {
        result.Outcome = FileDialogOutcome::Cancelled;
        return result;
    }
    const std::filesystem::path path(line);
    if (!path.is_absolute()) {
        // Not what a chooser answers; never resolved against our own working folder.
        result.Outcome = FileDialogOutcome::Failed;
        result.Detail = name + ": answered something that is not an absolute path";
        return result;
    }
    result.Outcome = FileDialogOutcome::Chosen;
    result.Path = path;
    return result;
}

}  // namespace

const char* NativeFileDialog::ProgramName(FileDialogProgram program) {
    switch (program) {
        case FileDialogProgram::Zenity: return "zenity";
        case FileDialogProgram::KDialog: return "kdialog";
        default: return "none";
    }
}

std::filesystem::path NativeFileDialog::FindOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // An empty entry would mean the working folder: never a place to run programs from.
        if (folder.empty() || folder.front() != '/') continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

FileDialogProgram NativeFileDialog::Program() {
    const std::string setting = Lower(Trimmed(DeploymentSettings::Get(SETTING, "auto")));
    if (setting == "none") return FileDialogProgram::None;
    if (setting == "zenity" || setting == "kdialog") {
        const auto forced = setting == "zenity" ? FileDialogProgram::Zenity : FileDialogProgram::KDialog;
        return FindOnPath(ProgramName(forced)).empty() ? FileDialogProgram::None : forced;
    }
    if (!State().AutomaticAllowed) return FileDialogProgram::None;
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return FileDialogProgram::None;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const bool kde = desktop && Lower(desktop).find("kde") != std::string::npos;
    const FileDialogProgram order[2] = {kde ? FileDialogProgram::KDialog : FileDialogProgram::Zenity,
                                        kde ? FileDialogProgram::Zenity : FileDialogProgram::KDialog};
    for (FileDialogProgram program : order)
        if (!FindOnPath(ProgramName(program)).empty()) return program;
    return FileDialogProgram::None;
}

std::vector<std::string> NativeFileDialog::Arguments(FileDialogProgram program, const FileDialogRequest& request) {
    std::filesystem::path folder;
    std::error_code error;
    if (!request.StartFolder.empty() && std::filesystem::is_directory(request.StartFolder, error))
        folder = std::filesystem::absolute(request.StartFolder, error).lexically_normal();
    std::string patterns;
    for (const std::string& pattern : request.Patterns) patterns += (patterns.empty() ? "" : " ") + pattern;
    const std::string filterName = request.FilterName.empty() ? std::string("Files") : request.FilterName;

    std::vector<std::string> arguments;
    if (program == FileDialogProgram::Zenity) {
        arguments.push_back("--file-selection");
        if (!request.Title.empty()) arguments.push_back("--title=" + request.Title);
        // A trailing slash opens the folder itself rather than selecting it in its parent.
        if (!folder.empty()) arguments.push_back("--filename=" + (folder / "").string());
        if (!patterns.empty()) arguments.push_back("--file-filter=" + filterName + " | " + patterns);
    } else if (program == FileDialogProgram::KDialog) {
        if (!request.Title.empty()) {
            arguments.push_back("--title");
            arguments.push_back(request.Title);
        }
        arguments.push_back("--getopenfilename");
        // Both are positional; the folder is absolute, so it never reads as an option.
        const char* home = std::getenv("HOME");
        arguments.push_back(!folder.empty() ? folder.string() : (home && *home == '/' ? std::string(home) : std::string("/")));
        if (!patterns.empty()) arguments.push_back(patterns + "|" + filterName);
    }
    return arguments;
}

bool NativeFileDialog::IsOpen() {
    const auto& open = State().Open;
    return open && !open->Ended();
}

void NativeFileDialog::CloseOpen() {
    if (auto& open = State().Open) open->Kill();
}

void NativeFileDialog::SetAutomaticAllowed(bool allowed) { State().AutomaticAllowed = allowed; }

Task<FileDialogResult> NativeFileDialog::Open(FileDialogRequest request) {
    DialogState& state = State();
    // A dialog whose opener went away is still the user's until it ends.
    if (state.Open && !state.Open->Poll()) co_return FileDialogResult{FileDialogOutcome::Busy, {}, "a dialog is open"};
    state.Open.reset();
    const FileDialogProgram program = Program();
    if (program == FileDialogProgram::None)
        co_return FileDialogResult{FileDialogOutcome::Unavailable, {}, "no file chooser program"};
    const std::string name = ProgramName(program);
    const std::filesystem::path file = FindOnPath(name);
    std::shared_ptr<ChildDialog> child;
    if (const std::string error = Spawn(file, Arguments(program, request), child); !error.empty())
        co_return FileDialogResult{FileDialogOutcome::Unavailable, {}, error};
    state.Open = child;
    // Only the host holds it: when the host goes (the window closed) the dialog is killed, and
    // this coroutine, if it is ever resumed, finds it gone.
    std::weak_ptr<ChildDialog> watched = child;
    child.reset();
    for (;;) {
        {
            const std::shared_ptr<ChildDialog> open = watched.lock();
            if (!open) co_return FileDialogResult{FileDialogOutcome::Cancelled, {}, name + ": closed with the app"};
            if (open->Poll()) {
                FileDialogResult result = Interpret(*open, name);
                if (Host* host = Host::TryCurrent(); host && host->State<DialogState>().Open == open)
                    host->State<DialogState>().Open.reset();
                co_return result;
            }
        }
        auto frame = NextFrame();
        co_await frame;
    }
}

}  // namespace Kelvo3D::Platform
