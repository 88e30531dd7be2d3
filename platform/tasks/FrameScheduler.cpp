/*
 * Resumes suspended coroutines at fixed points of a frame and runs work posted from other threads.
 * The host calls BeginFrame(), then RunContinuations(), then RunEndOfFrame(), on one thread. Waits
 * are held as plain pointers in two lists; each pass takes a list out, lets Settle() decide each
 * wait's outcome, and either resumes the coroutine or puts the wait back. The posted queue is
 * guarded by a mutex, while the wait lists have no lock and rely on the frame thread.
 */
#include "platform/tasks/FrameScheduler.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Platform {
namespace {

// One pointer for the whole process, not one per thread, so finding a scheduler does not prove the
// caller is on its frame thread.
std::atomic<FrameScheduler*> g_current{nullptr};

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Task coroutines keep their failures; a foreign coroutine type may let one escape resume(), and
// that must not cost the rest of the frame its continuations.
void Resume(std::coroutine_handle<> handle) {
    try {
        handle.resume();
    } catch (...) {
        Log::Error("FrameScheduler: a coroutine let a failure escape its resumption: " +
                   Describe(std::current_exception()));
    }
}

// Clears the running flag however a Run*() call ends.
class RunningGuard {
public:
    explicit RunningGuard(bool& running) : _running(running) { _running = true; }
    ~RunningGuard() { _running = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    bool& _running;
};

}  // namespace

FrameScheduler::FrameScheduler() : _frameThread(std::this_thread::get_id()) {}

// Shutdown comes first because it resumes coroutines that still use this object. The exchange
// clears the current pointer only if it still names this scheduler, so another one made current
// meanwhile stays.
FrameScheduler::~FrameScheduler() {
    Shutdown();
    FrameScheduler* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

FrameScheduler* FrameScheduler::Current() {
    return g_current.load(std::memory_order_acquire);
}

void FrameScheduler::SetCurrent(FrameScheduler* scheduler) {
    g_current.store(scheduler, std::memory_order_release);
}

bool FrameScheduler::IsFrameThread() const {
    return _frameThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void FrameScheduler::RequireFrameThread(const char* operation) const {
    if (!IsFrameThread()) {
        throw std::logic_error(std::string("FrameScheduler::") + operation +
                               ": called off the frame thread; BeginFrame(), RunContinuations() and "
                               "RunEndOfFrame() belong on the thread that runs frames");
    }
}

// The calling thread becomes the frame thread, so no thread check is made here. Time and index
// must advance before RunContinuations(), which measures the waits against them.
void FrameScheduler::BeginFrame(const FrameTime& time) {
    if (_running) {
        throw std::logic_error(
            "FrameScheduler::BeginFrame(): called from inside a continuation; the host begins each frame "
            "once, "
            "before its updates");
    }
    _frameThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    _time = time;
    ++_frameIndex;
}

void FrameScheduler::RunContinuations() {
    RequireFrameThread("RunContinuations()");
    if (_running) {
        throw std::logic_error(
            "FrameScheduler::RunContinuations(): called from inside a continuation; the host runs it once "
            "per "
            "frame");
    }
    RunningGuard running(_running);

    // The queue is swapped out so the work runs without the lock: it may call Post() itself, and
    // what it adds runs in the next call.
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(_postedMutex);
        posted.swap(_posted);
    }
    for (auto& work : posted) {
        try {
            work();
        } catch (...) {
            Log::Error("FrameScheduler: posted work failed: " + Describe(std::current_exception()));
        }
    }
    posted.clear();

    // Taking the lists out first is what keeps a coroutine that awaits again from being resumed
    // twice in one call: its new wait lands in the fresh list and is looked at next frame.
    auto waits = std::exchange(_waits, {});
    auto endOfFrameWaits = std::exchange(_endOfFrameWaits, {});
    // Counts the waits that are out of both lists and not yet looked at. With 3 waits and 1
    // end-of-frame wait it starts at 4, and it drops before each wait is settled.
    _resuming = waits.size() + endOfFrameWaits.size();
    for (FrameWait* wait : waits) {
        --_resuming;
        if (Settle(*wait, false)) {
            // The handle is cleared before resuming because the wait lives in the coroutine's
            // frame and may be gone afterwards, or already be registered again with a new handle.
            Resume(std::exchange(wait->_handle, {}));
        } else {
            _waits.push_back(wait);
        }
    }
    // End-of-frame waits are only looked at for cancellation here, so that it arrives at the same
    // point of the frame whatever the wait.
    for (FrameWait* wait : endOfFrameWaits) {
        --_resuming;
        if (Settle(*wait, false)) {
            Resume(std::exchange(wait->_handle, {}));
        } else {
            _endOfFrameWaits.push_back(wait);
        }
    }
}

void FrameScheduler::RunEndOfFrame() {
    RequireFrameThread("RunEndOfFrame()");
    if (_running) {
        throw std::logic_error(
            "FrameScheduler::RunEndOfFrame(): called from inside a continuation; the host runs it once per "
            "frame");
    }
    RunningGuard running(_running);

    // An end-of-frame wait registered by a coroutine resumed below goes into the fresh list and is
    // held until the next frame's call.
    auto endOfFrameWaits = std::exchange(_endOfFrameWaits, {});
    _resuming = endOfFrameWaits.size();
    for (FrameWait* wait : endOfFrameWaits) {
        --_resuming;
        if (Settle(*wait, true)) {
            Resume(std::exchange(wait->_handle, {}));
        } else {
            _endOfFrameWaits.push_back(wait);
        }
    }
}

// May be called from any thread. After Shutdown() the work is dropped without telling the caller.
void FrameScheduler::Post(std::function<void()> work) {
    if (!work) throw std::invalid_argument("FrameScheduler::Post(): the work is empty");
    std::function<void()> dropped;
    {
        std::lock_guard lock(_postedMutex);
        if (!_postClosed) {
            _posted.push_back(std::move(work));
            return;
        }
        dropped = std::move(work);
    }
    // Destroyed outside the lock: its captures may post again.
}

void FrameScheduler::Shutdown() {
    // Set before anything is resumed: a coroutine that awaits again while unwinding then fails in
    // await_ready() instead of registering a new wait. Waits already taken out by a running pass
    // get the same outcome from Settle().
    _shutDown = true;
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(_postedMutex);
        _postClosed = true;
        dropped.swap(_posted);
    }
    dropped.clear();

    // Unwinding coroutines may await again on their way out; they must find this scheduler, on
    // this thread, to be told at once that it is gone.
    ScopedCurrentScheduler current(*this);
    _frameThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    while (!_waits.empty() || !_endOfFrameWaits.empty()) {
        auto waits = std::exchange(_waits, {});
        waits.insert(waits.end(), _endOfFrameWaits.begin(), _endOfFrameWaits.end());
        _endOfFrameWaits.clear();
        for (FrameWait* wait : waits) {
            // Set directly rather than through Settle(), so no token or predicate is consulted.
            wait->_outcome = FrameWait::Outcome::ShutDown;
            Resume(std::exchange(wait->_handle, {}));
        }
    }
}

// Keeps the address, not a copy, so the wait must stay alive and in place until it is resumed.
void FrameScheduler::Register(FrameWait& wait) {
    (wait._kind == FrameWait::Kind::EndOfFrame ? _endOfFrameWaits : _waits).push_back(&wait);
}

// Returns true when the coroutine must be resumed, with the outcome set; false leaves it pending.
// Shutdown wins over cancellation, and both win over the wait's own condition.
bool FrameScheduler::Settle(FrameWait& wait, bool endOfFramePhase) {
    using Outcome = FrameWait::Outcome;
    if (_shutDown) {
        wait._outcome = Outcome::ShutDown;
        return true;
    }
    if (wait._token.IsCancellationRequested()) {
        wait._outcome = Outcome::Canceled;
        return true;
    }
    bool ready = false;
    switch (wait._kind) {
        case FrameWait::Kind::NextFrame:
            // A wait begun in frame 7 stays pending while the index is 7 and is ready at 8.
            ready = _frameIndex > wait._frame;
            break;
        case FrameWait::Kind::EndOfFrame:
            ready = endOfFramePhase;
            break;
        case FrameWait::Kind::Delay:
            // The epsilon absorbs rounding in summed frame times: ten steps of 0.1 add up to just
            // under 1.0, and a plain comparison would resume a frame late.
            ready = _time.Time + DELAY_EPSILON >= wait._deadline;
            break;
        case FrameWait::Kind::DelayRealtime:
            ready = _time.RealTime + DELAY_EPSILON >= wait._deadline;
            break;
        case FrameWait::Kind::Until:
            try {
                ready = wait._predicate();
            } catch (...) {
                // Kept for await_resume() to rethrow inside the coroutine; escaping here would
                // abandon the rest of the pass and its waits.
                wait._error = std::current_exception();
                wait._outcome = Outcome::Failed;
                return true;
            }
            break;
    }
    if (ready) wait._outcome = Outcome::Ready;
    return ready;
}

}  // namespace Kelvo3D::Platform
