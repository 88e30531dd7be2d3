// Pan, pinch, rotate and long press: thresholds, amounts and ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "platform/gestures/LongPressGestureRecognizer.h"
#include "platform/gestures/PanGestureRecognizer.h"
#include "platform/gestures/PinchGestureRecognizer.h"
#include "platform/gestures/RotateGestureRecognizer.h"
#include "tests/platform/gestures/GestureFixture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::StateLog;

class ContinuousGestureTest : public Testing::GestureTest {};

struct PanThresholdCase {
    const char* Name;
    float Dpi;
    // Applied along y in a single step after the press. The same 18 px is 0.1125 in at 160 dpi but
    // only 0.0375 in at 480 dpi, so it begins a pan on one screen and not on the other.
    float MovePixels;
    bool Began;
};
void PrintTo(const PanThresholdCase& c, std::ostream* out) { *out << c.Name; }

class PanThresholdTest : public ContinuousGestureTest, public ::testing::WithParamInterface<PanThresholdCase> {};

// The threshold is 0.1 in: 16 px at 160 dpi, 48 px at 480 dpi.
const PanThresholdCase PAN_THRESHOLD_CASES[] = {
    {"ShortOfItLowDpi", 160.0f, 14.0f, false},
    {"PastItLowDpi", 160.0f, 18.0f, true},
    {"SameMoveShortOfItHighDpi", 480.0f, 18.0f, false},
    {"PastItHighDpi", 480.0f, 50.0f, true},
};

TEST_P(PanThresholdTest, BeginsOnceTheCentreHasMovedTheThresholdInInches) {
    const PanThresholdCase& c = GetParam();
    // Replaces the 160 dpi set by the fixture's constructor, before any touch goes down.
    host.GetScreen().Dpi = c.Dpi;
    auto pan = Make<PanGestureRecognizer>();
    StateLog log(*pan);

    Down(0, {500, 500});
    // Gives the press a frame of its own, so that the move is seen as movement from a known
    // starting point.
    Frames(1);
    Move(0, {500, 500 + c.MovePixels});
    Frames(1);

    // The finger is not lifted, so a pan that began has no further state to report.
    if (c.Began)
        EXPECT_THAT(log.States, ElementsAre("Began"));
    else
        EXPECT_THAT(log.States, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PanThresholdTest, ::testing::ValuesIn(PAN_THRESHOLD_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ContinuousGestureTest, APanReportsCentreMovementAndAFingerLandingIsNoMovement) {
    auto pan = Make<PanGestureRecognizer>();
    std::vector<std::pair<std::string, Vector2>> updates;
    // The subscription has to be kept in a variable; a discarded one would unsubscribe at once and
    // the list would stay empty.
    auto subscription = pan->OnStateUpdated.SubscribeScoped(
        [&](GestureRecognizer& r) { updates.emplace_back(ToString(r.State()), r.Delta()); });

    Down(0, {100, 100});
    Frames(1);
    Move(0, {100, 130});  // past the threshold
    Frames(1);
    Move(0, {100, 160});
    Frames(1);
    Down(1, {700, 100});  // the centre jumps 300 px right
    Frames(1);
    // Both fingers move 10 px right, which takes the centre from (400, 130) to (410, 130): a delta
    // of (10, 0), with nothing left over from the jump before it.
    Move(0, {110, 160});
    Move(1, {710, 100});
    Frames(1);
    Up(0);
    Up(1);
    Frames(1);

    // Six frames after the press give four updates at most here: the frame in which the second
    // finger landed adds none.
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates[0].first, "Began");
    EXPECT_EQ(updates[1], std::pair(std::string("Executing"), Vector2(0, 30)));
    EXPECT_EQ(updates[2], std::pair(std::string("Executing"), Vector2(10, 0)));
    EXPECT_EQ(updates[3].first, "Ended");
}

TEST_F(ContinuousGestureTest, APanEndsWhenFewerThanItsMinimumRemain) {
    auto pan = Make<PanGestureRecognizer>();
    pan->SetMinimumNumberOfTouches(2);
    StateLog log(*pan);

    Down(0, {100, 100});
    Frames(1);
    // A move of 100 px is far past the 16 px threshold, so only the missing second finger holds
    // the pan back.
    Move(0, {100, 200});
    Frames(1);
    EXPECT_THAT(log.States, IsEmpty()) << "one finger is not enough";
    Down(1, {300, 200});
    Frames(1);
    // With two fingers down the centre goes from (200, 200) to (200, 250), and the pan begins.
    Move(0, {100, 250});
    Move(1, {300, 250});
    Frames(1);
    Up(1);
    Frames(1);
    // The remaining finger travels another 150 px, which must neither continue the ended pan nor
    // start a new one.
    Move(0, {100, 400});
    Frames(1);

    EXPECT_THAT(log.States, ElementsAre("Began", "Ended"));
}

struct LongPressCase {
    const char* Name;
    int HoldFrames;    // frames after the press before anything else happens
    float MovePixels;  // slid during the first frames, before the duration is up
    bool Began;
};
void PrintTo(const LongPressCase& c, std::ostream* out) { *out << c.Name; }

class LongPressTest : public ContinuousGestureTest, public ::testing::WithParamInterface<LongPressCase> {};

// 0.1 s is six frames after the press; the allowed movement is 0.25 in (40 px at 160 dpi).
const LongPressCase LONG_PRESS_CASES[] = {
    {"LiftedTooSoon", 5, 0.0f, false},
    {"HeldLongEnough", 7, 0.0f, true},
    {"SlidWithinAllowance", 7, 30.0f, true},
    {"SlidTooFarBeforeTheDuration", 7, 50.0f, false},
};

// A press that does not begin has to report Failed exactly once, whether the finger left too early
// or slid too far.
TEST_P(LongPressTest, BeginsAfterItsDurationUnlessTheFingerWanders) {
    const LongPressCase& c = GetParam();
    auto press = Make<LongPressGestureRecognizer>();
    press->MinimumDuration = 0.1;
    StateLog log(*press);

    Down(0, {400, 400});
    Frames(1);
    // A slide of 30 px is 0.1875 in and stays within the allowance; 50 px is 0.3125 in and exceeds
    // it.
    if (c.MovePixels > 0.0f) Move(0, {400 + c.MovePixels, 400});
    // The frame above counts as the first of HoldFrames. With 7 that is the press frame and six
    // more, 6/60 = 0.1 s; with 5 only four follow and the press is too short.
    Frames(c.HoldFrames - 1);
    Up(0);
    Frames(1);

    if (c.Began)
        EXPECT_THAT(log.States, ElementsAre("Began", "Ended"));
    else
        EXPECT_THAT(log.States, ElementsAre("Failed"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LongPressTest, ::testing::ValuesIn(LONG_PRESS_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ContinuousGestureTest, ALongPressMovesFreelyOnceBegunAndEndsWhereTheFingerLifts) {
    auto press = Make<LongPressGestureRecognizer>();
    press->MinimumDuration = 0.1;
    std::vector<std::string> updates;
    auto subscription = press->OnStateUpdated.SubscribeScoped([&](GestureRecognizer& r) {
        // Casting to int keeps the decimals of std::to_string out of the expected text.
        updates.push_back(std::string(ToString(r.State())) + "@" + std::to_string(int(r.Focus().x)) + " d" +
                          std::to_string(int(r.Delta().x)));
    });

    Down(0, {400, 400});
    // 0.2 s is 12 frames, twice the required duration, so the press has begun before the finger
    // moves.
    Wait(0.2);
    Move(0, {600, 400});  // far beyond the allowance: fine now
    Frames(1);
    Frames(1);  // still: no update
    Move(0, {650, 400});
    // The last move and the lift fall in the same frame. The Ended update still carries that move,
    // as "Ended@650 d50" shows, so the final 50 px are not lost.
    Up(0);
    Frames(1);

    EXPECT_THAT(updates, ElementsAre("Began@400 d0", "Executing@600 d200", "Ended@650 d50"));
}

TEST_F(ContinuousGestureTest, APinchReportsTheRatioOfEachUpdate) {
    auto pinch = Make<PinchGestureRecognizer>();
    std::vector<float> multipliers;
    StateLog log(*pinch);
    auto subscription = pinch->OnStateUpdated.SubscribeScoped([&](GestureRecognizer&) {
        // The Began update is left out, so the list holds only the ratios between successive
        // updates while the pinch runs.
        if (pinch->State() == GestureState::Executing) multipliers.push_back(pinch->ScaleMultiplier());
    });

    Down(0, {400, 500});
    Down(1, {600, 500});
    Frames(1);
    Move(1, {620, 500});  // span 220: past 0.1 in
    Frames(1);
    Move(1, {730, 500});  // 330
    Frames(1);
    Move(0, {510, 500});  // 220
    Frames(1);
    // One finger is enough to end the pinch; the other stays down.
    Up(0);
    Frames(1);

    EXPECT_THAT(log.States, ElementsAre("Began", "Executing", "Executing", "Ended"));
    ASSERT_EQ(multipliers.size(), 2u);
    // Each multiplier compares with the previous update, not with the start: 330/220 = 1.5, then
    // 220/330 = 0.667. Multiplied together they return to 1, as the span does.
    EXPECT_FLOAT_EQ(multipliers[0], 330.0f / 220.0f);
    EXPECT_FLOAT_EQ(multipliers[1], 220.0f / 330.0f);
}

// A plain ratio would give 0/100 = 0 when the fingers meet and 50/0, which is infinite, when they
// part. Neither may reach a listener, because a scale multiplied by it could not recover.
TEST_F(ContinuousGestureTest, FingersMeetingInAPinchGiveNoInfiniteOrMissingScale) {
    auto pinch = Make<PinchGestureRecognizer>();
    std::vector<float> multipliers;
    auto subscription = pinch->OnStateUpdated.SubscribeScoped([&](GestureRecognizer&) {
        if (pinch->State() == GestureState::Executing) multipliers.push_back(pinch->ScaleMultiplier());
    });

    Down(0, {400, 500});
    Down(1, {600, 500});
    Frames(1);
    Move(1, {500, 500});  // span 100
    Frames(1);
    Move(0, {500, 500});  // span 0
    Frames(1);
    Move(1, {550, 500});  // span 50, from nothing
    Frames(1);
    Move(1, {600, 500});  // 100
    Frames(1);

    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(multipliers.empty());
    for (float m : multipliers) EXPECT_TRUE(std::isfinite(m) && m > 0.0f) << m;
    // The last step, from 50 px to 100 px, is an ordinary ratio again: 2.
    EXPECT_FLOAT_EQ(multipliers.back(), 2.0f);
}

// A negative radius gives the opposite end of the diameter. Two fingers placed at -r and r
// therefore turn about a fixed centre with a constant span, which leaves rotation as the only
// change.
Vector2 OnCircle(Vector2 centre, float radius, float angle) {
    return centre + radius * Vector2(std::cos(angle), std::sin(angle));
}

struct RotateCase {
    const char* Name;
    float StartAngle;
    std::vector<float> Angles;  // line angles of the later updates
    // The turn that passes the threshold is not counted. For the first case that leaves 0.5 - 0.2
    // = 0.3, not 0.5; for the clockwise one 0.4 - 0.8 = -0.4.
    float ExpectedTotal;        // sum of the reported turns after Began
};
void PrintTo(const RotateCase& c, std::ostream* out) { *out << c.Name; }

class RotateTest : public ContinuousGestureTest, public ::testing::WithParamInterface<RotateCase> {};

// Half-span 100 px: the 0.1 in (16 px) arc threshold is passed after 0.16 rad.
const RotateCase ROTATE_CASES[] = {
    {"CounterClockwiseIsPositive", 0.0f, {0.2f, 0.3f, 0.5f}, 0.3f},
    {"ClockwiseIsNegative", 1.0f, {0.8f, 0.7f, 0.4f}, -0.4f},
    {"AcrossTheHalfTurnStaysSmall", 3.0f, {3.2f, 3.3f, 3.4f}, 0.2f},
};

TEST_P(RotateTest, ReportsEachUpdatesTurn) {
    const RotateCase& c = GetParam();
    auto rotate = Make<RotateGestureRecognizer>();
    float total = 0.0f;
    int updates = 0;
    auto subscription = rotate->OnStateUpdated.SubscribeScoped([&](GestureRecognizer&) {
        if (rotate->State() != GestureState::Executing) return;
        // The largest turn after Began in the table is 0.3 rad, so each fits under this bound,
        // while a turn measured the long way round, close to 2π, would not.
        EXPECT_LT(std::fabs(rotate->RotationRadians()), 0.5f);
        total += rotate->RotationRadians();
        ++updates;
    });
    const Vector2 centre(540, 960);
    // Moves both fingers before the next frame, so the recognizer does not see one end of the line
    // moved without the other.
    auto place = [&](float angle) {
        Move(0, OnCircle(centre, -100.0f, angle));
        Move(1, OnCircle(centre, 100.0f, angle));
    };

    Down(0, OnCircle(centre, -100.0f, c.StartAngle));
    Down(1, OnCircle(centre, 100.0f, c.StartAngle));
    Frames(1);
    for (float angle : c.Angles) {
        place(angle);
        Frames(1);
    }

    // No finger is lifted, so the gesture is still running here.
    EXPECT_EQ(rotate->State(), GestureState::Executing);
    EXPECT_EQ(updates, static_cast<int>(c.Angles.size()) - 1) << "the first turn only begins it";
    EXPECT_NEAR(total, c.ExpectedTotal, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, RotateTest, ::testing::ValuesIn(ROTATE_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ContinuousGestureTest, TheRotateThresholdIsAnArcInInches) {
    auto rotate = Make<RotateGestureRecognizer>();
    // Above the 16 px that the default needs, so the 22 px turn below would begin the gesture if
    // this setting were ignored.
    rotate->StartThresholdInches = 0.15f;  // 24 px of arc at 160 dpi
    StateLog log(*rotate);
    const Vector2 centre(540, 960);

    Down(0, OnCircle(centre, -100.0f, 0.0f));
    Down(1, OnCircle(centre, 100.0f, 0.0f));
    Frames(1);
    Move(0, OnCircle(centre, -100.0f, 0.22f));  // 22 px of arc
    Move(1, OnCircle(centre, 100.0f, 0.22f));
    Frames(1);
    EXPECT_THAT(log.States, IsEmpty());
    // The step from 0.22 to 0.26 rad is only 4 px of arc. It begins the gesture because the arc is
    // measured from the press, not from the last update.
    Move(0, OnCircle(centre, -100.0f, 0.26f));  // 26 px
    Move(1, OnCircle(centre, 100.0f, 0.26f));
    Frames(1);
    EXPECT_THAT(log.States, ElementsAre("Began"));
}

}  // namespace
}  // namespace Kelvo3D::Platform
