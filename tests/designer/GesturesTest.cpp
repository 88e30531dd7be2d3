/*
 * Feeds simulated fingers to a Gestures component and compares the events it raises with expected
 * text. The fixture creates the component, lets one frame pass and subscribes to its events; each
 * handler appends a line to `events`, and the lift, scale and rotate handlers also put their
 * number in `amounts`. Tests then press, move and release fingers, running frames between the
 * steps so that the component notices them, and check which lines came and in what order. The
 * Start methods bring a continuous gesture just past its beginning, and the cancel tests combine
 * them with several ways of taking the gesture away.
 */
#include "designer/Gestures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gestures/GestureSystem.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "tests/platform/gestures/GestureFixture.h"

namespace Kelvo3D::Designer {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Platform::Input;
using Platform::Vector2;
using Platform::Vector3;

// Rounds to whole pixels so that float noise cannot fail a text comparison: 299.6 becomes "300".
// The z component is dropped, so it is not checked through this text.
std::string Xy(Vector3 v) { return std::to_string(std::lround(v.x)) + "," + std::to_string(std::lround(v.y)); }

class GesturesTest : public Platform::Testing::GestureTest {
protected:
    GesturesTest() {
        auto& object = Platform::SceneObject::Create("Gestures");
        gestures = &object.AddComponent<Gestures>();
        Frames(1);  // the first frame makes the recognizers
        Record();
    }

    // Every event as text, in the order raised; the amounts are kept apart as numbers.
    void Record() {
        // The handlers capture `this` and not `g`, so they go on writing to the same lists when a
        // test calls Record() again for a second component.
        Gestures& g = *gestures;
        // Gives the number of fingers in brackets, such as "[2]". The handlers take this lambda by
        // copy because they outlive the call to Record().
        auto touches = [](const Gestures::Touches& list) { return "[" + std::to_string(list.size()) + "]"; };
        Keep(g.OnTapUpdated.SubscribeScoped([this](Vector3 p) { events.push_back("Tap " + Xy(p)); }));
        Keep(g.OnDoubleTapUpdated.SubscribeScoped([this](Vector3 p) { events.push_back("DoubleTap " + Xy(p)); }));
        Keep(g.OnTapTwoFingersUpdated.SubscribeScoped(
            [this, touches](const Gestures::Touches& t) { events.push_back("Tap2 " + touches(t)); }));
        Keep(g.OnTapThreeFingersUpdated.SubscribeScoped(
            [this, touches](const Gestures::Touches& t) { events.push_back("Tap3 " + touches(t)); }));
        Keep(g.OnBeginDrag.SubscribeScoped([this](Vector3 p) { events.push_back("BeginDrag " + Xy(p)); }));
        Keep(g.OnDragUpdated.SubscribeScoped([this](Vector3 p) { events.push_back("Drag " + Xy(p)); }));
        // Position first, then movement: a finger going from 300,300 to 350,320 gives "DragDelta
        // 350,320 50,20".
        Keep(g.OnDragUpdatedWithDelta.SubscribeScoped(
            [this](Vector3 p, Vector3 d) { events.push_back("DragDelta " + Xy(p) + " " + Xy(d)); }));
        Keep(g.OnEndDrag.SubscribeScoped([this](Vector3 p) { events.push_back("EndDrag " + Xy(p)); }));
        Keep(g.OnBeginLift.SubscribeScoped(
            [this, touches](const Gestures::Touches& t) { events.push_back("BeginLift " + touches(t)); }));
        Keep(g.OnLift.SubscribeScoped([this](float v) {
            events.push_back("Lift");
            amounts.push_back(v);
        }));
        Keep(g.OnEndLift.SubscribeScoped([this] { events.push_back("EndLift"); }));
        Keep(g.OnBeginScale.SubscribeScoped(
            [this, touches](const Gestures::Touches& t) { events.push_back("BeginScale " + touches(t)); }));
        Keep(g.OnScaleUpdated.SubscribeScoped([this](float v) {
            events.push_back("Scale");
            amounts.push_back(v);
        }));
        Keep(g.OnEndScale.SubscribeScoped([this] { events.push_back("EndScale"); }));
        Keep(g.OnBeginRotate.SubscribeScoped(
            [this, touches](const Gestures::Touches& t) { events.push_back("BeginRotate " + touches(t)); }));
        Keep(g.OnRotateUpdated.SubscribeScoped([this](float v) {
            events.push_back("Rotate");
            amounts.push_back(v);
        }));
        Keep(g.OnEndRotate.SubscribeScoped([this] { events.push_back("EndRotate"); }));
    }

public:
    // Starts each continuous gesture and leaves it running (fingers down).
    void StartDrag() {
        // The wait comes before the move because a press has to last a while before it counts as a
        // drag. By the end BeginDrag, Drag and DragDelta have been raised.
        Down(0, {300, 300});
        Wait(0.2);
        Move(0, {350, 300});
        Frames(1);
    }
    void StartLift() {
        // Both fingers move by the same amount, so their distance stays 200 px and their angle
        // stays level: neither scale nor rotation competes. The lift is left running with the
        // fingers at y 560, the base for the next step.
        Down(0, {400, 500});
        Down(1, {600, 500});
        Frames(1);
        Move(0, {400, 540});
        Move(1, {600, 540});
        Frames(1);
        Move(0, {400, 560});
        Move(1, {600, 560});
        Frames(1);
    }
    // Both fingers move: the centre stays, so no lift competes.
    void StartScale() {
        // The spread goes from 200 to 240 to 280 px. The single Scale event this yields is
        // measured from 240, not from the 200 at touch-down.
        Down(0, {400, 500});
        Down(1, {600, 500});
        Frames(1);
        Move(0, {380, 500});
        Move(1, {620, 500});
        Frames(1);
        Move(0, {360, 500});
        Move(1, {640, 500});
        Frames(1);
    }
    // Two fingers 200 px apart about (540, 960), turned to `angle`.
    void Turn(float angle) {
        const Vector2 arm = 100.0f * Vector2(std::cos(angle), std::sin(angle));
        Move(0, Vector2(540, 960) - arm);
        Move(1, Vector2(540, 960) + arm);
        Frames(1);
    }
    void StartRotate() {
        // The same positions as Turn(0) would give, so the turns that follow start from a known
        // angle.
        Down(0, {440, 960});
        Down(1, {640, 960});
        Frames(1);
        Turn(0.3f);  // 30 px of arc: past 0.15 in (24 px)
        Turn(0.4f);
    }

protected:
    // Matches at the start of the text, since rfind with position 0 can find the prefix nowhere
    // else. "EndDrag" therefore counts "EndDrag 350,300", whatever the position.
    long Count(const std::string& prefix) const {
        return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }

    // Not owned: the component belongs to its scene object. A test that destroys the object must
    // not use this again until it has assigned another component.
    Gestures* gestures = nullptr;
    std::vector<std::string> events;
    // Values from lift, scale and rotate in the order raised, with nothing to tell them apart.
    // Tests clear it after a Start method to look at the next update alone.
    std::vector<float> amounts;

private:
    void Keep(Platform::ScopedSubscription subscription) { _subscriptions.push_back(std::move(subscription)); }
    // Declared after `events` and `amounts`, so it is destroyed before the lists its handlers
    // write to.
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

struct TapSeriesCase {
    const char* Name;
    int Taps;
    std::vector<std::string> Expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by name in failure
// messages. It has to stay in the namespace of the type.
void PrintTo(const TapSeriesCase& c, std::ostream* out) { *out << c.Name; }

class TapSeriesTest : public GesturesTest, public ::testing::WithParamInterface<TapSeriesCase> {};

const TapSeriesCase TAP_SERIES_CASES[] = {
    {"OneTap", 1, {"Tap 300,300"}},
    {"TwoTapsInTheWindowAreOnlyADoubleTap", 2, {"DoubleTap 300,300"}},
};

TEST_P(TapSeriesTest, ATapIsReportedOnlyWhenNoDoubleTapFollows) {
    const TapSeriesCase& c = GetParam();
    for (int i = 0; i < c.Taps; ++i) {
        // Four frames between the taps keep the second one inside the double-tap window.
        if (i > 0) Frames(4);
        Tap({{300, 300}});
    }
    // Outlasts the window, so a single tap that was held back for a possible second one has been
    // reported by now.
    Wait(0.5);
    EXPECT_EQ(events, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapSeriesTest, ::testing::ValuesIn(TAP_SERIES_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GesturesTest, MultiFingerTapsCarryTheirTouches) {
    Tap({{300, 300}, {400, 300}});
    Wait(0.4);
    Tap({{300, 300}, {400, 300}, {500, 300}});
    Wait(0.4);
    EXPECT_THAT(events, ElementsAre("Tap2 [2]", "Tap3 [3]"));
}

TEST_F(GesturesTest, ATapOnAPanelButtonIsTheButtonsAlone) {
    auto& canvas = MakeCanvas();
    int clicks = 0;
    auto& button = ImageBox(canvas, "Undo", 0, 0, 300, 150).AddComponent<Platform::Button>();
    auto subscription = button.OnClick.SubscribeScoped([&] { ++clicks; });

    // One tap alone, then two four frames apart, the same spacing that makes a double tap
    // elsewhere. The button must count three clicks while the component reports neither a tap nor
    // a double tap.
    Tap({{100, 75}});
    Wait(0.5);
    Tap({{100, 75}});
    Frames(4);
    Tap({{100, 75}});
    Wait(0.5);

    EXPECT_EQ(clicks, 3);
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(GesturesTest, ARotationOfATenthOfARadianIsAboutMinusFiveAndThreeQuarterDegrees) {
    StartRotate();
    amounts.clear();
    Turn(0.5f);
    ASSERT_EQ(amounts.size(), 1u);
    // From 0.4 to 0.5 rad is 0.1 * 180 / pi = 5.729578 degrees, reported with a negative sign for
    // this direction.
    EXPECT_NEAR(amounts[0], -5.729578f, 1e-3f);
    EXPECT_THAT(events, ElementsAre("BeginRotate [2]", "Rotate", "Rotate"));
}

TEST_F(GesturesTest, AHundredPixelLiftInOneUpdateIsATenth) {
    StartLift();
    amounts.clear();
    // From y 560, where StartLift left the fingers, to 660 is 100 px; at 0.001 per pixel the
    // update reports 0.1.
    Move(0, {400, 660});
    Move(1, {600, 660});
    Frames(1);
    ASSERT_EQ(amounts.size(), 1u);
    EXPECT_FLOAT_EQ(amounts[0], 0.1f);
    EXPECT_EQ(events.front(), "BeginLift [2]");
}

TEST_F(GesturesTest, APinchReportsItsMultiplierPerUpdate) {
    StartScale();
    EXPECT_THAT(events, ElementsAre("BeginScale [2]", "Scale"));
    ASSERT_EQ(amounts.size(), 1u);
    EXPECT_FLOAT_EQ(amounts[0], 280.0f / 240.0f);
}

TEST_F(GesturesTest, APressShorterThanATenthOfASecondIsNoDrag) {
    Down(0, {300, 300});
    Frames(5);
    Up(0);
    Frames(1);
    Wait(0.5);
    // The substring covers BeginDrag, Drag, DragDelta and EndDrag together. A tap in the list
    // would not fail this test.
    EXPECT_THAT(events, Not(Contains(HasSubstr("Drag"))));
}

TEST_F(GesturesTest, ADragReportsPositionThenPositionWithDeltaAndEndsWhereTheFingerLifts) {
    Down(0, {300, 300});
    Wait(0.2);
    Move(0, {350, 320});
    Frames(1);
    // The last move and the release fall in the same frame. EndDrag has to carry the new position,
    // 360,320, and no further Drag comes before it.
    Move(0, {360, 320});
    Up(0);
    Frames(1);
    EXPECT_THAT(events,
                ElementsAre("BeginDrag 300,300", "Drag 350,320", "DragDelta 350,320 50,20", "EndDrag 360,320"));
}

struct CancelCase {
    const char* Name;
    // Calls a Start method from a lambda outside the class, which is why those methods are public
    // in the fixture.
    std::function<void(GesturesTest&)> Start;
    // Prefixes for Count(), without the touch count or position that follows them in the recorded
    // text.
    const char* Begin;
    const char* End;
};
void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.Name; }

struct CancelWay {
    const char* Name;
    std::function<void(GesturesTest&, Gestures&)> Cancel;
};
void PrintTo(const CancelWay& c, std::ostream* out) { *out << c.Name; }

const CancelCase CANCEL_GESTURES[] = {
    {"Drag", [](GesturesTest& t) { t.StartDrag(); }, "BeginDrag", "EndDrag"},
    {"Lift", [](GesturesTest& t) { t.StartLift(); }, "BeginLift", "EndLift"},
    {"Scale", [](GesturesTest& t) { t.StartScale(); }, "BeginScale", "EndScale"},
    {"Rotate", [](GesturesTest& t) { t.StartRotate(); }, "BeginRotate", "EndRotate"},
};

// Cancelling touch 0 leaves the second finger of a lift, scale or rotation on the screen, while
// the other two ways leave both down. The ASSERT inside the lambda returns from the lambda alone,
// so the test body still runs on.
const CancelWay CANCEL_WAYS[] = {
    {"TouchCancelledBySystem", [](GesturesTest&, Gestures&) { ASSERT_TRUE(Input::CancelTouch(0)); }},
    {"EndActiveGestures", [](GesturesTest&, Gestures& g) { g.EndActiveGestures(); }},
    {"ComponentDisabled", [](GesturesTest&, Gestures& g) { g.SetEnabled(false); }},
};

class CancelTest : public GesturesTest,
                   public ::testing::WithParamInterface<std::tuple<CancelCase, CancelWay>> {};

TEST_P(CancelTest, AGestureTakenAwayMidwayStillDeliversItsEndExactlyOnce) {
    const auto& [gesture, way] = GetParam();
    gesture.Start(*this);
    ASSERT_EQ(Count(gesture.Begin), 1) << ::testing::PrintToString(events);
    ASSERT_EQ(Count(gesture.End), 0);

    way.Cancel(*this, *gestures);
    Frames(1);
    // Taken one frame after the cancel. Together with the two checks at the bottom it proves that
    // the End event came by then, came once, and was followed by nothing.
    const std::size_t afterCancel = events.size();
    // The fingers carry on and lift; none of it is a gesture any more.
    for (int finger = 0; finger < 2; ++finger)
        if (Input::IsFingerDown(finger)) Move(finger, Input::FingerPosition(finger) + Vector2(0, 80));
    Frames(1);
    for (int finger = 0; finger < 2; ++finger)
        if (Input::IsFingerDown(finger)) Up(finger);
    Frames(2);

    EXPECT_EQ(Count(gesture.End), 1) << ::testing::PrintToString(events);
    EXPECT_EQ(events.size(), afterCancel) << ::testing::PrintToString(events);
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelTest,
                         ::testing::Combine(::testing::ValuesIn(CANCEL_GESTURES), ::testing::ValuesIn(CANCEL_WAYS)),
                         [](const auto& info) {
                             // Makes names such as "Drag_EndActiveGestures", 4 * 3 = 12 in all.
                             // GoogleTest requires them to be unique.
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

TEST_F(GesturesTest, ADisabledComponentIsSilentUntilEnabledAgain) {
    gestures->SetEnabled(false);
    Tap({{300, 300}});
    StartDrag();
    Up(0);
    Frames(1);
    Wait(0.5);
    EXPECT_THAT(events, IsEmpty());

    gestures->SetEnabled(true);
    Tap({{300, 300}});
    Wait(0.5);
    EXPECT_THAT(events, ElementsAre("Tap 300,300"));
}

TEST_F(GesturesTest, FourFingersAreNoTapOfAnyKind) {
    Tap({{200, 300}, {300, 300}, {400, 300}, {500, 300}});
    Wait(0.5);
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(GesturesTest, ASecondFingerLandingMidDragEndsTheDragAndStartsNothingElse) {
    StartDrag();
    // Lands 350 px from the dragging finger. Had the drag followed the midpoint of the two, it
    // would end at 525,300 instead of 350,300.
    Down(1, {700, 300});
    Frames(1);
    Move(0, {300, 300});
    Move(1, {800, 400});
    Frames(3);
    Up(0);
    Up(1);
    Frames(2);
    EXPECT_THAT(events, ElementsAre("BeginDrag 300,300", "Drag 350,300", "DragDelta 350,300 50,0", "EndDrag 350,300"))
        << "the drag ends where its own finger was, not between it and the newcomer";
}

TEST_F(GesturesTest, AFingerAlreadyDownWhenTheSceneStartsIsIgnoredUntilItLifts) {
    auto& object = Platform::SceneObject::Create("Late Gestures");
    // The object for the new component already exists at this point, but the component is added
    // only after the finger is down.
    Platform::SceneObject::Destroy(gestures->Object());
    Down(0, {300, 300});
    Frames(1);  // the old source goes; the finger is down before the new one starts
    gestures = &object.AddComponent<Gestures>();
    // Drops whatever the old source raised, so the list holds nothing but events of the new one.
    events.clear();
    Frames(1);
    Record();
    Wait(0.3);
    // After 0.3 s, a 200 px move would be a drag for a finger that had landed while the component
    // was running.
    Move(0, {500, 300});
    Frames(1);
    Up(0);
    Frames(1);
    Wait(0.5);
    EXPECT_THAT(events, IsEmpty());

    Tap({{300, 300}});
    Wait(0.5);
    EXPECT_THAT(events, ElementsAre("Tap 300,300"));
}

TEST_F(GesturesTest, ADestroyedSourceLeavesNoRecognizerBehindAndItsSuccessorWorks) {
    StartDrag();
    Platform::SceneObject::Destroy(gestures->Object());
    Frames(1);
    Up(0);
    Frames(1);
    EXPECT_THAT(Platform::GestureSystem::Current().Recognizers(), IsEmpty());
    EXPECT_EQ(Count("EndDrag"), 0) << "the listeners go with the scene; nothing is sent after";

    // Set up before the lookup so that it catches anything logged while Instance() supplies a new
    // component.
    Platform::CapturingLogSink sink;
    Gestures* next = Gestures::Instance();
    ASSERT_NE(next, nullptr) << "the lookup stays alive for the next scene";
    EXPECT_EQ(next->Object().Name(), "Kelvo3D.Scenes.Designer.Gestures (Singleton)");
    EXPECT_THAT(sink.Lines(), IsEmpty());
}

}  // namespace
}  // namespace Kelvo3D::Designer
