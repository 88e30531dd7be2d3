#pragma once
// The per-host scheduler of coroutine continuations. The host owns one and drives it from
// Host::Tick(): BeginFrame() with the frame's clocks, RunContinuations() after the updates,
// RunEndOfFrame() after the late updates. The frame waits (platform/tasks/Awaitables.h) register
// here and are resumed by those two calls, always on the frame thread; no wait is ever resumed from
// inside the call that registered it or from inside CancellationSource::Cancel().
//
// Not thread-safe except Post(), which is the one door from other threads into the frame.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/tasks/FrameTime.h"

namespace Kelvo3D::Platform {

class FrameWait;

class FrameScheduler {
public:
    // A delay is over when its clock is within this many seconds of the deadline, so that a
    // deadline reached by summing frame steps (0.1 + 0.1 + ...) is not missed by one frame.
    static constexpr double DELAY_EPSILON = 1e-6;

    FrameScheduler();
    // Shuts down: pending waits unwind with a cancellation failure.
    ~FrameScheduler();
    FrameScheduler(const FrameScheduler&) = delete;
    FrameScheduler& operator=(const FrameScheduler&) = delete;

    // Starts a frame with the host's clocks. The calling thread becomes the frame thread.
    void BeginFrame(const FrameTime& time);
    // Runs the work handed in with Post(), then resumes, once each, the coroutines whose waits are
    // satisfied or cancelled as of this frame. Waits registered while this runs are looked at in the
    // next frame (EndOfFrame waits: in this frame's RunEndOfFrame()).
    void RunContinuations();
    // Resumes the coroutines that awaited EndOfFrame() before this call.
    void RunEndOfFrame();

    // Thread-safe. Queues work to run on the frame thread at the start of the next
    // RunContinuations(). A failure of the work is logged and does not stop the frame. Work posted
    // after Shutdown() is dropped.
    void Post(std::function<void()> work);

    // Resumes every pending wait with OperationCanceledError, repeatedly, until none is left, and
    // drops posted work. Waits awaited afterwards fail at once with the same error. Idempotent.
    void Shutdown();
    bool IsShutDown() const { return _shutDown; }

    // The clocks given to the last BeginFrame().
    const FrameTime& Time() const { return _time; }
    // Frames begun on this scheduler; NextFrame() counts these, not the host's FrameCount.
    uint64_t FrameIndex() const { return _frameIndex; }
    // Suspended coroutines waiting on this scheduler (both phases).
    std::size_t PendingWaitCount() const { return _waits.size() + _endOfFrameWaits.size() + _resuming; }
    bool IsFrameThread() const;

    // The scheduler the frame waits register with; set by the host around its frame. Process-wide
    // rather than per thread, so that a wait awaited on another thread finds the scheduler and can
    // say that it is off the frame thread instead of that there is no scheduler.
    static FrameScheduler* Current();
    static void SetCurrent(FrameScheduler* scheduler);

private:
    friend class FrameWait;

    void Register(FrameWait& wait);
    // Decides whether a wait can be resumed now and, if so, records how it ends.
    bool Settle(FrameWait& wait, bool endOfFramePhase);
    void RequireFrameThread(const char* operation) const;

    FrameTime _time;
    uint64_t _frameIndex = 0;
    std::atomic<std::thread::id> _frameThread;
    std::vector<FrameWait*> _waits;
    std::vector<FrameWait*> _endOfFrameWaits;
    std::size_t _resuming = 0;  // waits taken out of the lists by a running Run*() call
    bool _running = false;
    bool _shutDown = false;

    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;
    bool _postClosed = false;  // under _postedMutex
};

// Makes a scheduler current for a scope and restores the previous one afterwards.
class ScopedCurrentScheduler {
public:
    explicit ScopedCurrentScheduler(FrameScheduler& scheduler) : _previous(FrameScheduler::Current()) {
        FrameScheduler::SetCurrent(&scheduler);
    }
    ~ScopedCurrentScheduler() { FrameScheduler::SetCurrent(_previous); }
    ScopedCurrentScheduler(const ScopedCurrentScheduler&) = delete;
    ScopedCurrentScheduler& operator=(const ScopedCurrentScheduler&) = delete;

private:
    FrameScheduler* _previous;
};

}  // namespace Kelvo3D::Platform
