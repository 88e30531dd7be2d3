#pragma once
// Task<T>: the result of an asynchronous operation written as a coroutine (co_await / co_return).
//
// - Eager: calling the coroutine runs it synchronously up to its first suspension.
// - It is resumed by whatever it awaits; with the frame waits that is the frame thread.
// - `co_await task` yields the result or rethrows the failure; an already finished task continues
//   without suspending. One coroutine at a time may await a task.
// - The Task object owns the coroutine's state. Destroying it (or Forget()) before the coroutine
//   has finished detaches it: the coroutine runs on and frees itself when done, and a failure that
//   then reaches nobody is written to the error log. A cancellation is not logged as a failure.
// - IsFaulted() is a failure other than cancellation; IsCanceled() a failure by
//   OperationCanceledError (cancelled waits, scheduler shutdown).
//
// Not thread-safe: a task and its awaiters belong to the frame thread.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/tasks/Cancellation.h"

namespace Kelvo3D::Platform {

template <typename T = void>
class Task;

namespace Detail {

struct TaskAccess;

// Writes an unobserved failure of a released task to the error log; never throws.
void ReportUnobservedFailure(const std::exception_ptr& error, std::string_view name) noexcept;
// Orders task completions, so that WhenAll() can tell which failure came first.
uint64_t NextCompletionOrder() noexcept;
[[noreturn]] void ThrowTaskMisuse(const char* message);

class TaskPromiseBase {
public:
    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            TaskPromiseBase& promise = handle.promise();
            promise._completionOrder = NextCompletionOrder();
            // An awaiter takes over the state of a released task and frees it after reading it.
            if (promise._continuation) return std::exchange(promise._continuation, {});
            if (promise._released) {
                promise.ReportIfUnobserved();
                handle.destroy();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept {
        _error = std::current_exception();
        try {
            throw;
        } catch (const OperationCanceledError&) {
            _canceled = true;
        } catch (...) {
        }
    }

    void ReportIfUnobserved() noexcept {
        if (_error && !_observed && !_canceled) ReportUnobservedFailure(_error, _name);
    }
    void RethrowIfFailed() {
        if (_error) {
            _observed = true;
            std::rethrow_exception(_error);
        }
    }

protected:
    friend struct TaskAccess;
    template <typename>
    friend class Platform::Task;

    std::coroutine_handle<> _continuation;
    std::exception_ptr _error;
    std::string _name;
    uint64_t _completionOrder = 0;
    bool _canceled = false;
    bool _observed = false;
    bool _released = false;  // the Task object is gone
};

template <typename T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;

    template <typename U = T>
    requires std::is_convertible_v<U&&, T>
    void return_value(U&& value) { _value.emplace(std::forward<U>(value)); }

    const T& Value() & {
        RethrowIfFailed();
        return *_value;
    }
    T TakeValue() {
        RethrowIfFailed();
        return std::move(*_value);
    }

private:
    std::optional<T> _value;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void Value() { RethrowIfFailed(); }
    void TakeValue() { RethrowIfFailed(); }
};

}  // namespace Detail

template <typename T>
class [[nodiscard]] Task {
    static_assert(!std::is_reference_v<T>, "Task<T&> is not supported; return a pointer or a Ref<T>");

public:
    using promise_type = Detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    // An empty task, e.g. a member before any flow has started.
    Task() noexcept = default;
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release(false);
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(false); }

    bool IsValid() const noexcept { return static_cast<bool>(_handle); }
    // False for an empty task.
    bool IsDone() const noexcept { return _handle && _handle.done(); }
    bool IsFaulted() const noexcept {
        return IsDone() && _handle.promise()._error && !_handle.promise()._canceled;
    }
    bool IsCanceled() const noexcept { return IsDone() && _handle.promise()._canceled; }
    bool IsCompletedSuccessfully() const noexcept { return IsDone() && !_handle.promise()._error; }

    // The result of a finished task; rethrows its failure. std::logic_error when not finished.
    decltype(auto) Result() const& {
        RequireDone("Task::Result(): the task has not finished; co_await it or check IsDone() first");
        return _handle.promise().Value();
    }
    T Result() && {
        RequireDone("Task::Result(): the task has not finished; co_await it or check IsDone() first");
        return _handle.promise().TakeValue();
    }

    // Awaiting an lvalue task copies its result; awaiting an rvalue moves it out.
    auto operator co_await() & noexcept { return Awaiter<false>(_handle); }
    auto operator co_await() && noexcept { return Awaiter<true>(_handle); }

private:
    friend class Detail::TaskPromise<T>;
    friend struct Detail::TaskAccess;

    explicit Task(Handle handle) noexcept : _handle(handle) {}

    void RequireDone(const char* message) const {
        if (!_handle) Detail::ThrowTaskMisuse("Task: the task is empty (default-constructed or moved from)");
        if (!_handle.done()) Detail::ThrowTaskMisuse(message);
    }

    // Lets go of the coroutine: frees a finished one, detaches a running one.
    void Release(bool reportFailure, std::string name = {}) noexcept {
        if (!_handle) return;
        auto handle = std::exchange(_handle, {});
        auto& promise = handle.promise();
        if (handle.done()) {
            if (reportFailure) {
                promise._name = std::move(name);
                promise.ReportIfUnobserved();
            }
            handle.destroy();
        } else {
            promise._name = std::move(name);
            promise._released = true;
        }
    }

    template <bool MOVE_RESULT>
    struct Awaiter {
        Handle HandleOfTask;
        bool Suspended = false;

        bool await_ready() const {
            if (!HandleOfTask) {
                Detail::ThrowTaskMisuse(
                    "co_await Task: the task is empty (default-constructed or moved from)");
            }
            return HandleOfTask.done();
        }
        void await_suspend(std::coroutine_handle<> awaiting) {
            auto& promise = HandleOfTask.promise();
            if (promise._continuation) {
                Detail::ThrowTaskMisuse(
                    "co_await Task: the task is already awaited by another coroutine; await a task once, or "
                    "combine tasks with WhenAll()");
            }
            promise._continuation = awaiting;
            Suspended = true;
        }
        T await_resume() const {
            if constexpr (MOVE_RESULT) {
                return HandleOfTask.promise().TakeValue();
            } else if constexpr (std::is_void_v<T>) {
                HandleOfTask.promise().Value();
            } else {
                return T(HandleOfTask.promise().Value());
            }
        }
        Awaiter(Handle handle) noexcept : HandleOfTask(handle) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter() {
            if (!Suspended) return;
            auto& promise = HandleOfTask.promise();
            if (HandleOfTask.done()) {
                // The Task object went away while this awaited it; the state is ours to free.
                if (promise._released) HandleOfTask.destroy();
            } else {
                // The awaiting coroutine was destroyed while suspended (not a Task: tasks are never
                // destroyed mid-flight); the task must not resume it.
                promise._continuation = {};
            }
        }
    };

    Handle _handle;
};

namespace Detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// The parts of a task that WhenAll() and Forget() need and its users do not.
struct TaskAccess {
    template <typename T>
    static void Release(Task<T>& task, bool reportFailure, std::string name) noexcept {
        task.Release(reportFailure, std::move(name));
    }
    template <typename T>
    static TaskPromiseBase& Promise(const Task<T>& task) {
        return task._handle.promise();
    }
    static const std::exception_ptr& Error(const TaskPromiseBase& promise) { return promise._error; }
    static bool IsCanceled(const TaskPromiseBase& promise) { return promise._canceled; }
    static uint64_t CompletionOrder(const TaskPromiseBase& promise) { return promise._completionOrder; }
    static void MarkObserved(TaskPromiseBase& promise) { promise._observed = true; }

    // Awaits a task's completion without taking its result or failure. The task must outlive the
    // wait, which is why only WhenAll(), owning its tasks, uses it.
    struct Completion {
        std::coroutine_handle<> TaskHandle;
        TaskPromiseBase* TaskPromise;
        bool await_ready() const noexcept { return TaskHandle.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) const noexcept {
            TaskPromise->_continuation = awaiting;
        }
        void await_resume() const noexcept {}
    };
    template <typename T>
    static Completion WhenDone(const Task<T>& task) {
        if (!task._handle) ThrowTaskMisuse("WhenAll(): a task is empty (default-constructed or moved from)");
        if (task._handle.promise()._continuation) {
            ThrowTaskMisuse("WhenAll(): a task is already awaited by another coroutine");
        }
        return Completion{task._handle, &task._handle.promise()};
    }
};

}  // namespace Detail

// Fire and forget: lets the task run on by itself. A failure other than cancellation is written to
// the error log with the failure's message, naming the task when a name is given; a task that has
// already failed is reported at once.
template <typename T>
void Forget(Task<T>&& task, std::string name = {}) {
    Detail::TaskAccess::Release(task, true, std::move(name));
}

}  // namespace Kelvo3D::Platform
