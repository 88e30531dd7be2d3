/*
 * Waits for a list of tasks, then settles their failures together: the earliest is rethrown and
 * the others are logged unless they are cancellations.
 */
#include "platform/tasks/WhenAll.h"

#include <exception>
#include <string>

#include "platform/host/Log.h"

namespace Kelvo3D::Platform {
namespace Detail {

void RethrowFirstFailure(const std::vector<TaskPromiseBase*>& promises) {
    TaskPromiseBase* first = nullptr;
    for (TaskPromiseBase* promise : promises) {
        if (!TaskAccess::Error(*promise)) continue;
        TaskAccess::MarkObserved(*promise);
        // Completion numbers decide, not list positions: of failures numbered 7, 3 and 5, number 3
        // is rethrown and the other two are logged.
        if (!first || TaskAccess::CompletionOrder(*promise) < TaskAccess::CompletionOrder(*first))
            first = promise;
    }
    if (!first) return;
    for (TaskPromiseBase* promise : promises) {
        if (promise == first || !TaskAccess::Error(*promise) || TaskAccess::IsCanceled(*promise)) continue;
        try {
            std::rethrow_exception(TaskAccess::Error(*promise));
        } catch (const std::exception& e) {
            Log::Error(std::string("WhenAll(): a further task failed as well: ") + e.what());
        } catch (...) {
            Log::Error("WhenAll(): a further task failed as well: unknown exception");
        }
    }
    std::rethrow_exception(TaskAccess::Error(*first));
}

}  // namespace Detail

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    // These point into coroutine states owned by `tasks`, which lives in this coroutine's own
    // frame, so they stay valid across the waits.
    std::vector<Detail::TaskPromiseBase*> promises;
    promises.reserve(tasks.size());
    for (auto& task : tasks) {
        // The tasks are already running, so waiting in list order does not run them in sequence.
        co_await Detail::TaskAccess::WhenDone(task);
        promises.push_back(&Detail::TaskAccess::Promise(task));
    }
    Detail::RethrowFirstFailure(promises);
}

}  // namespace Kelvo3D::Platform
