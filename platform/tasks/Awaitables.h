#pragma once
// The frame waits a coroutine awaits: co_await NextFrame(), co_await Delay(0.5, token), ...
// Each finds its scheduler through FrameScheduler::Current() when awaited and must be awaited on
// the frame thread; otherwise it throws std::logic_error saying what to do instead. Work on other
// threads hands its results over with FrameScheduler::Post().
//
// Every wait takes an optional CancellationToken. A token that is already cancelled when the wait
// is awaited makes it throw OperationCanceledError at once; one cancelled later resumes the wait at
// the next RunContinuations() with that error (cancellation wins over a wait that is satisfied in
// the same frame). After the scheduler shut down every wait throws OperationCanceledError at once.
//
// For awaiting several tasks together see platform/tasks/WhenAll.h.
//
// With GCC 12, name a wait that holds a token or a predicate with captures before awaiting it
// (`auto wait = Delay(1.0, token); co_await wait;`): written inside the co_await expression, such
// a temporary can be destroyed twice.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/tasks/Cancellation.h"
#include "platform/tasks/FrameScheduler.h"

namespace Kelvo3D::Platform {

class FrameWait;

// Resumes in the next frame's RunContinuations(), never in the frame it was awaited in.
FrameWait NextFrame(CancellationToken token = {});
// Resumes in this frame's RunEndOfFrame() when awaited before it, else in the next frame's.
FrameWait EndOfFrame(CancellationToken token = {});
// Resumes at the first RunContinuations() whose frame time (FrameTime::Time) is at least the time
// of awaiting plus `seconds`, within FrameScheduler::DELAY_EPSILON. A delay of zero or less
// resumes at the next RunContinuations() (this frame's, when awaited before it). NaN throws
// std::invalid_argument; infinity waits until cancelled.
FrameWait Delay(double seconds, CancellationToken token = {});
// Like Delay() on unscaled real time (FrameTime::RealTime): runs on while frame time is paused.
FrameWait DelayRealtime(double seconds, CancellationToken token = {});
// Checks `predicate` when awaited: if it already holds, the coroutine continues synchronously
// without suspending. Otherwise the predicate is checked once per frame in RunContinuations() and
// the coroutine resumes in the first frame it holds. An exception from the predicate is thrown
// into the coroutine. An empty predicate throws std::invalid_argument.
FrameWait WaitUntil(std::function<bool()> predicate, CancellationToken token = {});

// The awaiter behind the functions above. It lives in the awaiting coroutine's frame while
// suspended and is the scheduler's record of the wait, hence neither copyable nor movable.
class [[nodiscard]] FrameWait {
public:
    FrameWait(const FrameWait&) = delete;
    FrameWait& operator=(const FrameWait&) = delete;
    ~FrameWait() = default;

    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume();

private:
    friend class FrameScheduler;
    friend FrameWait NextFrame(CancellationToken);
    friend FrameWait EndOfFrame(CancellationToken);
    friend FrameWait Delay(double, CancellationToken);
    friend FrameWait DelayRealtime(double, CancellationToken);
    friend FrameWait WaitUntil(std::function<bool()>, CancellationToken);

    enum class Kind : uint8_t { NextFrame, EndOfFrame, Delay, DelayRealtime, Until };
    enum class Outcome : uint8_t { Pending, Ready, Canceled, ShutDown, Failed };

    FrameWait(Kind kind, CancellationToken token, double seconds = 0.0, std::function<bool()> predicate = {})
        : _kind(kind), _token(std::move(token)), _seconds(seconds), _predicate(std::move(predicate)) {}
    const char* Operation() const;

    Kind _kind;
    CancellationToken _token;
    double _seconds = 0.0;
    std::function<bool()> _predicate;

    FrameScheduler* _scheduler = nullptr;
    std::coroutine_handle<> _handle;
    uint64_t _frame = 0;     // scheduler frame index when awaited
    double _deadline = 0.0;  // on the wait's clock
    Outcome _outcome = Outcome::Pending;
    std::exception_ptr _error;
};

}  // namespace Kelvo3D::Platform
