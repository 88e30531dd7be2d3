#pragma once
// Runs script commands against a host on a stepped clock of exactly 1/60 s a frame, so a run
// gives the same frames, touches and results every time. Each line goes to the handler its
// command table names (the product's, StandardScriptCommands, unless told otherwise): gestures
// become touch sequences of the host's touch input over frames (a tap is down, 2 frames, up); UI
// commands press widgets by path; scene commands go through the application's scene flow;
// outputs are written atomically.
//
// A command that cannot be carried out — a finger that is already down, a widget path that
// matches nothing, a missing input file, an `expect` that does not hold, any exception inside
// the command — stops the run with a ScriptError naming the line.
//
// RunHeadlessScript is the whole `kelvo3d --headless --script` run: a host with the application
// installed, the main scene's start-up, then the script. Unless given a preferences file, a run
// keeps its own store in an OwnedTemporaryFolder, and first removes those of runs that were killed.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "shell/script/ScriptParser.h"

namespace Kelvo3D::Shell {

struct ScriptRunOptions {
    std::filesystem::path ScriptFolder;  // inputs (open-document) are relative to it; empty: current folder
    // Outputs are relative to it and may not leave it (made when missing); empty: current folder.
    std::filesystem::path OutFolder;
    // Called before each command (the command line's --verbose).
    std::function<void(const ScriptCommand&)> OnCommand;
    // The commands it runs, which must outlive the runner; null: the product's.
    const ScriptCommandTable* Commands = nullptr;
};

class ScriptContext;

class ScriptRunner {
public:
    static constexpr double FRAME_SECONDS = 1.0 / 60.0;
    // How long a scene load or the start-up may take before the line fails.
    static constexpr int LOAD_FRAME_LIMIT = 1200;

    explicit ScriptRunner(Platform::Host& host, ScriptRunOptions options = {});
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Loads the main scene and runs frames until its start-up has completed. Throws ScriptError
    // (line 0) when it fails or takes longer than LOAD_FRAME_LIMIT frames.
    void StartApplication();
    void Run(const std::vector<ScriptCommand>& commands);
    void Execute(const ScriptCommand& command);
    void StepFrames(int frames);

    // Files written so far, in order.
    const std::vector<std::filesystem::path>& Written() const;
    int FramesRun() const;

private:
    const ScriptCommandTable& _commands;
    std::unique_ptr<ScriptContext> _context;
};

struct HeadlessRun {
    std::filesystem::path Script;
    std::filesystem::path OutFolder;  // empty: current folder
    int Width = 1080;
    int Height = 1920;
    Platform::HostOptions Host;
    std::function<void(const ScriptCommand&)> OnCommand;
};

struct HeadlessResult {
    int ExitCode = 0;   // 0 passed, 1 a line (or the script file, or the start-up) failed
    std::string Error;  // "script line N: ..." or "script: ..."
    std::vector<std::filesystem::path> Written;
    int Commands = 0;
    int Frames = 0;
};

HeadlessResult RunHeadlessScript(const HeadlessRun& run);

}  // namespace Kelvo3D::Shell
