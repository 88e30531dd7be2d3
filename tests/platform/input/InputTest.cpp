/*
 * Follows touches from the request to the widget that reacts. Press, move, release and cancel
 * calls are queued, and the input stage of a host tick turns them into touches with a phase,
 * position, delta and tap count. The tests therefore queue requests, tick, and compare what the
 * frame shows. Touch state belongs to a host, so the tests at the end run hosts after and inside
 * one another to check that their touches stay apart.
 */
#include "platform/input/Input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/PointerHandlers.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests measure time by counting ticks of this length: 30 of them make half a second.
constexpr double FRAME = 1.0 / 60.0;

// "id:Phase@x,y" for each touch of a frame, in touch order.
std::vector<std::string> Describe() {
    std::vector<std::string> out;
    // The casts cut off fractions, which loses nothing here because the tests use whole
    // coordinates.
    for (const Touch& t : Input::Touches())
        out.push_back(std::to_string(t.FingerId) + ":" + ToString(t.Phase) + "@" +
                      std::to_string(static_cast<int>(t.Position.x)) + "," +
                      std::to_string(static_cast<int>(t.Position.y)));
    return out;
}

class InputTest : public Testing::UiTest {
protected:
    std::vector<std::string> Frame() {
        host.Tick(FRAME);
        return Describe();
    }
};

TEST_F(InputTest, PhasesAdvanceOneStepPerFrameAndAnEndedTouchShowsForOneFrame) {
    ASSERT_TRUE(Input::PressTouch(0, {100, 200}));
    EXPECT_THAT(Describe(), IsEmpty()) << "nothing applies before the input stage";
    EXPECT_THAT(Frame(), ElementsAre("0:Began@100,200"));
    EXPECT_THAT(Frame(), ElementsAre("0:Stationary@100,200"));
    ASSERT_TRUE(Input::MoveTouch(0, {110, 200}));
    ASSERT_TRUE(Input::MoveTouch(0, {130, 190}));
    EXPECT_THAT(Frame(), ElementsAre("0:Moved@130,190"));
    // Measured from the position the last frame showed: 100,200 to 130,190 gives 30,-10, although
    // the last move alone was 20,-10.
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, Vector2(30, -10)) << "moves within a frame add up";
    EXPECT_THAT(Frame(), ElementsAre("0:Stationary@130,190"));
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, Vector2(0, 0));
    ASSERT_TRUE(Input::ReleaseTouch(0));
    EXPECT_THAT(Frame(), ElementsAre("0:Ended@130,190"));
    EXPECT_THAT(Frame(), IsEmpty());
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, APressAndReleaseBetweenTwoFramesIsNotLost) {
    // Four requests spread over three frames. The press is shown where it landed, not where the
    // finger has moved since, and the second press waits until the first touch has had its Ended
    // frame.
    ASSERT_TRUE(Input::PressTouch(3, {10, 10}));
    ASSERT_TRUE(Input::MoveTouch(3, {20, 10}));
    ASSERT_TRUE(Input::ReleaseTouch(3));
    ASSERT_TRUE(Input::PressTouch(3, {50, 50}));  // the same finger again, still before any frame
    EXPECT_THAT(Frame(), ElementsAre("3:Began@10,10"));
    EXPECT_THAT(Frame(), ElementsAre("3:Ended@20,10")) << "a move and the lift may share a frame";
    EXPECT_THAT(Frame(), ElementsAre("3:Began@50,50"));
    EXPECT_THAT(Frame(), ElementsAre("3:Stationary@50,50"));
}

TEST_F(InputTest, FingersKeepTheOrderTheyWentDownInAndEachHasItsOwnPhase) {
    Input::PressTouch(5, {1, 1});
    EXPECT_THAT(Frame(), ElementsAre("5:Began@1,1"));
    Input::PressTouch(2, {2, 2});
    Input::MoveTouch(5, {3, 3});
    // Finger 5 stays first although its move was queued after the press of finger 2: the order is
    // that of going down, not of ids or requests.
    EXPECT_THAT(Frame(), ElementsAre("5:Moved@3,3", "2:Began@2,2"));
    Input::CancelTouch(5);
    EXPECT_THAT(Frame(), ElementsAre("5:Canceled@3,3", "2:Stationary@2,2"));
    EXPECT_THAT(Frame(), ElementsAre("2:Stationary@2,2"));
    // The argument is a place in the list, not a finger id: once finger 5 is gone, finger 2 moves
    // up to place 0 and place 1 is out of range.
    EXPECT_EQ(Input::GetTouch(0).FingerId, 2);
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
}

TEST_F(InputTest, RequestsThatContradictTheFingersAreRefused) {
    EXPECT_FALSE(Input::MoveTouch(0, {1, 1}));
    EXPECT_FALSE(Input::ReleaseTouch(0));
    EXPECT_FALSE(Input::CancelTouch(0));
    EXPECT_TRUE(Input::PressTouch(0, {1, 1}));
    // Requests are judged against the finger's state after everything queued so far, not against
    // what the last frame showed.
    EXPECT_FALSE(Input::PressTouch(0, {2, 2})) << "already down, even though not applied yet";
    EXPECT_TRUE(Input::IsFingerDown(0));
    EXPECT_TRUE(Input::ReleaseTouch(0));
    EXPECT_FALSE(Input::IsFingerDown(0));
    EXPECT_FALSE(Input::ReleaseTouch(0));
    // The refused press at 2,2 leaves no trace, and the accepted release waits for a later frame
    // because the press takes this one.
    EXPECT_THAT(Frame(), ElementsAre("0:Began@1,1"));
}

struct TapCase {
    const char* Name;
    int GapFrames;       // between the first lift and the second press
    Vector2 Second;      // where the second press lands
    int HoldFrames;      // how long the first touch is held
    int ExpectedCount;   // tap count of the second touch
};

class TapCountTest : public InputTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapCountTest, SecondTouchCountsOnlyAfterAQuickNearbyTap) {
    const TapCase& c = GetParam();
    Input::PressTouch(0, {500, 500});
    for (int i = 0; i < c.HoldFrames; ++i) host.Tick(FRAME);
    Input::ReleaseTouch(0);
    // This tick applies the lift and the gap comes on top: a gap of 5 puts the second press 6
    // ticks after the first lift, about 0.1 s, and a gap of 30 puts it 31 ticks after, just over
    // half a second.
    host.Tick(FRAME);
    for (int i = 0; i < c.GapFrames; ++i) host.Tick(FRAME);
    Input::PressTouch(0, c.Second);
    host.Tick(FRAME);
    // The first touch has left the list by now, so place 0 can be none but the second.
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).TapCount, c.ExpectedCount);
}

// The first row meets every condition, landing about 11 units away. Each other row breaks one: 30
// frames of gap, 200 units of distance, or a first touch held for 40 frames, which makes it a hold
// and not a tap.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapCountTest,
    ::testing::Values(TapCase{"QuickAndNear", 5, {510, 505}, 2, 2}, TapCase{"TooLate", 30, {500, 500}, 2, 1},
                      TapCase{"TooFar", 5, {700, 500}, 2, 1}, TapCase{"FirstWasAHold", 5, {500, 500}, 40, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InputTest, ATripleTapCountsThree) {
    for (int tap = 1; tap <= 3; ++tap) {
        Input::PressTouch(0, {300, 300});
        host.Tick(FRAME);
        EXPECT_EQ(Input::GetTouch(0).TapCount, tap);
        host.Tick(FRAME);
        Input::ReleaseTouch(0);
        host.Tick(FRAME);
        // The tick before shows the lift; this one empties the list, so the next round reads its
        // own touch at place 0.
        host.Tick(FRAME);
    }
}

TEST_F(InputTest, TouchesReachWidgetsThroughTheEventSystem) {
    std::vector<std::string> events;
    auto& canvas = MakeCanvas();
    auto& button = ImageBox(canvas, "Button", 100, 100, 200, 100);
    auto& handler = button.AddComponent<PointerEventsComponent>();
    handler.OnDown.Subscribe([&](const PointerEventData& e) { events.push_back("down" + std::to_string(e.PointerId)); });
    handler.OnClick.Subscribe([&](const PointerEventData& e) { events.push_back("click" + std::to_string(e.PointerId)); });

    Input::PressTouch(1, {150, 150});
    host.Tick(FRAME);
    EXPECT_THAT(events, ElementsAre("down1"));
    Input::ReleaseTouch(1);
    host.Tick(FRAME);
    EXPECT_THAT(events, ElementsAre("down1", "click1"));

    // Pressed on the button, lifted away after a drag off it: no click.
    events.clear();
    Input::PressTouch(0, {150, 150});
    host.Tick(FRAME);
    Input::MoveTouch(0, {800, 800});
    host.Tick(FRAME);
    Input::ReleaseTouch(0);
    host.Tick(FRAME);
    EXPECT_THAT(events, ElementsAre("down0"));

    // A cancelled touch clicks nothing.
    events.clear();
    Input::PressTouch(0, {150, 150});
    host.Tick(FRAME);
    Input::CancelTouch(0);
    host.Tick(FRAME);
    EXPECT_THAT(events, ElementsAre("down0"));
}

TEST_F(InputTest, OnTouchesUpdatedComesAfterEveryInputStageWithTheFramesTouches) {
    std::vector<std::string> seen;
    // Scoped, and declared after the list it fills, so the subscription ends before that list is
    // destroyed.
    auto subscription = Input::OnTouchesUpdated().SubscribeScoped([&] {
        seen.push_back(std::to_string(host.FrameCount()) + ":" + std::to_string(Input::TouchCount()));
    });
    const auto start = host.FrameCount();
    host.Tick(FRAME);
    Input::PressTouch(0, {1, 1});
    host.Tick(FRAME);
    Input::ReleaseTouch(0);
    host.Tick(FRAME);
    host.Tick(FRAME);
    // The frame counter already counts the frame its input stage belongs to.
    auto at = [&](int n, int count) { return std::to_string(start + n + 1) + ":" + std::to_string(count); };
    // The release frame still counts one touch, since an ended touch is shown for that frame. The
    // first and last entries show that the event also comes in frames without touches.
    EXPECT_THAT(seen, ElementsAre(at(0, 0), at(1, 1), at(2, 1), at(3, 0)));
}

// A plain test and not the fixture, whose own host would already be running.
TEST(InputHostTest, EveryHostStartsWithoutTouches) {
    Log::SetConsoleEnabled(false);
    {
        Host first;
        Input::PressTouch(0, {1, 1});
        first.Tick(FRAME);
        ASSERT_EQ(Input::TouchCount(), 1);
    }
    Host second;
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::IsFingerDown(0));
    EXPECT_TRUE(Input::PressTouch(0, {2, 2}));
    second.Tick(FRAME);
    EXPECT_THAT(Describe(), ElementsAre("0:Began@2,2")) << "the new host's own input stage runs";
    Log::SetConsoleEnabled(true);
}

TEST(InputHostTest, AHostMadeAndGoneMeanwhileLeavesTheTouchesOfTheFirstAlone) {
    Log::SetConsoleEnabled(false);
    Host outer;
    Input::PressTouch(0, {1, 1});
    outer.Tick(FRAME);
    {
        Host inner;
        EXPECT_EQ(Input::TouchCount(), 0);
        Input::PressTouch(5, {3, 3});
        inner.Tick(FRAME);
    }
    // Finger 5 went down in the inner host and went away with it. Finger 0 is still down in the
    // outer one, or the move below would be refused.
    EXPECT_FALSE(Input::IsFingerDown(5));
    EXPECT_TRUE(Input::MoveTouch(0, {2, 2}));
    outer.Tick(FRAME);
    EXPECT_THAT(Describe(), ElementsAre("0:Moved@2,2"));
    Log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace Kelvo3D::Platform
