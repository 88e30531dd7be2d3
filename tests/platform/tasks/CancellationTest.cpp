/*
 * Checks what a coroutine sees when the token of its frame wait is cancelled. Cancelling does not
 * resume the coroutine itself: the next stepped frame does, by throwing OperationCanceledError
 * into it. If the token was cancelled before the wait began, the wait fails at once and no frame
 * is needed.
 */
#include "platform/tasks/Cancellation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/tasks/Awaitables.h"
#include "platform/tasks/Task.h"
#include "tests/platform/tasks/SteppedFrames.h"

namespace Kelvo3D::Platform {
namespace {

using Testing::FramePhase;
using Testing::SteppedFrames;

constexpr double DT = 0.1;

struct Caught {
    std::string Message;
    uint64_t Frame = 0;
    FramePhase Phase = FramePhase::Outside;
};

// The delays and the condition cannot come true during these tests: ten seconds are 100 frames of
// DT. Kinds follow the order of KIND_NAMES.
FrameWait WaitOfKind(int kind, CancellationToken token) {
    switch (kind) {
        case 0:
            return NextFrame(token);
        case 1:
            return EndOfFrame(token);
        case 2:
            return Delay(10, token);
        case 3:
            return DelayRealtime(10, token);
        default:
            return WaitUntil([] { return false; }, token);
    }
}

constexpr const char* KIND_NAMES[] = {"NextFrame()", "EndOfFrame()", "Delay()", "DelayRealtime()",
                                      "WaitUntil()"};

Task<> AwaitCatching(int kind, CancellationToken token, SteppedFrames& frames, Caught& caught) {
    try {
        co_await WaitOfKind(kind, token);
    } catch (const OperationCanceledError& e) {
        // Notes where the failure arrived, then rethrows so that the task ends as cancelled;
        // swallowing it would complete the task normally.
        caught = {e.what(), frames.Frame(), frames.Phase()};
        throw;
    }
}

TEST(CancellationTest, CancelledWaitResumesInTheNextContinuationsWithACancellationFailure) {
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(KIND_NAMES[kind]);
        SteppedFrames frames;
        // One frame passes first, so the cancellation has to arrive in frame 2.
        frames.Step(DT);
        CancellationSource source;
        Caught caught;
        Task<> task = AwaitCatching(kind, source.Token(), frames, caught);
        source.Cancel();
        EXPECT_FALSE(task.IsDone()) << "resumed inside Cancel()";
        frames.Step(DT);
        ASSERT_TRUE(task.IsCanceled());
        EXPECT_FALSE(task.IsFaulted());
        EXPECT_EQ(caught.Message, std::string(KIND_NAMES[kind]) + ": canceled");
        EXPECT_EQ(caught.Frame, 2u);
        EXPECT_EQ(caught.Phase, FramePhase::Continuations);
    }
}

TEST(CancellationTest, AlreadyCancelledTokenFailsTheWaitAtOnce) {
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(KIND_NAMES[kind]);
        SteppedFrames frames;
        CancellationSource source;
        source.Cancel();
        Caught caught;
        Task<> task = AwaitCatching(kind, source.Token(), frames, caught);
        EXPECT_TRUE(task.IsCanceled());
        EXPECT_EQ(frames.Scheduler.PendingWaitCount(), 0u);
    }
}

Task<int> DelayThenNextFrame(CancellationToken token) {
    // Only this wait has the token. It is due in frame 1, so the later cancel meets a coroutine
    // already waiting in NextFrame().
    co_await Delay(0.1, token);
    co_await NextFrame();
    co_return 1;
}

TEST(CancellationTest, CancellingAfterTheWaitWasResumedChangesNothing) {
    SteppedFrames frames;
    CancellationSource source;
    Task<int> task = DelayThenNextFrame(source.Token());
    frames.Step(DT);
    source.Cancel();
    frames.Step(DT);
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), 1);
}

TEST(CancellationTest, CancelFromAnotherThreadIsSeenOnTheFrameThread) {
    SteppedFrames frames;
    CancellationSource source;
    Caught caught;
    Task<> task = AwaitCatching(2, source.Token(), frames, caught);
    std::thread canceller([&] { source.Cancel(); });
    // Joining first makes sure the cancel has happened before the frame looks for it.
    canceller.join();
    frames.Step(DT);
    EXPECT_TRUE(task.IsCanceled());
}

TEST(CancellationTest, DefaultTokenNeverCancelsAndMovedFromSourceIsInert) {
    CancellationToken none;
    EXPECT_FALSE(none.CanBeCanceled());
    CancellationSource source;
    CancellationToken token = source.Token();
    // The token follows the moved state: from here on it answers to moved, not to source.
    CancellationSource moved = std::move(source);
    source.Cancel();  // NOLINT(bugprone-use-after-move): a moved-from source must ignore it
    EXPECT_FALSE(token.IsCancellationRequested());
    moved.Cancel();
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_FALSE(none.IsCancellationRequested());
}

}  // namespace
}  // namespace Kelvo3D::Platform
