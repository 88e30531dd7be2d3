#pragma once
// WhenAll(): one task that finishes when all the given tasks have finished.
//
// - WhenAll(Task<A>, Task<B>, ...) yields std::tuple<A, B, ...>; a Task<void> contributes
//   std::monostate, so positions in the tuple match the arguments.
// - WhenAll(std::vector<Task<T>>) yields std::vector<T> in the vector's order;
//   WhenAll(std::vector<Task<void>>) yields nothing.
// - It always waits for every task, then rethrows the failure that happened first in time (not
//   first in the argument list). Further failures are written to the error log, cancellations
//   excepted, so that none is lost.
// - It owns the tasks it is given (pass them by value / std::move).

#include <array>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/tasks/Task.h"

namespace Kelvo3D::Platform {
namespace Detail {

template <typename T>
using WhenAllValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
WhenAllValue<T> TakeWhenAllResult(Task<T>& task) {
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(task).Result();
    }
}

// Marks every failure as seen, logs all but the earliest and rethrows that one.
void RethrowFirstFailure(const std::vector<TaskPromiseBase*>& promises);

}  // namespace Detail

template <typename... Ts>
Task<std::tuple<Detail::WhenAllValue<Ts>...>> WhenAll(Task<Ts>... tasks) {
    std::array<Detail::TaskAccess::Completion, sizeof...(Ts)> completions{
        Detail::TaskAccess::WhenDone(tasks)...};
    for (auto& completion : completions) co_await completion;
    Detail::RethrowFirstFailure({&Detail::TaskAccess::Promise(tasks)...});
    co_return std::tuple<Detail::WhenAllValue<Ts>...>(Detail::TakeWhenAllResult(tasks)...);
}

template <typename T>
requires(!std::is_void_v<T>) Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::vector<Detail::TaskPromiseBase*> promises;
    promises.reserve(tasks.size());
    for (auto& task : tasks) {
        co_await Detail::TaskAccess::WhenDone(task);
        promises.push_back(&Detail::TaskAccess::Promise(task));
    }
    Detail::RethrowFirstFailure(promises);
    std::vector<T> results;
    results.reserve(tasks.size());
    for (auto& task : tasks) results.push_back(std::move(task).Result());
    co_return results;
}

Task<void> WhenAll(std::vector<Task<void>> tasks);

}  // namespace Kelvo3D::Platform
