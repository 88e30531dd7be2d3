/*
 * Checks the registry of start-up steps: main steps are coroutines run one after another in the
 * order of their places, scene steps are plain calls that receive a shared context. A test adds
 * steps through the static functions, which work on the current host, then runs them and compares
 * the names collected in Ran. Main sequences need the host to be ticked, since a step may wait for
 * frames; scene steps finish within the call.
 */
#include "appservices/StartupSteps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::AppServices {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StartupStepsTest : public ::testing::Test {
protected:
    StartupStepsTest() { Platform::Log::SetConsoleEnabled(false); }

    void RunToEnd(Platform::Task<void>& task) {
        // Gives the task at most 60 frames, so a sequence that never ends fails the test and does
        // not hang it.
        for (int i = 0; i < 60 && !task.IsDone(); ++i) HostInstance.Tick(1.0 / 60.0);
        ASSERT_TRUE(task.IsDone());
    }

    Platform::CapturingLogSink Log;
    Platform::Host HostInstance;
    std::vector<std::string> Ran;
};

// Steps added in any order run by their place, and in the order added within one place; a step
// waits for the one before it even when that one takes frames.
TEST_F(StartupStepsTest, MainPlacesRunInOrderAndStepsInTheOrderAdded) {
    auto step = [this](std::string name, int frames) {
        // The captures live in the lambda object and not in the coroutine frame, so the stored
        // lambda must outlive the coroutine, which reads name again after its last wait.
        return [this, name, frames]() -> Platform::Task<void> {
            Ran.push_back(name + " begins");
            for (int i = 0; i < frames; ++i) {
                auto frame = Platform::NextFrame();
                co_await frame;
            }
            Ran.push_back(name + " ends");
        };
    };
    // Added first but expected last, because the place decides and not the moment of adding. The
    // two Backend steps keep their own order.
    StartupSteps::Add(MainPlace::Controllers, "controllers", step("controllers", 0));
    StartupSteps::Add(MainPlace::Backend, "cloud", step("cloud", 2));
    StartupSteps::Add(MainPlace::Backend, "second cloud step", step("second", 0));
    StartupSteps::Add(MainPlace::Materials, "materials", step("materials", 1));

    auto run = StartupSteps::RunMain();
    RunToEnd(run);
    run.Result();
    EXPECT_THAT(Ran, ElementsAre("cloud begins", "cloud ends", "second begins", "second ends", "materials begins",
                                 "materials ends", "controllers begins", "controllers ends"));
    // No step was added for analytics, so that place is noted in the log and the sequence moves
    // on.
    EXPECT_THAT(Log.Lines(), Contains("start-up: analytics (not built yet)"));
    EXPECT_THAT(StartupSteps::Names(MainPlace::Backend), ElementsAre("cloud", "second cloud step"));
}

TEST_F(StartupStepsTest, AFailingStepEndsTheSequenceWithItsFailure) {
    StartupSteps::Add(MainPlace::Backend, "cloud", []() -> Platform::Task<void> {
        // The co_return below is never reached, but it makes the lambda a coroutine. Without it
        // the exception would leave the call itself and not be held in the task.
        throw std::runtime_error("backend unreachable");
        co_return;
    });
    StartupSteps::Add(MainPlace::Analytics, "analytics", [this]() -> Platform::Task<void> {
        Ran.push_back("analytics");
        co_return;
    });
    auto run = StartupSteps::RunMain();
    RunToEnd(run);
    EXPECT_TRUE(run.IsFaulted());
    // Analytics comes after Backend, so its step must not start once the cloud step has failed.
    EXPECT_THAT(Ran, IsEmpty());
}

TEST_F(StartupStepsTest, SceneStepsShareTheirContextAndEachHostStartsWithNone) {
    std::optional<Document::KelvoScene> scene{std::in_place};
    scene->Id = "scene-1";
    StartupSteps::Add(ScenePlace::DesignerDocument, "document", [this](StartupContext& context) {
        Ran.push_back("opens " + (*context.Scene)->Id);
    });
    StartupSteps::Add(ScenePlace::TeamJoin, "team", [this](StartupContext&) { Ran.push_back("team"); });
    // The context points at the caller's optional and does not hold a scene of its own, which is
    // why the step dereferences twice to reach the Id.
    StartupContext context{.Scene = &scene};
    StartupSteps::Run(ScenePlace::DesignerDocument, context);
    // The team step is registered but belongs to another place, so running DesignerDocument leaves
    // it alone.
    EXPECT_THAT(Ran, ElementsAre("opens scene-1"));

    // A second host created while the first is alive becomes the one the static calls use, and it
    // starts without steps.
    Platform::Host next;
    EXPECT_THAT(StartupSteps::Names(ScenePlace::DesignerDocument), IsEmpty());
    StartupSteps::Run(ScenePlace::TeamJoin);
    EXPECT_THAT(Ran, ElementsAre("opens scene-1")) << "the other host's steps stay with it";
}

}  // namespace
}  // namespace Kelvo3D::AppServices
