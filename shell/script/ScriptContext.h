#pragma once
// One headless run as the command handlers see it: the host on its stepped clock, the line being
// run (so a handler fails with the line's number), where inputs are read and outputs written,
// the files written so far, and what only the run knows — the open scene's id and title, the
// last dialog answer, the log and analytics since start. Handlers of every group share it;
// whatever a later group must keep from one line to the next is kept here.
//
// It is not the runner: ScriptRunner owns one, starts the application and hands it each line.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host/Host.h"
#include "platform/math/Math.h"
#include "platform/tasks/Task.h"
#include "shell/script/ScriptRunner.h"
#include "shell/script/ScriptState.h"

namespace Kelvo3D::Platform {
class Renderer;
}
namespace Kelvo3D::Designer {
class FiguresManager;
}

namespace Kelvo3D::Shell {

class ScriptContext {
public:
    ScriptContext(Platform::Host& host, ScriptRunOptions options);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    Platform::Host& Host() { return _host; }
    const ScriptRunOptions& Options() const { return _options; }

    // The line a failure is reported for; the runner sets it before each handler.
    void SetCommand(const ScriptCommand* command) { _command = command; }
    [[noreturn]] void Fail(const std::string& why) const;

    void Step(int frames);
    int Frames() const { return _frames; }

    // Steps frames until `done`; fails after ScriptRunner::LOAD_FRAME_LIMIT of them.
    template <typename Predicate>
    void RunUntil(Predicate done, const std::string& what) {
        for (int i = 0; i < ScriptRunner::LOAD_FRAME_LIMIT && !done(); ++i) Step(1);
        if (!done())
            throw std::runtime_error(what + " did not happen within " +
                                     std::to_string(ScriptRunner::LOAD_FRAME_LIMIT) + " frames");
    }
    template <typename T>
    void Await(Platform::Task<T>& task, const std::string& what) {
        RunUntil([&] { return task.IsDone(); }, what);
        task.Result();  // carries the task's failure
    }

    // RunUntil for work that waits on another thread (the cloud backend answers in its own
    // time, not in frames): past the frame limit it goes on stepping, giving that thread the
    // processor, until ANSWER_SECONDS of wall time have passed.
    static constexpr double ANSWER_SECONDS = 30.0;
    template <typename Predicate>
    void RunUntilAnswered(Predicate done, const std::string& what) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(ANSWER_SECONDS);
        for (int i = 0; !done() && (i < ScriptRunner::LOAD_FRAME_LIMIT || std::chrono::steady_clock::now() < deadline);
             ++i) {
            Step(1);
            if (i >= ScriptRunner::LOAD_FRAME_LIMIT) std::this_thread::yield();
        }
        if (!done())
            throw std::runtime_error(what + " did not happen within " + std::to_string(ANSWER_SECONDS) +
                                     " seconds");
    }
    template <typename T>
    void AwaitAnswer(Platform::Task<T>& task, const std::string& what) {
        RunUntilAnswered([&] { return task.IsDone(); }, what);
        task.Result();
    }

    // Screen pixels (origin bottom-left) of a script position (fractions from the top-left).
    static Platform::Vector2 Pixels(double x, double y);
    static float Width();

    // The open Designer's manager; fails the line when no scene is open.
    Designer::FiguresManager& RequireDesigner();

    // A relative input is what this run wrote under that name, else the file next to the
    // script, else one in the output folder.
    std::filesystem::path InputPath(const std::string& text) const;
    // Fails the line for a path that is absolute or climbs out of the output folder.
    std::filesystem::path OutputPath(const std::string& text) const;
    // Readers of an output never see half a file.
    static void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
    void Wrote(const std::filesystem::path& path) { _written.push_back(path); }
    const std::vector<std::filesystem::path>& Written() const { return _written; }

    // Made at the first screenshot and kept for the run; null where no off-screen renderer can be made.
    Platform::Renderer* OffscreenRenderer();

    // The log lines since the last time they were cleared.
    std::vector<std::string> TakeLog(bool clear);
    // What goes under "script" in the state.
    ScriptState::ScriptValues Values() const;

    const std::string& SceneId() const { return _sceneId; }
    const std::string& SceneName() const { return _sceneName; }
    void SetScene(std::string id, std::string name);
    void SetDialogAnswer(std::string answer) { _dialogAnswer = std::move(answer); }

private:
    struct Records;

    Platform::Host& _host;
    ScriptRunOptions _options;
    std::unique_ptr<Records> _records;
    std::unique_ptr<Platform::Renderer> _renderer;
    bool _rendererFailed = false;
    std::vector<std::filesystem::path> _written;
    int _frames = 0;
    std::string _sceneId;
    std::string _sceneName;
    // What the user confirmed in the last `dialog`, empty before any.
    std::string _dialogAnswer;
    const ScriptCommand* _command = nullptr;
};

}  // namespace Kelvo3D::Shell
