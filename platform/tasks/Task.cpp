/*
 * Turns a task's stored exception into an error-log line, numbers task completions and raises the
 * misuse errors of the task templates.
 */
#include "platform/tasks/Task.h"

#include <atomic>
#include <string>

#include "platform/host/Log.h"

namespace Kelvo3D::Platform::Detail {

void ReportUnobservedFailure(const std::exception_ptr& error, std::string_view name) noexcept {
    // Building the strings can throw, and an exception leaving this noexcept function would
    // terminate the process.
    try {
        std::string what;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "unknown exception";
        }
        if (name.empty()) {
            Log::Error("Unobserved task failure: " + what);
        } else {
            Log::Error("Unobserved failure of task '" + std::string(name) + "': " + what);
        }
    } catch (...) {
        // Out of memory while reporting; the frame loop must go on.
    }
}

uint64_t NextCompletionOrder() noexcept {
    // Incremented before it is returned, so numbers start at 1 and 0 stays the mark of an
    // unfinished promise.
    static std::atomic<uint64_t> next{0};
    return ++next;
}

void ThrowTaskMisuse(const char* message) {
    throw std::logic_error(message);
}

}  // namespace Kelvo3D::Platform::Detail
