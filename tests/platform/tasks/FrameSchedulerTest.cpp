/*
 * Checks in which frame and phase coroutines are resumed, and what becomes of failures, posted
 * work and pending waits at shutdown. A coroutine runs as soon as it is called, up to its first
 * suspension, and writes what it sees into variables that the test reads after stepping frames by
 * hand. Within a frame the update callback comes first, then the continuations (posted work, then
 * waits), then the end of the frame.
 */
#include "platform/tasks/FrameScheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"
#include "platform/tasks/Task.h"
#include "tests/platform/tasks/FrameProbe.h"
#include "tests/platform/tasks/SteppedFrames.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using Testing::FramePhase;
using Testing::FrameProbe;
using ::testing::HasSubstr;
using Testing::SteppedFrames;

constexpr double DT = 0.1;

struct Resumed {
    uint64_t Frame = 0;
    FramePhase Phase = FramePhase::Outside;
    friend bool operator==(const Resumed&, const Resumed&) = default;
};

// Result() rethrows what ended the task, so its text can be compared; a task that succeeded gives
// an empty string.
std::string ErrorOf(const Task<>& task) {
    try {
        task.Result();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Gets to the phase under test, awaits NextFrame there and records both points.
Task<> AwaitNextFrameFrom(FramePhase phase, SteppedFrames& frames, Resumed& awaited, Resumed& resumed) {
    // Delay(0) leads into the continuations. For Outside and Update nothing is awaited, since the
    // coroutine starts in whichever phase calls it.
    if (phase == FramePhase::Continuations) co_await Delay(0);
    if (phase == FramePhase::EndOfFrame) co_await EndOfFrame();
    awaited = {frames.Frame(), frames.Phase()};
    co_await NextFrame();
    resumed = {frames.Frame(), frames.Phase()};
}

TEST(FrameSchedulerTest, NextFrameResumesInTheFollowingFramesContinuationsWhereverAwaited) {
    for (FramePhase phase :
         {FramePhase::Outside, FramePhase::Update, FramePhase::Continuations, FramePhase::EndOfFrame}) {
        SCOPED_TRACE(static_cast<int>(phase));
        SteppedFrames frames;
        Resumed awaited, resumed;
        Task<> task;
        // The Update case has to be started from inside the step's callback, because the coroutine
        // runs on its caller's stack until it suspends.
        if (phase != FramePhase::Update) task = AwaitNextFrameFrom(phase, frames, awaited, resumed);
        frames.Step(DT, [&] {
            if (phase == FramePhase::Update) task = AwaitNextFrameFrom(phase, frames, awaited, resumed);
        });
        frames.Steps(2, DT);
        ASSERT_TRUE(task.IsCompletedSuccessfully());
        EXPECT_EQ(awaited.Phase, phase);
        // Awaited outside any frame counts as frame 0.
        EXPECT_EQ(resumed, (Resumed{awaited.Frame + 1, FramePhase::Continuations}));
    }
}

Task<> CountFrames(FrameWait (*wait)(), int& count) {
    for (;;) {
        co_await wait();
        ++count;
    }
}

TEST(FrameSchedulerTest, CoroutineThatAwaitsAgainIsResumedOncePerFrame) {
    SteppedFrames frames;
    int nextFrames = 0, zeroDelays = 0, endsOfFrame = 0;
    Forget(CountFrames([] { return NextFrame(); }, nextFrames));
    // Delay(0) would be due again at once; only taking the due list out first stops the loop.
    Forget(CountFrames([] { return Delay(0); }, zeroDelays));
    Forget(CountFrames([] { return EndOfFrame(); }, endsOfFrame));
    frames.Steps(3, DT);
    EXPECT_EQ(nextFrames, 3);
    EXPECT_EQ(zeroDelays, 3);
    EXPECT_EQ(endsOfFrame, 3);
}

Task<> RecordDelay(bool realtime, double seconds, SteppedFrames& frames, uint64_t& resumedAt) {
    if (realtime) {
        co_await DelayRealtime(seconds);
    } else {
        co_await Delay(seconds);
    }
    resumedAt = frames.Frame();
}

// From frame 7 at 1/60 s, half a second is 30 more frames: 37. The two epsilon cases bracket the
// tolerance: a deadline 0.5 microseconds past frame 5 still counts as reached there, one 2
// microseconds past it waits for frame 6. Zero and negative delays still take until the next
// continuations.
TEST(FrameSchedulerTest, DelayResumesInTheFrameThatReachesItsDeadline) {
    struct Case {
        const char* Name;
        double Dt;
        int StartAfterFrames;
        double Seconds;
        uint64_t ExpectedFrame;
    } cases[] = {
        // 0.1 summed five times is 0.5 only up to rounding; the epsilon keeps it frame 5.
        {"tenths", 0.1, 0, 0.5, 5},
        {"tenths from 0.3", 0.1, 3, 0.2, 5},
        {"sixtieths", 1.0 / 60.0, 0, 1.0, 60},
        {"sixtieths from frame 7", 1.0 / 60.0, 7, 0.5, 37},
        {"fiftieths", 0.02, 0, 0.3, 15},
        {"within epsilon of a frame", 0.1, 0, 0.5 + 0.5e-6, 5},
        {"beyond epsilon of a frame", 0.1, 0, 0.5 + 2e-6, 6},
        {"zero resumes in the next continuations", 0.1, 2, 0.0, 3},
        {"negative is zero", 0.1, 0, -1.0, 1},
    };
    for (const auto& c : cases) {
        for (bool realtime : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (realtime ? " (realtime)" : ""));
            SteppedFrames frames;
            frames.Steps(c.StartAfterFrames, c.Dt);
            // 0 stands for never resumed. The loop runs up to three frames past the expected one,
            // so a late resume is reported with its frame and a lost one does not hang the test.
            uint64_t resumedAt = 0;
            Task<> task = RecordDelay(realtime, c.Seconds, frames, resumedAt);
            while (!task.IsDone() && frames.Frame() < c.ExpectedFrame + 3) frames.Step(c.Dt);
            EXPECT_EQ(resumedAt, c.ExpectedFrame);
        }
    }
}

// 0.4 s of real time is 4 frames at each scale. Scaled time moves 0.05 s a frame at 0.5, giving
// frame 8, and 0.2 s at 2.0, giving frame 2; at 0 it stands still and delayAt keeps its initial 0.
TEST(FrameSchedulerTest, DelayFollowsScaledTimeAndDelayRealtimeRealTime) {
    struct Case {
        const char* Name;
        double TimeScale;
        uint64_t DelayFrame;  // 0: not within 20 frames
        uint64_t RealtimeFrame;
    } cases[] = {
        {"paused", 0.0, 0, 4},
        {"slow motion", 0.5, 8, 4},
        {"fast forward", 2.0, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SteppedFrames frames;
        frames.TimeScale = c.TimeScale;
        uint64_t delayAt = 0, realtimeAt = 0;
        Task<> delay = RecordDelay(false, 0.4, frames, delayAt);
        Task<> realtime = RecordDelay(true, 0.4, frames, realtimeAt);
        frames.Steps(20, DT);
        EXPECT_EQ(delayAt, c.DelayFrame);
        EXPECT_EQ(realtimeAt, c.RealtimeFrame);
    }
}

// Returns the frame in which it went on, or 0 if no frame had begun. The flag is a reference, so
// the test can change it during the wait.
Task<int> WaitForFlag(const bool& flag, int& checks, SteppedFrames& frames) {
    co_await WaitUntil([&] {
        ++checks;
        return flag;
    });
    co_return static_cast<int>(frames.Frame());
}

TEST(FrameSchedulerTest, WaitUntilChecksOncePerFrameAndResumesInTheFrameItHolds) {
    SteppedFrames frames;
    bool flag = false;
    int checks = 0;
    Task<int> task = WaitForFlag(flag, checks, frames);
    EXPECT_EQ(checks, 1);  // when awaited
    frames.Steps(2, DT);
    EXPECT_EQ(checks, 3);
    // The update of frame 3 comes ahead of its continuations, so that frame's check already finds
    // the flag set: one check when awaited plus three frames makes 4.
    frames.Step(DT, [&] { flag = true; });
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), 3);
    EXPECT_EQ(checks, 4);
}

TEST(FrameSchedulerTest, WaitUntilAlreadyTrueContinuesWithoutSuspending) {
    SteppedFrames frames;
    bool flag = true;
    int checks = 0;
    Task<int> task = WaitForFlag(flag, checks, frames);
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), 0);
    EXPECT_EQ(frames.Scheduler.PendingWaitCount(), 0u);
}

Task<> WaitOnThrowingPredicate(int& calls) {
    co_await WaitUntil([&]() -> bool {
        // The first call is made when awaited, so the throw comes from the check in frame 1 and
        // must reach the coroutine, not the frame loop.
        if (++calls == 2) throw std::runtime_error("sensor unplugged");
        return false;
    });
}

TEST(FrameSchedulerTest, WaitUntilPredicateFailureIsThrownIntoTheCoroutine) {
    SteppedFrames frames;
    int calls = 0;
    Task<> task = WaitOnThrowingPredicate(calls);
    frames.Step(DT);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(ErrorOf(task), "sensor unplugged");
    // A wait kept after its failure would raise calls to 3 here.
    frames.Step(DT);
    EXPECT_EQ(calls, 2);
}

Task<> RecordAroundEndOfFrame(SteppedFrames& frames, std::vector<Resumed>& points) {
    co_await NextFrame();
    points.push_back({frames.Frame(), frames.Phase()});
    co_await EndOfFrame();
    points.push_back({frames.Frame(), frames.Phase()});
    co_await EndOfFrame();
    points.push_back({frames.Frame(), frames.Phase()});
}

// Awaited in the continuations, EndOfFrame() resumes in the same frame; awaited at the end of a
// frame, it waits for the end of the next, hence frames 1, 1, 2.
TEST(FrameSchedulerTest, EndOfFrameResumesLaterInTheSameFrameAndOncePerFrame) {
    SteppedFrames frames;
    std::vector<Resumed> points;
    Task<> task = RecordAroundEndOfFrame(frames, points);
    frames.Steps(3, DT);
    EXPECT_THAT(points, ElementsAre(Resumed{1, FramePhase::Continuations}, Resumed{1, FramePhase::EndOfFrame},
                                    Resumed{2, FramePhase::EndOfFrame}));
}

TEST(FrameSchedulerTest, PostedWorkRunsOnTheFrameThreadInTheNextContinuations) {
    SteppedFrames frames;
    Log::SetConsoleEnabled(false);
    CapturingLogSink log;
    std::thread::id ranOn;
    bool flag = false;
    int checks = 0;
    Task<int> waiter = WaitForFlag(flag, checks, frames);

    std::thread worker([&] {
        // The failing item goes first: its error must be logged and must not keep the second from
        // running.
        frames.Scheduler.Post([] { throw std::runtime_error("bad response"); });
        frames.Scheduler.Post([&] {
            ranOn = std::this_thread::get_id();
            flag = true;
        });
    });
    worker.join();
    EXPECT_FALSE(flag);  // only a frame drains the queue

    frames.Step(DT);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The work runs before the waits are looked at, so the waiter sees it in the same frame.
    ASSERT_TRUE(waiter.IsDone());
    EXPECT_EQ(waiter.Result(), 1);
    EXPECT_THAT(log.Lines(LogLevel::Error), ElementsAre("FrameScheduler: posted work failed: bad response"));
}

Task<> AwaitKind(int kind) {
    switch (kind) {
        case 0:
            co_await NextFrame();
            break;
        case 1:
            co_await EndOfFrame();
            break;
        case 2:
            co_await Delay(1);
            break;
        case 3:
            co_await DelayRealtime(1);
            break;
        default:
            // The condition already holds, yet this kind must fail like the others when no
            // scheduler is usable, even though it would not need to suspend.
            co_await WaitUntil([] { return true; });
            break;
    }
}

constexpr const char* KIND_NAMES[] = {"NextFrame()", "EndOfFrame()", "Delay()", "DelayRealtime()",
                                      "WaitUntil()"};

TEST(FrameSchedulerTest, AwaitingWithNoCurrentSchedulerSaysWhereAwaitablesRun) {
    ASSERT_EQ(FrameScheduler::Current(), nullptr);
    for (int kind = 0; kind < 5; ++kind) {
        Task<> task = AwaitKind(kind);
        ASSERT_TRUE(task.IsFaulted());
        EXPECT_THROW(task.Result(), std::logic_error);
        EXPECT_EQ(ErrorOf(task),
                  std::string(KIND_NAMES[kind]) +
                      ": no frame scheduler is current; awaitables run on the frame thread inside "
                      "Host::Tick() (or under a ScopedCurrentScheduler)");
    }
}

TEST(FrameSchedulerTest, AwaitingOffTheFrameThreadSaysHowToHandResultsOver) {
    SteppedFrames frames;
    frames.Step(DT);
    for (int kind = 0; kind < 5; ++kind) {
        Task<> task;
        // The coroutine runs on the worker, but its failure is stored in the task instead of
        // escaping the thread; after the join it can be read here.
        std::thread worker([&] { task = AwaitKind(kind); });
        worker.join();
        ASSERT_TRUE(task.IsFaulted());
        EXPECT_EQ(ErrorOf(task), std::string(KIND_NAMES[kind]) +
                                     ": awaited off the frame thread; hand results to the frame thread with "
                                     "FrameScheduler::Post()");
    }
}

// The unnamed probe lives in the coroutine's frame and counts its destruction. The shutdown test
// steps no frames, so none of these waits can end earlier.
Task<> PendingForever(int kind, FrameProbe) {
    switch (kind) {
        case 0:
            co_await NextFrame();
            break;
        case 1:
            co_await EndOfFrame();
            break;
        case 2:
            co_await Delay(100);
            break;
        case 3:
            co_await DelayRealtime(100);
            break;
        default:
            co_await WaitUntil([] { return false; });
            break;
    }
}

Task<int> Inner(FrameProbe) {
    co_await Delay(100);
    co_return 1;
}

Task<int> Outer(FrameProbe, int& freed) {
    // The inner task is a temporary of this expression, so an exception from the wait frees it
    // even while the outer frame is still held.
    co_return co_await Inner(FrameProbe(freed)) + 1;
}

// Catches the shutdown and tries to go on waiting, as cleanup code might.
Task<> Stubborn(FrameProbe, bool& sawImmediateCancel) {
    try {
        co_await Delay(100);
    } catch (const OperationCanceledError&) {
    }
    // The shutdown is under way here, so this wait must fail at once; no later frame would resume
    // it.
    try {
        co_await NextFrame();
    } catch (const OperationCanceledError&) {
        sawImmediateCancel = true;
    }
}

TEST(FrameSchedulerTest, ShutdownUnwindsEveryPendingCoroutine) {
    Log::SetConsoleEnabled(false);
    CapturingLogSink log;
    int freed = 0;
    bool sawImmediateCancel = false;
    std::vector<Task<>> held;
    Task<int> chain;
    {
        // Leaving this block destroys the scheduler, which shuts it down; the held tasks and the
        // counters outlive it.
        FrameScheduler scheduler;
        ScopedCurrentScheduler current(scheduler);
        for (int kind = 0; kind < 5; ++kind) {
            held.push_back(PendingForever(kind, FrameProbe(freed)));
            Forget(PendingForever(kind, FrameProbe(freed)), "pending");
        }
        chain = Outer(FrameProbe(freed), freed);
        Forget(Outer(FrameProbe(freed), freed));
        Forget(Stubborn(FrameProbe(freed), sawImmediateCancel));
        // Five kinds, each held and forgotten, make 10. The two Outer chains add one each, since
        // just the inner Delay waits on the scheduler, and Stubborn makes 13.
        EXPECT_EQ(scheduler.PendingWaitCount(), 13u);
    }
    // Forgotten frames are freed by the shutdown, held ones (and the inner tasks) once their
    // results are no longer needed.
    EXPECT_EQ(freed, 5 + 2 + 1 + 1);
    for (const auto& task : held) EXPECT_TRUE(task.IsCanceled());
    EXPECT_TRUE(chain.IsCanceled());
    EXPECT_THAT(ErrorOf(held[2]), HasSubstr("Delay(): canceled because the frame scheduler shut down"));
    EXPECT_TRUE(sawImmediateCancel);
    // Being cancelled by the shutdown is no failure, so forgotten tasks must not log it as an
    // error.
    EXPECT_THAT(log.Lines(LogLevel::Error), ElementsAre());
    held.clear();
    chain = {};
    // The shutdown freed nine: five forgotten waits, the forgotten Outer and its Inner, Stubborn,
    // and the chain's Inner. The five held frames and the chain's Outer bring it to 15.
    EXPECT_EQ(freed, 15);
}

TEST(FrameSchedulerTest, WorkPostedAfterShutdownIsDropped) {
    bool ran = false;
    FrameScheduler scheduler;
    scheduler.Shutdown();
    scheduler.Post([&] { ran = true; });
    // Posted work runs in the continuations, so they are run by hand to show that nothing was
    // kept.
    scheduler.BeginFrame({});
    scheduler.RunContinuations();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace Kelvo3D::Platform
