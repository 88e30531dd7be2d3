/*
 * Builds the frame waits and carries each one through the steps of a co_await. await_ready()
 * checks scheduler, thread, shutdown and token, then notes the starting frame or deadline. If the
 * wait is not over yet, await_suspend() hands its address to the scheduler, which later sets
 * _outcome and resumes the coroutine. await_resume() turns that outcome into a return or an
 * exception.
 */
#include "platform/tasks/Awaitables.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Platform {

FrameWait NextFrame(CancellationToken token) {
    return FrameWait(FrameWait::Kind::NextFrame, std::move(token));
}

FrameWait EndOfFrame(CancellationToken token) {
    return FrameWait(FrameWait::Kind::EndOfFrame, std::move(token));
}

FrameWait Delay(double seconds, CancellationToken token) {
    // A NaN would pass through std::max() into the deadline, and as comparisons with it are false,
    // only cancellation or shutdown would end the wait.
    if (std::isnan(seconds)) throw std::invalid_argument("Delay(): seconds is NaN");
    return FrameWait(FrameWait::Kind::Delay, std::move(token), seconds);
}

FrameWait DelayRealtime(double seconds, CancellationToken token) {
    if (std::isnan(seconds)) throw std::invalid_argument("DelayRealtime(): seconds is NaN");
    return FrameWait(FrameWait::Kind::DelayRealtime, std::move(token), seconds);
}

FrameWait WaitUntil(std::function<bool()> predicate, CancellationToken token) {
    if (!predicate) throw std::invalid_argument("WaitUntil(): the predicate is empty");
    return FrameWait(FrameWait::Kind::Until, std::move(token), 0.0, std::move(predicate));
}

const char* FrameWait::Operation() const {
    switch (_kind) {
        case Kind::NextFrame:
            return "NextFrame()";
        case Kind::EndOfFrame:
            return "EndOfFrame()";
        case Kind::Delay:
            return "Delay()";
        case Kind::DelayRealtime:
            return "DelayRealtime()";
        case Kind::Until:
            return "WaitUntil()";
    }
    return "frame wait";
}

bool FrameWait::await_ready() {
    // A named wait can be awaited more than once, so the result of an earlier await must not carry
    // over.
    _outcome = Outcome::Pending;
    _error = nullptr;
    FrameScheduler* scheduler = FrameScheduler::Current();
    if (!scheduler) {
        throw std::logic_error(std::string(Operation()) +
                               ": no frame scheduler is current; awaitables run on the frame thread inside "
                               "Host::Tick() (or under a ScopedCurrentScheduler)");
    }
    if (!scheduler->IsFrameThread()) {
        throw std::logic_error(std::string(Operation()) +
                               ": awaited off the frame thread; hand results to the frame thread with "
                               "FrameScheduler::Post()");
    }
    // Returning true here skips the suspension and goes straight to await_resume(), which throws.
    // Shutdown is tested before the token, so a wait that meets both reports the shutdown.
    if (scheduler->IsShutDown()) {
        _outcome = Outcome::ShutDown;
        return true;
    }
    if (_token.IsCancellationRequested()) {
        _outcome = Outcome::Canceled;
        return true;
    }
    _scheduler = scheduler;
    switch (_kind) {
        case Kind::NextFrame:
            _frame = scheduler->FrameIndex();
            break;
        case Kind::EndOfFrame:
            break;
        case Kind::Delay:
            // Awaited at frame time 10.0 with 0.5 seconds, the wait is due at 10.5; with -2
            // seconds it is due at 10.0, as with zero.
            _deadline = scheduler->Time().Time + std::max(_seconds, 0.0);
            break;
        case Kind::DelayRealtime:
            _deadline = scheduler->Time().RealTime + std::max(_seconds, 0.0);
            break;
        case Kind::Until:
            // An exception thrown here leaves through the co_await directly, as the coroutine has
            // not suspended yet.
            if (_predicate()) {
                _outcome = Outcome::Ready;
                return true;
            }
            break;
    }
    return false;
}

void FrameWait::await_suspend(std::coroutine_handle<> handle) {
    _handle = handle;
    _scheduler->Register(*this);
}

void FrameWait::await_resume() {
    switch (_outcome) {
        case Outcome::Ready:
            return;
        case Outcome::Canceled:
            throw OperationCanceledError(std::string(Operation()) + ": canceled");
        case Outcome::ShutDown:
            throw OperationCanceledError(std::string(Operation()) +
                                         ": canceled because the frame scheduler shut down");
        case Outcome::Failed:
            std::rethrow_exception(_error);
        case Outcome::Pending:
            break;
    }
    // The scheduler sets an outcome before it resumes, so a pending one means something else
    // resumed the handle.
    throw std::logic_error(std::string(Operation()) + ": resumed before its wait ended");
}

}  // namespace Kelvo3D::Platform
