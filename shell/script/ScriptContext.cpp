#include "shell/script/ScriptContext.h"

#include <fstream>
#include <mutex>
#include <stdexcept>

#include "appservices/CapturingAnalyticsSink.h"
#include "appservices/KelvoAnalytics.h"
#include "designer/FiguresManager.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/io/AtomicFile.h"
#include "platform/render/Renderer.h"

namespace Kelvo3D::Shell {
namespace {

class LineLog final : public Platform::LogSink {
public:
    void Write(Platform::LogLevel level, std::string_view message) override {
        std::lock_guard lock(_mutex);
        _lines.push_back(std::string(Platform::ToString(level)) + ": " + std::string(message));
    }
    std::vector<std::string> Take(bool clear) {
        std::lock_guard lock(_mutex);
        std::vector<std::string> lines = _lines;
        if (clear) _lines.clear();
        return lines;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace

// What the run hears from the application while it runs.
struct ScriptContext::Records {
    LineLog Log;
    // Every analytics event of the run, in order.
    std::shared_ptr<AppServices::CapturingAnalyticsSink> Analytics = std::make_shared<AppServices::CapturingAnalyticsSink>();
};

ScriptContext::ScriptContext(Platform::Host& host, ScriptRunOptions options)
    : _host(host), _options(std::move(options)), _records(std::make_unique<Records>()) {
    Platform::Log::AddSink(&_records->Log);
    AppServices::KelvoAnalytics::AddSink(_records->Analytics);
}

ScriptContext::~ScriptContext() {
    _renderer.reset();
    Platform::Log::RemoveSink(&_records->Log);
}

void ScriptContext::Fail(const std::string& why) const {
    throw ScriptError(_command->Line, _command->Name + ": " + why);
}

void ScriptContext::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _host.Tick(ScriptRunner::FRAME_SECONDS);
        ++_frames;
    }
}

Platform::Vector2 ScriptContext::Pixels(double x, double y) {
    return {static_cast<float>(x * Platform::Screen::Width()),
            static_cast<float>((1.0 - y) * Platform::Screen::Height())};
}

float ScriptContext::Width() {
    return static_cast<float>(Platform::Screen::Width());
}

Designer::FiguresManager& ScriptContext::RequireDesigner() {
    // Looked up, never made: the manager's own instance accessor would create one outside the designer.
    auto* manager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>();
    if (!manager || !manager->FiguresStorage() || !manager->FigureCreator())
        Fail("no scene is open in the designer (use new-scene or open-document first)");
    return *manager;
}

std::filesystem::path ScriptContext::InputPath(const std::string& text) const {
    const std::filesystem::path path(text);
    if (path.is_absolute()) return path;
    // A script reads back what it wrote itself (a saved document opened again) from where it
    // wrote it; other inputs travel with the script. An output of an earlier run is found last.
    const std::filesystem::path outFolder = _options.OutFolder.empty() ? std::filesystem::current_path() : _options.OutFolder;
    const std::filesystem::path asOutput = (outFolder / path).lexically_normal();
    for (const auto& written : _written)
        if (written.lexically_normal() == asOutput) return asOutput;
    const std::filesystem::path besideScript =
        (_options.ScriptFolder.empty() ? std::filesystem::current_path() : _options.ScriptFolder) / path;
    if (!std::filesystem::exists(besideScript) && std::filesystem::exists(asOutput)) return asOutput;
    return besideScript;
}

std::filesystem::path ScriptContext::OutputPath(const std::string& text) const {
    // Whoever runs a script chooses where it may write; a script from someone else must not reach
    // past that folder. Judged on the text alone: links already in the folder are its owner's.
    const std::filesystem::path path = std::filesystem::path(text).lexically_normal();
    const bool leaves = path.is_absolute() || path.has_root_name() || path.has_root_directory() ||
                        (!path.empty() && *path.begin() == "..");
    if (leaves) Fail("'" + text + "' is outside the output folder (outputs are relative to --out)");
    if (path.empty() || !path.has_filename() || path == ".")
        Fail("'" + text + "' names the output folder itself, not a file in it");
    return (_options.OutFolder.empty() ? std::filesystem::current_path() : _options.OutFolder) / path;
}

void ScriptContext::WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    // A run killed while writing this output left its temporary beside it.
    Platform::AtomicFile::RemoveStaleTemporaries(path);
    if (const std::string fault = Platform::AtomicFile::Replace(path, bytes); !fault.empty())
        throw std::runtime_error(fault);
}

Platform::Renderer* ScriptContext::OffscreenRenderer() {
    if (!_renderer && !_rendererFailed) {
        _renderer =
            Platform::Renderer::CreateOffscreen(Platform::Screen::Width(), Platform::Screen::Height());
        _rendererFailed = !_renderer;
    }
    return _renderer.get();
}

std::vector<std::string> ScriptContext::TakeLog(bool clear) {
    return _records->Log.Take(clear);
}

ScriptState::ScriptValues ScriptContext::Values() const {
    std::string events;
    for (const std::string& event : _records->Analytics->Events())
        events += (events.empty() ? "" : ",") + event;
    return {{"dialogAnswer", _dialogAnswer}, {"analytics", events}};
}

void ScriptContext::SetScene(std::string id, std::string name) {
    _sceneId = std::move(id);
    _sceneName = std::move(name);
}

}  // namespace Kelvo3D::Shell
