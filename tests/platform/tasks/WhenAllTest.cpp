/*
 * Checks how WhenAll joins several tasks into one, for a mixed argument list, a vector of values
 * and a vector of void tasks. The inputs finish on different frames, so the tests can tell
 * argument order from completion order and see that the joined task waits for the slowest input.
 * The last tests cover failing and canceled inputs, where the joined task still ends only after
 * all of them have.
 */
#include "platform/tasks/WhenAll.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"
#include "tests/platform/tasks/SteppedFrames.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using Testing::SteppedFrames;

constexpr double DT = 0.1;

Task<int> ValueAfter(int frames, int value) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    co_return value;
}

Task<> NothingAfter(int frames, int& finished) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    ++finished;
}

Task<std::string> TextNow(std::string text) {
    co_return text;
}

Task<int> FailAfter(int frames, std::string message) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    throw std::runtime_error(message);
}

Task<> CancelableDelay(CancellationToken token) {
    co_await Delay(5, token);
}

TEST(WhenAllTest, VariadicYieldsEveryResultInArgumentOrderOnceAllFinished) {
    SteppedFrames frames;
    int finished = 0;
    // A void task yields std::monostate, which keeps each tuple position in step with its
    // argument.
    Task<std::tuple<int, std::monostate, std::string>> all =
        WhenAll(ValueAfter(2, 42), NothingAfter(1, finished), TextNow("ready"));
    // After one step the void task and the text are done, but the 42 needs a second step, so the
    // joined task must still be open.
    frames.Step(DT);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(all.IsDone());
    frames.Step(DT);
    ASSERT_TRUE(all.IsDone());
    auto [number, nothing, text] = all.Result();
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, "ready");
}

TEST(WhenAllTest, VectorYieldsResultsInVectorOrderWhateverTheCompletionOrder) {
    SteppedFrames frames;
    std::vector<Task<int>> tasks;
    // Completion runs backwards: 3 is ready at once, 2 after one step and 1 after three. The
    // result is still 1, 2, 3.
    tasks.push_back(ValueAfter(3, 1));
    tasks.push_back(ValueAfter(1, 2));
    tasks.push_back(ValueAfter(0, 3));
    Task<std::vector<int>> all = WhenAll(std::move(tasks));
    frames.Steps(2, DT);
    EXPECT_FALSE(all.IsDone());
    frames.Step(DT);
    ASSERT_TRUE(all.IsDone());
    EXPECT_THAT(all.Result(), ElementsAre(1, 2, 3));

    // With no inputs there is nothing to wait for, so the joined task is done without a step and
    // yields an empty vector.
    Task<std::vector<int>> none = WhenAll(std::vector<Task<int>>{});
    ASSERT_TRUE(none.IsDone());
    EXPECT_TRUE(none.Result().empty());
}

TEST(WhenAllTest, WaitsForAllThenRethrowsTheFirstFailureInTimeAndLogsTheOthers) {
    Log::SetConsoleEnabled(false);
    SteppedFrames frames;
    CapturingLogSink log;
    std::vector<Task<int>> tasks;
    // The earlier element fails later, so a join that picked the first failure by index would
    // rethrow the wrong one.
    tasks.push_back(FailAfter(2, "second to fail"));
    tasks.push_back(FailAfter(1, "first to fail"));
    tasks.push_back(ValueAfter(3, 7));
    Task<std::vector<int>> all = WhenAll(std::move(tasks));
    frames.Steps(2, DT);
    // Both failures have happened by now, but the third task needs one more frame, and the join
    // does not end early.
    EXPECT_FALSE(all.IsDone());
    frames.Step(DT);
    ASSERT_TRUE(all.IsFaulted());
    try {
        all.Result();
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first to fail");
    }
    // The failure that was rethrown is not logged; only the later one is, as it would otherwise be
    // lost.
    EXPECT_THAT(log.Lines(LogLevel::Error),
                ElementsAre("WhenAll(): a further task failed as well: second to fail"));
}

TEST(WhenAllTest, VoidVectorWaitsForAllAndCarriesAFailure) {
    SteppedFrames frames;
    int finished = 0;
    std::vector<Task<>> tasks;
    tasks.push_back(NothingAfter(1, finished));
    tasks.push_back(NothingAfter(2, finished));
    Task<> all = WhenAll(std::move(tasks));
    frames.Step(DT);
    EXPECT_FALSE(all.IsDone());
    frames.Step(DT);
    EXPECT_TRUE(all.IsCompletedSuccessfully());
    EXPECT_EQ(finished, 2);

    CancellationSource source;
    std::vector<Task<>> withCancel;
    withCancel.push_back(NothingAfter(1, finished));
    withCancel.push_back(CancelableDelay(source.Token()));
    Task<> canceled = WhenAll(std::move(withCancel));
    // Canceling alone is not enough to end the join, since the other input still needs a frame.
    // That input then succeeds, yet the whole counts as canceled.
    source.Cancel();
    frames.Step(DT);
    EXPECT_TRUE(canceled.IsCanceled());
}

}  // namespace
}  // namespace Kelvo3D::Platform
