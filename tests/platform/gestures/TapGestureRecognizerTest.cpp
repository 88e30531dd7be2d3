/*
 * Plays scripted fingers to tap recognizers frame by frame and checks the states they report. Each
 * test makes its recognizers, hooks a StateLog to each of them, then presses, moves and lifts
 * fingers, stepping frames in between so the input is processed. The parameterized suites take
 * their limits of distance, time and finger count from tables; the plain tests cover fingers that
 * lift one by one and a touch that is cancelled.
 */
#include "platform/gestures/TapGestureRecognizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/platform/gestures/GestureFixture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::IsEmpty;
using Testing::StateLog;

class TapTest : public Testing::GestureTest {};

struct SingleTapCase {
    const char* Name;
    float Dpi;
    float MovePixels;  // how far the finger slides while down
    int HoldFrames;
    bool Recognized;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type; failures then show the name instead of raw bytes.
void PrintTo(const SingleTapCase& c, std::ostream* out) { *out << c.Name; }

// WithParamInterface adds just the parameter, because the fixture already brings the test base
// class.
class SingleTapTest : public TapTest, public ::testing::WithParamInterface<SingleTapCase> {};

// The movement limit is 0.15 in: 40 px is 0.25 in on a 160 dpi screen but 0.083 in at 480 dpi.
const SingleTapCase SINGLE_TAP_CASES[] = {
    {"Still", 160.0f, 0.0f, 2, true},
    {"SlideWithinLimitLowDpi", 160.0f, 20.0f, 2, true},
    {"SlideBeyondLimitLowDpi", 160.0f, 40.0f, 2, false},
    {"SameSlideWithinLimitHighDpi", 480.0f, 40.0f, 2, true},
    {"SlideBeyondLimitHighDpi", 480.0f, 80.0f, 2, false},
    {"HeldWithinDuration", 160.0f, 0.0f, 29, true},
    {"HeldTooLong", 160.0f, 0.0f, 32, false},
};

TEST_P(SingleTapTest, RecognisedOnLiftOnlyWhenTheFingerStaysAndLiftsSoon) {
    const SingleTapCase& c = GetParam();
    host.GetScreen().Dpi = c.Dpi;
    auto tap = Make<TapGestureRecognizer>();
    StateLog log(*tap);

    Down(0, {500, 500});
    Frames(1);
    if (c.MovePixels > 0.0f) Move(0, {500 + c.MovePixels, 500});
    // One frame has passed since the press, so a case of 29 steps 28 more here and the finger is
    // down for 29 in all.
    Frames(c.HoldFrames - 1);
    // Both limits take effect during the hold: 80 px at 480 dpi is 0.167 in, over the limit, and
    // has failed before any lift.
    EXPECT_EQ(tap->State(), c.Recognized ? GestureState::Possible : GestureState::Failed) << "fails while still down";
    Up(0);
    Frames(1);

    if (c.Recognized) {
        EXPECT_THAT(log.States, ElementsAre("Ended"));
        EXPECT_EQ(tap->Focus(), Vector2(500 + c.MovePixels, 500)) << "focus is where the finger lifted";
    } else {
        EXPECT_THAT(log.States, ElementsAre("Failed"));
    }
    Frames(1);
    EXPECT_EQ(tap->State(), GestureState::Possible) << "ready again once the finger is gone";
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SingleTapTest, ::testing::ValuesIn(SINGLE_TAP_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

struct DoubleTapCase {
    const char* Name;
    int GapFrames;      // frames without a finger between the taps
    float SecondTapDx;  // where the second tap lands, from the first
    bool Recognized;
};
void PrintTo(const DoubleTapCase& c, std::ostream* out) { *out << c.Name; }

class DoubleTapTest : public TapTest, public ::testing::WithParamInterface<DoubleTapCase> {};

// The window is 0.3 s (18 frames) between the lift and the next press; places within 0.25 in (40 px).
const DoubleTapCase DOUBLE_TAP_CASES[] = {
    {"QuickAndClose", 5, 0.0f, true},
    {"NearTheEndOfTheWindow", 16, 0.0f, true},
    {"BeyondTheWindow", 24, 0.0f, false},
    {"SecondTapTooFarAway", 5, 60.0f, false},
    {"SecondTapNearby", 5, 30.0f, true},
};

TEST_P(DoubleTapTest, TwoTapsCloseInTimeAndPlace) {
    const DoubleTapCase& c = GetParam();
    auto doubleTap = Make<TapGestureRecognizer>();
    doubleTap->NumberOfTapsRequired = 2;
    StateLog log(*doubleTap);

    Tap({{300, 300}});
    EXPECT_THAT(log.States, IsEmpty()) << "one tap of two is nothing yet";
    // Steps one frame fewer than the case's gap: 5 becomes 4.
    Frames(c.GapFrames - 1);
    Tap({{300 + c.SecondTapDx, 300}});
    // Outlasts the 0.3 s window, so a recognizer still waiting for another tap has given up before
    // the log is read.
    Wait(0.5);

    // A failed case may log more than one failure, since the second tap can open a new attempt
    // that also runs out; what counts is that no attempt ended as recognized.
    if (c.Recognized)
        EXPECT_THAT(log.States, ElementsAre("Ended"));
    else
        EXPECT_THAT(log.States, AllOf(Contains("Failed"), Not(Contains("Ended"))));
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleTapTest, ::testing::ValuesIn(DOUBLE_TAP_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

struct FingerCountCase {
    const char* Name;
    int Fingers;
    // The whole state log expected from the recognizer that wants one, two or three fingers.
    std::vector<std::string> OneFinger, TwoFingers, ThreeFingers;
};
void PrintTo(const FingerCountCase& c, std::ostream* out) { *out << c.Name; }

class TapFingerCountTest : public TapTest, public ::testing::WithParamInterface<FingerCountCase> {};

const FingerCountCase FINGER_COUNT_CASES[] = {
    {"One", 1, {"Ended"}, {"Failed"}, {"Failed"}},
    {"Two", 2, {"Failed"}, {"Ended"}, {"Failed"}},
    {"Three", 3, {"Failed"}, {"Failed"}, {"Ended"}},
    {"FourIsMoreThanAnyWants", 4, {"Failed"}, {"Failed"}, {"Failed"}},
};

TEST_P(TapFingerCountTest, EachRecognizerTakesOnlyItsNumberOfFingers) {
    const FingerCountCase& c = GetParam();
    auto one = Make<TapGestureRecognizer>();
    auto two = Make<TapGestureRecognizer>();
    two->SetNumberOfTouchesRequired(2);
    auto three = Make<TapGestureRecognizer>();
    three->SetNumberOfTouchesRequired(3);
    // All three watch the same touches, so each case also shows that one recognizer's success does
    // not change what the others report.
    StateLog oneLog(*one), twoLog(*two), threeLog(*three);

    std::vector<Vector2> fingers;
    // Fingers stand 60 px apart in a row: x is 200, 260, 320 and 380 for four.
    for (int f = 0; f < c.Fingers; ++f) fingers.push_back({200.0f + 60.0f * static_cast<float>(f), 400.0f});
    Tap(fingers);

    EXPECT_EQ(oneLog.States, c.OneFinger);
    EXPECT_EQ(twoLog.States, c.TwoFingers);
    EXPECT_EQ(threeLog.States, c.ThreeFingers);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapFingerCountTest, ::testing::ValuesIn(FINGER_COUNT_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TapTest, AMultiFingerTapReportsItsFingersEvenWhenTheyLiftOneByOne) {
    auto two = Make<TapGestureRecognizer>();
    two->SetNumberOfTouchesRequired(2);
    StateLog log(*two);

    Down(0, {100, 100});
    Frames(1);
    Down(1, {300, 100});
    Frames(2);
    Up(1);
    Frames(1);
    EXPECT_THAT(log.States, IsEmpty()) << "one finger is still down";
    Up(0);
    Frames(1);

    ASSERT_THAT(log.States, ElementsAre("Ended"));
    // The touches must outlast their lifts, or a handler of the ended state could not tell which
    // fingers tapped. The size is asserted first because the next lines index into the list.
    ASSERT_EQ(two->CurrentTouches().size(), 2u);
    EXPECT_EQ(two->CurrentTouches()[0].FingerId, 0);
    EXPECT_EQ(two->CurrentTouches()[1].FingerId, 1);
    // The focus is the midpoint of the two fingers: (100 + 300) / 2 = 200, although finger 1 left
    // earlier.
    EXPECT_EQ(two->Focus(), Vector2(200, 100));
}

TEST_F(TapTest, ACancelledTouchIsNoTap) {
    auto tap = Make<TapGestureRecognizer>();
    StateLog log(*tap);
    Down(0, {100, 100});
    Frames(1);
    // The cancellation has to take effect, or the finger would stay down and the log would say
    // nothing about cancelling.
    ASSERT_TRUE(Input::CancelTouch(0));
    Frames(2);
    EXPECT_THAT(log.States, ElementsAre("Failed"));
}

}  // namespace
}  // namespace Kelvo3D::Platform
