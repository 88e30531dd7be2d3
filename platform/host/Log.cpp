/*
 * Passes each message to stderr and then to the registered sinks while holding one process-wide
 * mutex, which also guards the sink list and the console switch. A capturing sink registers itself
 * for its lifetime and keeps copies of the messages under its own mutex, taken after the log's
 * during a write.
 */
#include "platform/host/Log.h"

#include <algorithm>
#include <cstdio>

namespace Kelvo3D::Platform {
namespace {

struct LogState {
    std::mutex Mutex;
    std::vector<LogSink*> Sinks;
    bool ConsoleEnabled = true;
};

LogState& State() {
    // Built on first use, so code running during static initialisation can already log.
    static LogState state;
    return state;
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& state = State();
    std::lock_guard lock(state.Mutex);
    if (state.ConsoleEnabled) {
        // A string_view need not end in a null, so the precision bounds what is printed.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(ToString(level).size()), ToString(level).data(),
                     static_cast<int>(message.size()), message.data());
    }
    for (auto* sink : state.Sinks) sink->Write(level, message);
}

void Log::AddSink(LogSink* sink) {
    auto& state = State();
    std::lock_guard lock(state.Mutex);
    state.Sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    auto& state = State();
    std::lock_guard lock(state.Mutex);
    // Drops every occurrence, so one call undoes repeated adds; until then a sink added twice gets
    // each message twice.
    std::erase(state.Sinks, sink);
}

void Log::SetConsoleEnabled(bool enabled) {
    auto& state = State();
    std::lock_guard lock(state.Mutex);
    state.ConsoleEnabled = enabled;
}

CapturingLogSink::CapturingLogSink() { Log::AddSink(this); }
// Waits for a write in progress, then unregisters before the entries and their mutex are
// destroyed.
CapturingLogSink::~CapturingLogSink() { Log::RemoveSink(this); }

void CapturingLogSink::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(_mutex);
    _entries.push_back({level, std::string(message)});
}

std::vector<std::string> CapturingLogSink::Lines() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> lines;
    for (const auto& entry : _entries) lines.push_back(entry.Message);
    return lines;
}

std::vector<std::string> CapturingLogSink::Lines(LogLevel level) const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> lines;
    for (const auto& entry : _entries)
        if (entry.Level == level) lines.push_back(entry.Message);
    return lines;
}

void CapturingLogSink::Clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

}  // namespace Kelvo3D::Platform
