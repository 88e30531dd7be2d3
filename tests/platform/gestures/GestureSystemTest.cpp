// Arbitration between recognizers, cancellation, the UI and misbehaving listeners.

#include "platform/gestures/GestureSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "platform/gestures/LongPressGestureRecognizer.h"
#include "platform/gestures/PanGestureRecognizer.h"
#include "platform/gestures/PinchGestureRecognizer.h"
#include "platform/gestures/RotateGestureRecognizer.h"
#include "platform/gestures/TapGestureRecognizer.h"
#include "tests/platform/gestures/GestureFixture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Testing::StateLog;

// Adds one journal shared by several recognizers, so a test can check the order of their reports
// against each other and not just each one's own states.
class GestureSystemTest : public Testing::GestureTest {
protected:
    // "name:State" of every listed recognizer, in the order they were reported.
    void Journal(GestureRecognizer& recognizer, std::string name) {
        // The name is captured by value because the handler outlives this call. The subscription
        // goes into the member list, since it would unsubscribe if it were dropped here.
        _subscriptions.push_back(recognizer.OnStateUpdated.SubscribeScoped(
            [this, name](GestureRecognizer& r) { journal.push_back(name + ":" + ToString(r.State())); }));
    }

    std::vector<std::string> journal;

private:
    // Declared after the journal and so destroyed before it: no handler is left that could write
    // to a dead vector.
    std::vector<ScopedSubscription> _subscriptions;
};

TEST_F(GestureSystemTest, ASingleTapWaitsForTheDoubleTapToFail) {
    auto doubleTap = Make<TapGestureRecognizer>();
    doubleTap->NumberOfTapsRequired = 2;
    auto tap = Make<TapGestureRecognizer>();
    // Holds the single tap's result back until the double tap has failed.
    tap->RequireFailureOf(*doubleTap);
    Journal(*doubleTap, "double");
    Journal(*tap, "single");

    Tap({{300, 300}});
    EXPECT_THAT(journal, IsEmpty()) << "the lift alone decides nothing: a second tap may follow";
    Wait(0.25);
    EXPECT_THAT(journal, IsEmpty());
    // Together with the wait above this makes 21 frames, about 0.35 s after the lift was seen. The
    // double tap thus gives up somewhere between 0.25 s and 0.35 s.
    Wait(0.1);
    // The order matters: the failure comes first and releases the tap that was held back.
    EXPECT_THAT(journal, ElementsAre("double:Failed", "single:Ended"));
    // The held tap still reports where the finger was, long after it has gone.
    EXPECT_EQ(tap->Focus(), Vector2(300, 300));
}

TEST_F(GestureSystemTest, ADoubleTapLeavesNoSingleTap) {
    auto doubleTap = Make<TapGestureRecognizer>();
    doubleTap->NumberOfTapsRequired = 2;
    auto tap = Make<TapGestureRecognizer>();
    tap->RequireFailureOf(*doubleTap);
    Journal(*doubleTap, "double");
    Journal(*tap, "single");

    Tap({{300, 300}});
    // Four frames are about 0.07 s, well inside the time allowed for a second tap, and the 5 px
    // offset of that tap is tolerated.
    Frames(4);
    Tap({{305, 300}});
    // Long enough for a wrongly held single tap to show up late.
    Wait(0.5);

    EXPECT_THAT(journal, ElementsAre("double:Ended", "single:Failed"));
}

TEST_F(GestureSystemTest, ATapHeldBackComesBeforeTheDragThatEndsItsWait) {
    auto doubleTap = Make<TapGestureRecognizer>();
    doubleTap->NumberOfTapsRequired = 2;
    auto tap = Make<TapGestureRecognizer>();
    tap->RequireFailureOf(*doubleTap);
    auto press = Make<LongPressGestureRecognizer>();
    press->MinimumDuration = 0.1;
    Journal(*doubleTap, "double");
    Journal(*tap, "single");
    Journal(*press, "press");

    Tap({{300, 300}});
    Frames(2);
    Down(0, {300, 300});  // the second press is held: a drag, not a double tap
    Wait(0.2);

    // The first "press:Failed" belongs to the short tap, held for two frames instead of 0.1 s.
    // During the second press the double tap fails, which releases the waiting single tap, and
    // both are reported before the long press begins. A listener therefore gets the tap before the
    // drag that followed it.
    EXPECT_THAT(journal, ElementsAre("press:Failed", "double:Failed", "single:Ended", "press:Began"));
}

TEST_F(GestureSystemTest, ALongPressThatBeginsFailsTheTapOnTheSameFinger) {
    auto tap = Make<TapGestureRecognizer>();
    auto press = Make<LongPressGestureRecognizer>();
    press->MinimumDuration = 0.1;
    Journal(*tap, "tap");
    Journal(*press, "press");

    // Twelve frames are 0.2 s, so the long press begins while the finger is down. The tap must
    // fail at that point rather than end on the lift.
    Tap({{300, 300}}, 12);

    EXPECT_THAT(journal, ElementsAre("tap:Failed", "press:Began", "press:Ended"));
}

TEST_F(GestureSystemTest, PinchAndRotateRunTogetherOnlyWhenAllowed) {
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "allowed" : "not allowed");
        auto pinch = Make<PinchGestureRecognizer>();
        auto rotate = Make<RotateGestureRecognizer>();
        // Permission given on one side is enough for both to run.
        if (together) pinch->AllowSimultaneous(*rotate);
        // Both rounds share one fixture, so the first round's entries have to go before the second
        // is judged.
        journal.clear();
        Journal(*pinch, "pinch");
        Journal(*rotate, "rotate");
        const Vector2 centre(540, 960);

        Down(0, centre - Vector2(100, 0));
        Down(1, centre + Vector2(100, 0));
        Frames(1);
        // Spread and turn at once, in steps.
        for (int step = 1; step <= 4; ++step) {
            // At step 1 the radius is 115 px, so the span grows from 200 to 230 px, past the 16 px
            // threshold, while a turn of 0.1 rad is still short of it. At step 2 the turn is 0.2
            // rad and passes too, which leaves steps 3 and 4 for "rotate:Executing".
            const float angle = 0.1f * static_cast<float>(step);
            const float radius = 100.0f + 15.0f * static_cast<float>(step);
            Move(0, centre - radius * Vector2(std::cos(angle), std::sin(angle)));
            Move(1, centre + radius * Vector2(std::cos(angle), std::sin(angle)));
            Frames(1);
        }
        Up(0);
        Up(1);
        Frames(1);

        if (together) {
            EXPECT_THAT(journal, Contains("pinch:Executing"));
            EXPECT_THAT(journal, Contains("rotate:Executing"));
            EXPECT_EQ(journal.back(), "rotate:Ended");
        } else {
            // The pinch passes its threshold first (15 px of spread against 10 px of arc).
            EXPECT_THAT(journal, ElementsAre("rotate:Failed", "pinch:Began", "pinch:Executing", "pinch:Executing",
                                             "pinch:Executing", "pinch:Ended"));
        }
        // The system would otherwise keep this pair, and it would compete with the new pair of the
        // next round for the same fingers.
        system->Remove(*pinch);
        system->Remove(*rotate);
        Frames(1);
    }
}

struct CancelCase {
    const char* Name;
    // Takes the running gesture away. The touch case ignores its argument and acts on finger 0
    // instead.
    std::function<void(GestureRecognizer&)> Cancel;
};
void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.Name; }

class CancelTest : public GestureSystemTest, public ::testing::WithParamInterface<CancelCase> {};

const CancelCase CANCEL_CASES[] = {
    {"TouchTakenAwayBySystem", [](GestureRecognizer&) { ASSERT_TRUE(Input::CancelTouch(0)); }},
    {"CancelCalled", [](GestureRecognizer& r) { r.Cancel(); }},
    {"Disabled", [](GestureRecognizer& r) { r.SetEnabled(false); }},
    {"RemovedFromTheSystem", [](GestureRecognizer& r) { r.System()->Remove(r); }},
};

TEST_P(CancelTest, ARunningGestureThatIsTakenAwayReportsCancelledAndThenNothing) {
    auto pan = Make<PanGestureRecognizer>();
    StateLog log(*pan);

    Down(0, {100, 100});
    Frames(1);
    Move(0, {100, 200});
    Frames(1);
    // The test means nothing unless the pan is running, so it stops here if it is not.
    ASSERT_THAT(log.States, ElementsAre("Began"));
    GetParam().Cancel(*pan);
    Frames(1);
    // Only the first case takes the finger away, and moving a finger that is gone would fail the
    // fixture's own assertion. In the other cases the finger stays down and travels another 100
    // px, which must not start the pan again.
    if (Input::IsFingerDown(0)) {
        Move(0, {100, 300});
        Frames(1);
        Up(0);
    }
    Frames(2);

    EXPECT_THAT(log.States, ElementsAre("Began", "Cancelled"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelTest, ::testing::ValuesIn(CANCEL_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GestureSystemTest, AfterACancelTheNextGestureIsRecognisedAgain) {
    auto pan = Make<PanGestureRecognizer>();
    StateLog log(*pan);
    Down(0, {100, 100});
    Frames(1);
    Move(0, {100, 200});
    Frames(1);
    pan->Cancel();
    // A finger that was down during the cancel does not begin a new pan, so it has to lift and
    // press again.
    Up(0);
    Frames(2);
    Down(0, {100, 100});
    Frames(1);
    Move(0, {100, 200});
    Frames(1);
    EXPECT_THAT(log.States, ElementsAre("Began", "Cancelled", "Began"));
}

TEST_F(GestureSystemTest, MoreFingersThanARunningGestureTakesEndItOnce) {
    auto press = Make<LongPressGestureRecognizer>();
    press->MinimumDuration = 0.1;
    auto pinch = Make<PinchGestureRecognizer>();
    Journal(*press, "press");
    Journal(*pinch, "pinch");

    Down(0, {300, 300});
    // The long press begins after 0.1 s and claims the finger, which fails the pinch before a
    // second finger has landed.
    Wait(0.2);
    Down(1, {600, 300});
    Frames(1);
    // The span grows from 300 to 450 px, far past the pinch threshold, so silence from the pinch
    // shows that it cannot take over fingers from the press, even after the press has ended.
    Move(0, {250, 300});
    Move(1, {700, 300});
    Frames(2);
    Up(0);
    Up(1);
    Frames(2);

    EXPECT_THAT(journal, ElementsAre("pinch:Failed", "press:Began", "press:Ended"))
        << "the pinch lost those fingers to the press";
}

TEST_F(GestureSystemTest, TouchesThatWentDownOnAWidgetBelongToTheUi) {
    auto& canvas = MakeCanvas();
    ImageBox(canvas, "Panel", 0, 0, 1080, 200);
    auto tap = Make<TapGestureRecognizer>();
    StateLog log(*tap);

    Tap({{500, 100}});
    // Rules out a tap that is merely reported late.
    Wait(0.5);
    EXPECT_THAT(log.States, IsEmpty()) << "over the panel";
    Tap({{500, 800}});
    EXPECT_THAT(log.States, ElementsAre("Ended")) << "above it";

    // The same point on the panel now counts as a tap, so it was this setting and not the position
    // that blocked the first one.
    system->SetIgnoreTouchesOverUi(false);
    Wait(0.5);
    Tap({{500, 100}});
    EXPECT_THAT(log.States, ElementsAre("Ended", "Ended"));
}

TEST_F(GestureSystemTest, FingersAlreadyDownWhenARecognizerArrivesAreNotItsOwn) {
    Down(0, {300, 300});
    // The touch is two frames old before either recognizer exists.
    Frames(2);
    auto press = Make<LongPressGestureRecognizer>();
    press->MinimumDuration = 0.1;
    auto pan = Make<PanGestureRecognizer>();
    StateLog pressLog(*press), panLog(*pan);
    // Three times the required duration, followed by a 300 px move: enough to begin either gesture
    // if the old touch counted. The logs stay empty, without even a Failed.
    Wait(0.3);
    Move(0, {300, 600});
    Frames(1);
    Up(0);
    Frames(1);
    EXPECT_THAT(pressLog.States, IsEmpty());
    EXPECT_THAT(panLog.States, IsEmpty());

    // A fresh press with the same finger works, so only the earlier touch was excluded.
    Down(0, {300, 300});
    Wait(0.2);
    EXPECT_THAT(pressLog.States, ElementsAre("Began"));
}

TEST_F(GestureSystemTest, AFailingListenerIsLoggedAndTheOtherRecognizersStillRun) {
    // Created first, so that it is already collecting lines when the listener throws.
    CapturingLogSink sink;
    auto first = Make<PanGestureRecognizer>();
    auto second = Make<PanGestureRecognizer>();
    // Lets both pans run on the same finger; otherwise one beginning would keep the other from
    // doing so, and the second log would prove nothing.
    first->AllowSimultaneous(*second);
    // Event::Raise lets a handler's exception through, so the system has to catch it for the frame
    // to go on.
    auto subscription = first->OnStateUpdated.SubscribeScoped([](GestureRecognizer&) { throw std::runtime_error("boom"); });
    StateLog log(*second);

    Down(0, {100, 100});
    Frames(1);
    Move(0, {100, 200});
    Frames(1);

    EXPECT_THAT(log.States, ElementsAre("Began"));
    EXPECT_THAT(sink.Lines(), Contains(HasSubstr("[Gestures] a gesture listener failed: boom")));
}

TEST_F(GestureSystemTest, RequireFailureOfRejectsItselfAndUnsharedRecognizers) {
    auto tap = Make<TapGestureRecognizer>();
    // Lives on the stack with no shared_ptr owning it, unlike the recognizers from Make.
    TapGestureRecognizer loose;
    // A tap waiting for its own failure could never be reported, so the call is refused at once.
    EXPECT_THROW(tap->RequireFailureOf(*tap), std::invalid_argument);
    EXPECT_THROW(tap->RequireFailureOf(loose), std::invalid_argument);
}

}  // namespace
}  // namespace Kelvo3D::Platform
