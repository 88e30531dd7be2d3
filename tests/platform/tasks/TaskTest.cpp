/*
 * Drives Task coroutines through a stepped frame loop and checks when they finish, what they
 * return or throw, and when their state is freed. Each test creates SteppedFrames first, so a
 * scheduler is current before a coroutine starts. A coroutine runs at once up to its first
 * suspension, so one that waits n frames is done after n steps, and one that waits none is done
 * when the call returns. The later tests cover ownership (tasks dropped, destroyed or awaited
 * twice) and which failures reach the log.
 */
#include "platform/tasks/Task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"
#include "tests/platform/tasks/FrameProbe.h"
#include "tests/platform/tasks/SteppedFrames.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using Testing::FrameProbe;
using ::testing::IsEmpty;
using Testing::SteppedFrames;

constexpr double DT = 0.1;

template <typename T>
std::string ErrorOf(const Task<T>& task) {
    try {
        task.Result();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

Task<int> Immediate(int value) {
    co_return value;
}

// Each pass suspends once, so the value is ready after exactly `frames` steps; with 0 the task is
// already finished when the call returns.
Task<int> AfterFrames(int frames, int value) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    co_return value;
}

// The message is taken by value because the throw may come frames later, when the caller's string
// is gone; the coroutine keeps its own copy.
Task<int> FailAfterFrames(int frames, std::string message) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    throw std::runtime_error(message);
}

Task<> Started(bool& started) {
    started = true;
    co_await NextFrame();
}

TEST(TaskTest, RunsSynchronouslyUntilItsFirstSuspension) {
    SteppedFrames frames;
    bool started = false;
    Task<> task = Started(started);
    EXPECT_TRUE(started);
    EXPECT_FALSE(task.IsDone());
    frames.Step(DT);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

// The addition is not reached: co_await rethrows the inner failure here, which ends this coroutine
// with the same exception.
Task<int> Middle() {
    co_return co_await FailAfterFrames(1, "disk full") + 1;
}

Task<std::string> Top() {
    try {
        co_await Middle();
    } catch (const std::runtime_error& e) {
        co_return std::string("caught: ") + e.what();
    }
    co_return "no failure";
}

TEST(TaskTest, FailureTravelsThroughTwoLevelsOfAwaiting) {
    SteppedFrames frames;
    Task<std::string> top = Top();
    // A run separate from the one inside Top(). It is there so the faulted state of the middle
    // level can be inspected directly, while Top() shows the catch.
    Task<int> middle = Middle();
    // One step settles the whole chain: the innermost coroutine throws, and both levels above it
    // finish in the same frame.
    frames.Step(DT);
    ASSERT_TRUE(top.IsDone());
    EXPECT_EQ(top.Result(), "caught: disk full");
    EXPECT_TRUE(middle.IsFaulted());
    EXPECT_FALSE(middle.IsCanceled());
    EXPECT_THROW(middle.Result(), std::runtime_error);
}

// Takes a reference so that the co_await sees an lvalue; the caller's task keeps its result and
// can be read again.
Task<int> AddOne(Task<int>& task) {
    co_return co_await task + 1;
}

TEST(TaskTest, AwaitingAFinishedTaskContinuesWithoutSuspending) {
    SteppedFrames frames;
    Task<int> done = Immediate(7);
    Task<int> outer = AddOne(done);
    ASSERT_TRUE(outer.IsDone());
    EXPECT_EQ(outer.Result(), 8);
    EXPECT_EQ(done.Result(), 7);  // an lvalue await copies, the result stays
}

Task<std::unique_ptr<int>> MakeBox(int value) {
    co_await NextFrame();
    co_return std::make_unique<int>(value);
}

Task<int> Unbox() {
    // The awaited task is a temporary, and a unique_ptr cannot be copied, so this compiles only if
    // the await moves the result out.
    std::unique_ptr<int> box = co_await MakeBox(5);
    co_return *box;
}

TEST(TaskTest, AwaitingATemporaryMovesAMoveOnlyResult) {
    SteppedFrames frames;
    Task<int> task = Unbox();
    frames.Step(DT);
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), 5);
}

TEST(TaskTest, ResultOfAnUnfinishedOrEmptyTaskIsAMisuse) {
    SteppedFrames frames;
    Task<int> running = AfterFrames(1, 3);
    EXPECT_THROW(running.Result(), std::logic_error);
    // A default-constructed task has no coroutine behind it. It never counts as done, and Result()
    // throws the same logic_error as for a running task.
    Task<int> empty;
    EXPECT_FALSE(empty.IsDone());
    EXPECT_THROW(empty.Result(), std::logic_error);
}

// The unnamed probe is moved into the coroutine's state and lives as long as that state, so
// `freed` shows when the state is released. `finished` is counted separately, to tell running to
// the end from being torn down.
Task<int> Counted(FrameProbe, int& finished) {
    co_await NextFrame();
    ++finished;
    co_return 1;
}

TEST(TaskTest, DestroyingTheTaskBeforeItFinishesLetsItRunOnAndFreeItself) {
    SteppedFrames frames;
    int freed = 0, finished = 0;
    { Task<int> task = Counted(FrameProbe(freed), finished); }
    // The handle is gone but the coroutine is still suspended, so its state must still exist.
    // After the step it has both finished and freed itself.
    EXPECT_EQ(freed, 0);
    frames.Step(DT);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(freed, 1);
}

TEST(TaskTest, DestroyingAFinishedTaskFreesItsState) {
    SteppedFrames frames;
    int freed = 0, finished = 0;
    {
        Task<int> task = Counted(FrameProbe(freed), finished);
        // Here the task finishes while its handle is still held, so the state has to wait for the
        // handle's destructor at the end of the block.
        frames.Step(DT);
        EXPECT_EQ(freed, 0);  // kept for Result()
        EXPECT_EQ(task.Result(), 1);
    }
    EXPECT_EQ(freed, 1);
}

Task<int> AwaitOwned(Task<int>& task) {
    co_return co_await task * 10;
}

TEST(TaskTest, TaskDestroyedWhileAnotherCoroutineAwaitsItStillDeliversItsResult) {
    SteppedFrames frames;
    int freed = 0, finished = 0;
    auto owner = std::make_unique<Task<int>>(Counted(FrameProbe(freed), finished));
    Task<int> waiter = AwaitOwned(*owner);
    // The waiter is already suspended in its co_await and does not read its reference to the task
    // again, so the handle can go. The result still arrives: 1 * 10 = 10.
    owner.reset();
    frames.Step(DT);
    ASSERT_TRUE(waiter.IsDone());
    EXPECT_EQ(waiter.Result(), 10);
    EXPECT_EQ(freed, 1);
}

Task<int> Second(Task<int>& task) {
    co_return co_await task;
}

TEST(TaskTest, ASecondAwaiterOfTheSameTaskIsAMisuse) {
    SteppedFrames frames;
    Task<int> shared = AfterFrames(1, 4);
    // The first coroutine takes the only awaiter place. The second one faults at once, before any
    // step, and the first still receives its 4.
    Task<int> first = Second(shared);
    Task<int> second = Second(shared);
    ASSERT_TRUE(second.IsFaulted());
    EXPECT_THROW(second.Result(), std::logic_error);
    frames.Step(DT);
    EXPECT_EQ(first.Result(), 4);
}

Task<> Canceled(CancellationToken token) {
    co_await Delay(10, token);
}

Task<> Observed() {
    try {
        co_await FailAfterFrames(1, "handled");
    } catch (const std::exception&) {
    }
}

TEST(TaskTest, ForgottenOrDroppedTasksLogTheirUnobservedFaults) {
    Log::SetConsoleEnabled(false);
    SteppedFrames frames;
    CapturingLogSink log;
    // Each forgotten task fails at a different time: this one on the first step, the next on the
    // second, the last one before Forget() is even called.
    Forget(FailAfterFrames(1, "upload refused"), "save scene");
    Forget(FailAfterFrames(2, "no route"));
    Forget(FailAfterFrames(0, "bad header"), "open scene");  // already failed: reported at once
    EXPECT_THAT(log.Lines(LogLevel::Error),
                ElementsAre("Unobserved failure of task 'open scene': bad header"));
    { Task<int> dropped = FailAfterFrames(1, "dropped"); }
    // Lines come in order of failure, not of the Forget() calls: the first step adds "upload
    // refused" and "dropped", the second "no route". Only tasks given a name are quoted by it.
    frames.Steps(2, DT);
    EXPECT_THAT(log.Lines(LogLevel::Error),
                ElementsAre("Unobserved failure of task 'open scene': bad header",
                            "Unobserved failure of task 'save scene': upload refused",
                            "Unobserved task failure: dropped", "Unobserved task failure: no route"));
}

TEST(TaskTest, ForgettingDoesNotLogCancellationsOrFailuresSomeoneCaught) {
    Log::SetConsoleEnabled(false);
    SteppedFrames frames;
    CapturingLogSink log;
    CancellationSource source;
    Forget(Canceled(source.Token()), "tutorial");
    Forget(Observed(), "observer");
    // The first task ends as canceled and the second catches its failure after one step, so
    // neither leaves a fault to report.
    source.Cancel();
    frames.Steps(2, DT);
    EXPECT_THAT(log.Lines(), IsEmpty());

    // A finished task the holder never looked at is the holder's to inspect, not the log's.
    { Task<int> held = FailAfterFrames(0, "held"); }
    EXPECT_THAT(log.Lines(), IsEmpty());
}

}  // namespace
}  // namespace Kelvo3D::Platform
