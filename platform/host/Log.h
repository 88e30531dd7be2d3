#pragma once
// The host's log: three levels, one process-wide list of sinks. Safe to call from any thread;
// sinks are called under the log's lock, so a sink must not log itself.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Platform {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    static void AddSink(LogSink* sink);
    static void RemoveSink(LogSink* sink);
    // The default sink prints to stderr; tests and headless tools turn it off.
    static void SetConsoleEnabled(bool enabled);
};

// Records every line while it lives, for assertions in tests.
class CapturingLogSink final : public LogSink {
public:
    CapturingLogSink();
    ~CapturingLogSink() override;
    CapturingLogSink(const CapturingLogSink&) = delete;
    CapturingLogSink& operator=(const CapturingLogSink&) = delete;

    void Write(LogLevel level, std::string_view message) override;

    std::vector<std::string> Lines() const;
    std::vector<std::string> Lines(LogLevel level) const;
    void Clear();

private:
    struct Entry {
        LogLevel Level;
        std::string Message;
    };
    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
};

}  // namespace Kelvo3D::Platform
