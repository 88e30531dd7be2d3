/*
 * Checks that a capturing log sink collects lines in order, filters them by level, and stops
 * collecting when it goes out of scope.
 */
#include "platform/host/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;

TEST(LogTest, CapturingSinkSeesLinesByLevelOnlyWhileAlive) {
    Log::SetConsoleEnabled(false);
    {
        CapturingLogSink log;
        Log::Info("one");
        Log::Warning("two");
        Log::Error("three");
        EXPECT_THAT(log.Lines(), ElementsAre("one", "two", "three"));
        EXPECT_THAT(log.Lines(LogLevel::Warning), ElementsAre("two"));
    }
    // Created after the first sink is gone; it must not see the earlier lines.
    CapturingLogSink later;
    Log::Info("four");
    EXPECT_THAT(later.Lines(), ElementsAre("four"));
}

}  // namespace
}  // namespace Kelvo3D::Platform
