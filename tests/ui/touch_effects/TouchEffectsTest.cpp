/*
 * Drives the Designer's touch markers from outside and checks which ones appear in the overlay,
 * where they sit and when they go. Most tests raise gesture or panel events directly, while one
 * presses and moves real touches, so that recognising the gesture is exercised too. After raising
 * events a test ticks the host through Frames or Wait and then looks the markers up again, because
 * markers come and go as frames pass. The switch in AppConfig is shared static state, which the
 * fixture turns on for each test and off again afterwards.
 */
#include "ui/touch_effects/TouchEffectsManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appservices/AppConfig.h"
#include "designer/Gestures.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDriver.h"
#include "ui/designer_window/DesignerPanels.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/joystick/TouchJoystickPanel.h"
#include "ui/joystick/TouchJoystickPart.h"
#include "ui/touch_effects/TouchEffect.h"
#include "ui/touch_effects/TouchEffectsPart.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

using Designer::Gestures;
using Platform::Vector2;
using Platform::Vector3;

// Simulated time moves by this fixed step at each tick, so lifetimes are measured in ticks and not
// by the clock.
constexpr double FRAME = 1.0 / 60.0;

Platform::Touch TouchAt(int finger, Vector2 position) {
    Platform::Touch touch;
    touch.FingerId = finger;
    touch.Position = position;
    return touch;
}

// The Designer window with the panels, the joystick and the markers' overlay, on a screen half
// the reference size, so canvas units and screen pixels differ by a factor of two.
class TouchEffectsTest : public ::testing::Test {
protected:
    // The parts are added before the resource is registered and the window is fetched, so that the
    // window is built with them. The overlay belongs to the touch effects part, so it can be
    // looked up only once the window exists.
    TouchEffectsTest() {
        Platform::Log::SetConsoleEnabled(false);
        host.GetScreen().Width = 540;
        host.GetScreen().Height = 960;
        gestures = &Platform::SceneObject::Create("Gestures").AddComponent<Gestures>();
        AddDesignerPanelsPart();
        AddTouchJoystickPart();
        AddTouchEffectsPart();
        // A plain button under where the markers appear, to show they never take a press.
        DesignerWindow::AddPart("probe", 50, [](Platform::SceneObject& canvas) {
            auto& probe = Platform::SceneObject::Create("Probe", &canvas);
            auto& rect = probe.AddComponent<Platform::RectTransform>();
            // In canvas units: at half the reference size this is 150 by 150 pixels on the screen.
            rect.SizeDelta = {300.0f, 300.0f};
            probe.AddComponent<Platform::Image>();
            probe.AddComponent<Platform::Button>();
        });
        DesignerWindow::RegisterResource();
        window = &UI::UiManager::Get<DesignerWindow>();
        Frames(2);
        overlay = window->Canvas().Find("TouchEffects");
        AppServices::AppConfig::TouchesEffect = true;
    }
    // Both settings are static and would otherwise carry over into whichever test runs next. The
    // host is a member, so it is still alive while this body runs.
    ~TouchEffectsTest() override {
        AppServices::AppConfig::TouchesEffect = false;
        Platform::Log::SetConsoleEnabled(true);
    }

    void Frames(int count = 1) {
        for (int i = 0; i < count; ++i) host.Tick(FRAME);
    }
    void Wait(double seconds) {
        // The small margin keeps rounding in the summed steps from adding a frame. Wait(0.3)
        // should make 18 ticks; if 18 steps add up to a hair under 0.3, a plain comparison would
        // make a nineteenth.
        for (double t = 0.0; t < seconds - 1e-9; t += FRAME) host.Tick(FRAME);
    }

    // Live markers of one kind, in the order they were made.
    std::vector<TouchEffect*> Markers(EffectType type) const {
        std::vector<TouchEffect*> markers;
        for (std::size_t i = 0; i < overlay->ChildCount(); ++i) {
            Platform::SceneObject& child = overlay->Child(i);
            auto* effect = child.GetComponent<TouchEffect>();
            // A marker already marked for destruction may still be a child for a while, so it is
            // left out here. Children without a TouchEffect are passed over as well.
            if (effect && !child.IsDestroying() && effect->Type() == type) markers.push_back(effect);
        }
        return markers;
    }
    // Unlike Markers, this counts every child of the overlay, whatever its kind and even while it
    // is being destroyed. Zero therefore means that nothing at all is left behind.
    std::size_t MarkerCount() const { return overlay->ChildCount(); }

    static void ExpectAt(const TouchEffect* marker, Vector2 screen, const std::string& what) {
        // ASSERT_NE returns from this helper only, which avoids reading through a null marker; the
        // calling test records the failure and carries on.
        ASSERT_NE(marker, nullptr) << what;
        // The comparison is in screen pixels although the marker is laid out in canvas units, so a
        // position set without converting between the two would show up as a miss.
        const Vector2 centre = marker->Object().GetComponent<Platform::RectTransform>()->ScreenCenter();
        EXPECT_NEAR(centre.x, screen.x, 0.01f) << what;
        EXPECT_NEAR(centre.y, screen.y, 0.01f) << what;
    }
    static void ExpectPlaying(const TouchEffect* marker, const char* state) {
        ASSERT_NE(marker->GetAnimator(), nullptr);
        EXPECT_EQ(marker->GetAnimator()->CurrentState(), state);
    }

    // Declared first, so it is built before the constructor body creates any scene object. The
    // pointers below are borrowed and own nothing.
    Platform::Host host;
    Gestures* gestures = nullptr;
    DesignerWindow* window = nullptr;
    Platform::SceneObject* overlay = nullptr;
};

TEST_F(TouchEffectsTest, NothingIsShownWhileTheSwitchIsOff) {
    // The fixture has switched the markers on, so this must come before the first event. The
    // events then cover single points, lists of touches and panel buttons, as each kind could make
    // a marker by its own route.
    AppServices::AppConfig::TouchesEffect = false;
    const Gestures::Touches touches{TouchAt(0, {100.0f, 100.0f}), TouchAt(1, {200.0f, 200.0f})};
    const Vector3 at{120.0f, 340.0f, 0.0f};
    gestures->OnTapUpdated.Raise(at);
    gestures->OnDoubleTapUpdated.Raise(at);
    gestures->OnTapTwoFingersUpdated.Raise(touches);
    gestures->OnTapThreeFingersUpdated.Raise(touches);
    gestures->OnBeginDrag.Raise(at);
    gestures->OnBeginScale.Raise(touches);
    gestures->OnBeginRotate.Raise(touches);
    gestures->OnBeginLift.Raise(touches);
    window->Panel<HeaderPanel>().OnOpenNavigationDrawer.Raise(at);
    window->Panel<HeaderPanel>().OnOpenGuide.Raise(at);
    window->Panel<FigureActorPanel>().OnCreatePrimitiveActor.Raise(Document::KelvoPrimitiveType::Cube, at);
    window->Panel<FigureActorPanel>().OnMaterial.Raise(Document::KelvoMaterialType{}, at);
    window->Panel<TouchJoystickPanel>().OnClick.Raise(at);
    window->Panel<GroupPanel>().OnGroup.Raise(at);
    window->Panel<GroupPanel>().OnUngroup.Raise(at);
    Frames();
    EXPECT_EQ(MarkerCount(), 0u);
}

TEST_F(TouchEffectsTest, TwoFingerGesturesShowFollowersThatGoWhenTheGestureEnds) {
    // The lambdas capture nothing, so they convert to plain function pointers and the cases can
    // sit in a constant array.
    struct Case {
        const char* Name;
        void (*Begin)(Gestures&, const Gestures::Touches&);
        void (*Update)(Gestures&);
        void (*End)(Gestures&);
    };
    const Case cases[] = {
        {"pinch", [](Gestures& g, const Gestures::Touches& t) { g.OnBeginScale.Raise(t); },
         [](Gestures& g) { g.OnScaleUpdated.Raise(1.1f); }, [](Gestures& g) { g.OnEndScale.Raise(); }},
        {"rotate", [](Gestures& g, const Gestures::Touches& t) { g.OnBeginRotate.Raise(t); },
         [](Gestures& g) { g.OnRotateUpdated.Raise(5.0f); }, [](Gestures& g) { g.OnEndRotate.Raise(); }},
        {"lift", [](Gestures& g, const Gestures::Touches& t) { g.OnBeginLift.Raise(t); },
         [](Gestures& g) { g.OnLift.Raise(0.01f); }, [](Gestures& g) { g.OnEndLift.Raise(); }},
    };
    for (const Case& c : cases) {
        Gestures::Touches touches{TouchAt(0, {100.0f, 200.0f}), TouchAt(1, {300.0f, 500.0f})};
        c.Begin(*gestures, touches);
        Frames();
        auto markers = Markers(EffectType::Long);
        ASSERT_EQ(markers.size(), 2u) << c.Name;
        ExpectAt(markers[0], {100.0f, 200.0f}, c.Name);
        ExpectAt(markers[1], {300.0f, 500.0f}, c.Name);
        ExpectPlaying(markers[0], "LongTap");

        // The update event carries only a number, so the new positions exist nowhere but in this
        // list. The followers must read the very list that was passed at the beginning, not a copy
        // of it, and the list has to live until the gesture has ended.
        touches[0].Position = {80.0f, 150.0f};
        touches[1].Position = {360.0f, 620.0f};
        c.Update(*gestures);
        Wait(3.0);  // followers have no lifetime of their own
        markers = Markers(EffectType::Long);
        ASSERT_EQ(markers.size(), 2u) << c.Name;
        ExpectAt(markers[0], {80.0f, 150.0f}, c.Name);
        ExpectAt(markers[1], {360.0f, 620.0f}, c.Name);

        c.End(*gestures);
        Frames();
        // The cases share one overlay, so each must leave it empty for the next to find exactly
        // two followers.
        EXPECT_EQ(MarkerCount(), 0u) << c.Name;
    }
}

TEST_F(TouchEffectsTest, AThreeFingerTapPulsesUnderEachFingerForTwoSeconds) {
    const Gestures::Touches touches{TouchAt(0, {100.0f, 100.0f}), TouchAt(1, {250.0f, 300.0f}),
                                    TouchAt(2, {400.0f, 150.0f})};
    gestures->OnTapThreeFingersUpdated.Raise(touches);
    Frames();
    auto markers = Markers(EffectType::OneTap);
    ASSERT_EQ(markers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) ExpectAt(markers[i], touches[i].Position, "finger " + std::to_string(i));
    ExpectPlaying(markers[0], "OneTap");
    // The two waits straddle the end of the lifetime: about 0.2 seconds before it all three
    // markers are still there, and about 0.1 seconds after it the overlay is empty.
    Wait(TouchEffect::TAP_LIFETIME - 0.2);
    EXPECT_EQ(Markers(EffectType::OneTap).size(), 3u) << "still pulsing";
    Wait(0.3);
    EXPECT_EQ(MarkerCount(), 0u);
}

TEST_F(TouchEffectsTest, TapsPulseAtTheirPointAndGoAfterTwoSeconds) {
    struct Case {
        const char* Name;
        void (*Raise)(Gestures&, Vector3);
        EffectType Type;
        const char* State;
    };
    const Case cases[] = {
        {"tap", [](Gestures& g, Vector3 p) { g.OnTapUpdated.Raise(p); }, EffectType::OneTap, "OneTap"},
        {"double tap", [](Gestures& g, Vector3 p) { g.OnDoubleTapUpdated.Raise(p); }, EffectType::DoubleTap,
         "DoubleTap"},
    };
    for (const Case& c : cases) {
        c.Raise(*gestures, {210.0f, 480.0f, 0.0f});
        Frames();
        auto markers = Markers(c.Type);
        ASSERT_EQ(markers.size(), 1u) << c.Name;
        ExpectAt(markers[0], {210.0f, 480.0f}, c.Name);
        ExpectPlaying(markers[0], c.State);
        Wait(TouchEffect::TAP_LIFETIME + 0.1);
        // Counting every child, not just this kind, also shows that a tap left no other marker
        // behind, and it gives the next case an empty overlay.
        EXPECT_EQ(MarkerCount(), 0u) << c.Name;
    }
}

TEST_F(TouchEffectsTest, ADragMarkerFollowsTheFingerAndTapMarkersStayPut) {
    // This tap is still within its lifetime when the drag ends, so it shows that drag updates and
    // the end of the drag touch only the Long marker.
    gestures->OnTapUpdated.Raise({50.0f, 60.0f, 0.0f});
    gestures->OnBeginDrag.Raise({100.0f, 100.0f, 0.0f});
    Frames();
    // With at(), a missing marker throws and fails the test, where plain indexing into an empty
    // vector would be undefined.
    ExpectAt(Markers(EffectType::Long).at(0), {100.0f, 100.0f}, "begin");
    gestures->OnDragUpdated.Raise({180.0f, 260.0f, 0.0f});
    Frames();
    ExpectAt(Markers(EffectType::Long).at(0), {180.0f, 260.0f}, "dragged");
    ExpectAt(Markers(EffectType::OneTap).at(0), {50.0f, 60.0f}, "the tap does not follow");
    gestures->OnEndDrag.Raise({180.0f, 260.0f, 0.0f});
    Frames();
    EXPECT_TRUE(Markers(EffectType::Long).empty());
    EXPECT_EQ(Markers(EffectType::OneTap).size(), 1u);
}

TEST_F(TouchEffectsTest, PanelButtonsPulseAtThePressedButton) {
    struct Case {
        const char* Name;
        void (*Raise)(DesignerWindow&, Vector3);
        // Tells whether the button's event also removes the followers of a two-finger gesture that
        // is still running.
        bool ClearsFollowers;
    };
    const Case cases[] = {
        {"menu", [](DesignerWindow& w, Vector3 p) { w.Panel<HeaderPanel>().OnOpenNavigationDrawer.Raise(p); }, false},
        {"guide", [](DesignerWindow& w, Vector3 p) { w.Panel<HeaderPanel>().OnOpenGuide.Raise(p); }, false},
        {"primitive",
         [](DesignerWindow& w, Vector3 p) {
             w.Panel<FigureActorPanel>().OnCreatePrimitiveActor.Raise(Document::KelvoPrimitiveType::Sphere, p);
         },
         false},
        {"material",
         [](DesignerWindow& w, Vector3 p) { w.Panel<FigureActorPanel>().OnMaterial.Raise(Document::KelvoMaterialType{}, p); },
         false},
        {"joystick", [](DesignerWindow& w, Vector3 p) { w.Panel<TouchJoystickPanel>().OnClick.Raise(p); }, true},
        {"group", [](DesignerWindow& w, Vector3 p) { w.Panel<GroupPanel>().OnGroup.Raise(p); }, true},
        {"ungroup", [](DesignerWindow& w, Vector3 p) { w.Panel<GroupPanel>().OnUngroup.Raise(p); }, true},
    };
    const Gestures::Touches fingers{TouchAt(0, {10.0f, 10.0f}), TouchAt(1, {20.0f, 20.0f})};
    for (const Case& c : cases) {
        // Every case starts with two live followers, so that a button which clears them can be
        // told from one which leaves them alone.
        gestures->OnBeginScale.Raise(fingers);
        c.Raise(*window, {400.0f, 800.0f, 0.0f});
        Frames();
        auto taps = Markers(EffectType::OneTap);
        ASSERT_EQ(taps.size(), 1u) << c.Name;
        ExpectAt(taps[0], {400.0f, 800.0f}, c.Name);
        EXPECT_EQ(Markers(EffectType::Long).size(), c.ClearsFollowers ? 0u : 2u) << c.Name;
        // Raised for every case. Where the button has already cleared the followers, the end
        // arrives with none left and must do no harm; otherwise it is what removes the two.
        gestures->OnEndScale.Raise();
        Wait(TouchEffect::TAP_LIFETIME + 0.1);
        // An assertion, because a leftover pulse would make the next case count two taps instead
        // of one.
        ASSERT_EQ(MarkerCount(), 0u) << c.Name;
    }
}

TEST_F(TouchEffectsTest, SwitchingOffMidGestureTakesTheFollowersAway) {
    const Gestures::Touches touches{TouchAt(0, {100.0f, 200.0f}), TouchAt(1, {300.0f, 500.0f})};
    gestures->OnBeginScale.Raise(touches);
    Frames();
    ASSERT_EQ(Markers(EffectType::Long).size(), 2u);
    // No end event follows, so the overlay has to react to the switch itself within the next two
    // frames.
    AppServices::AppConfig::TouchesEffect = false;
    Frames(2);
    EXPECT_EQ(MarkerCount(), 0u);
}

TEST_F(TouchEffectsTest, MarkersNeverTakeAPress) {
    const Vector2 centre = Platform::UiDriver::Require("MainWindow/Probe")
                               .GetComponent<Platform::RectTransform>()
                               ->ScreenCenter();
    int clicks = 0;
    // The scoped subscription must be kept in a variable, since it lasts only as long as that
    // object. It is declared after clicks and so is destroyed first, which keeps the captured
    // reference valid.
    auto subscription = Platform::UiDriver::Require("MainWindow/Probe")
                            .GetComponent<Platform::Button>()
                            ->OnClick.SubscribeScoped([&clicks] { ++clicks; });
    gestures->OnTapUpdated.Raise({centre, 0.0f});
    gestures->OnBeginDrag.Raise({centre, 0.0f});
    Frames();
    // Without both markers over the probe, the click below would prove nothing.
    ASSERT_EQ(MarkerCount(), 2u);
    Platform::UiDriver::Click("MainWindow/Probe");
    Frames();
    EXPECT_EQ(clicks, 1);
}

TEST_F(TouchEffectsTest, RealFingersSpreadingApartAreFollowed) {
    Vector2 a{150.0f, 320.0f};
    Vector2 b{380.0f, 640.0f};
    ASSERT_TRUE(Platform::Input::PressTouch(0, a));
    ASSERT_TRUE(Platform::Input::PressTouch(1, b));
    Frames();
    for (int i = 0; i < 20; ++i) {
        // Each step moves a finger by 5 pixels, and a frame after each step lets the recogniser
        // see a gradual movement. After 20 steps a is at (90, 240) and b at (440, 720), so their
        // distance grows from about 394 to 594 pixels.
        a -= Vector2(3.0f, 4.0f);
        b += Vector2(3.0f, 4.0f);
        ASSERT_TRUE(Platform::Input::MoveTouch(0, a));
        ASSERT_TRUE(Platform::Input::MoveTouch(1, b));
        Frames();
    }
    auto markers = Markers(EffectType::Long);
    ASSERT_EQ(markers.size(), 2u);
    // Markers are matched to fingers by the gesture's own order of its touches.
    const Vector2 first = markers[0]->Object().GetComponent<Platform::RectTransform>()->ScreenCenter();
    // The list may hold the fingers in either order, so the nearer finger decides which one the
    // first marker belongs to. The second marker must then be exactly on the other finger, so two
    // markers on one finger would fail.
    const bool firstIsA = glm::distance(first, a) < glm::distance(first, b);
    ExpectAt(markers[0], firstIsA ? a : b, "first finger");
    ExpectAt(markers[1], firstIsA ? b : a, "second finger");
    ASSERT_TRUE(Platform::Input::ReleaseTouch(0));
    ASSERT_TRUE(Platform::Input::ReleaseTouch(1));
    Frames(2);
    EXPECT_TRUE(Markers(EffectType::Long).empty());
}

TEST_F(TouchEffectsTest, LetsGoOfEverythingWhenDestroyed) {
    // From here on the overlay pointer must not be used, which rules out Markers and MarkerCount.
    // The test looks at the events instead.
    Platform::SceneObject::Destroy(*overlay);
    Frames();
    const Gestures::Touches touches{TouchAt(0, {100.0f, 200.0f})};
    // Raising the events after the overlay has gone shows that no handler still reaches into it.
    gestures->OnTapUpdated.Raise({10.0f, 10.0f, 0.0f});
    gestures->OnBeginScale.Raise(touches);
    window->Panel<TouchJoystickPanel>().OnClick.Raise({10.0f, 10.0f, 0.0f});
    // Checked as well as raising, since a handler that merely did nothing would pass the lines
    // above while still being subscribed.
    EXPECT_FALSE(gestures->OnTapUpdated.HasListeners());
    EXPECT_FALSE(gestures->OnBeginScale.HasListeners());
    EXPECT_FALSE(window->Panel<TouchJoystickPanel>().OnClick.HasListeners());
}

}  // namespace
}  // namespace Kelvo3D::UI
