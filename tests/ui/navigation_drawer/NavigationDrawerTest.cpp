/*
 * Checks the drawer at three levels: its pure rules for easing and settling, the user menu view
 * sliding in and out around it, and the strip at the screen edge that pulls it open. The view and
 * edge tests tick a real host in steps of 1/60 s, feed it touches or clicks, and read back
 * position, state, backdrop and reported clicks. Time advances through those ticks, so frame
 * counts stand for durations. Waits of 40 frames outlast the half-second slide, while 15 frames
 * land inside it.
 */
#include "ui/navigation_drawer/NavigationDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/Host.h"
#include "platform/host/Screen.h"
#include "platform/input/Input.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/navigation_drawer/DrawerEdgeHandle.h"
#include "platform/ui/UiDriver.h"
#include "ui/navigation_drawer/NavigationDrawerView.h"
#include "ui/user_menu/UserMenuView.h"

namespace Kelvo3D::UI {
namespace {

using Platform::Input;
using Platform::UiDriver;
using Platform::Vector2;
using Side = NavigationSideType;

// The curve is 1 - (1 - t)^5, fast at first and slow at the end: at 0.5 it has already covered 1 -
// 0.03125 = 0.96875 of the way. An input past 1 must still give 1, so a late frame cannot
// overshoot the end.
TEST(NavigationDrawerRules, TheEaseIsQuinticAndEndsAtBothEnds) {
    EXPECT_FLOAT_EQ(NavigationDrawer::Ease(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(NavigationDrawer::Ease(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(NavigationDrawer::Ease(0.5f), 1.0f - std::pow(0.5f, 5.0f));
    EXPECT_FLOAT_EQ(NavigationDrawer::Ease(2.0f), 1.0f) << "clamped";
}

// The last movement decides first, and position counts only when that movement is small: in these
// cases 0.4 is still slow and 0.5 is a flick. The flick's sign is read against the drawer's side,
// so -0.5 closes a left drawer but opens a right one.
TEST(NavigationDrawerRules, AReleaseSettlesByTheFlickOrByTheNearerEnd) {
    // Open at +380, closed at -380 (a left drawer 760 wide); the same mirrored for a right one.
    struct Case {
        const char* What;
        NavigationSideType Drawer;
        float LastDelta;
        float Position;
        bool Opens;
    } cases[] = {
        {"a flick towards the closed side closes even when nearly open", Side::Left, -0.5f, 370.0f, false},
        {"a flick towards the open side opens even when nearly closed", Side::Left, 3.0f, -370.0f, true},
        {"a slow release exactly midway closes", Side::Left, 0.2f, 0.0f, false},
        {"a slow release nearer the open end opens", Side::Left, -0.2f, 10.0f, true},
        {"a slow release nearer the closed end closes", Side::Left, 0.4f, -10.0f, false},
        {"right drawer: a flick to the left opens", Side::Right, -0.5f, 370.0f, true},
        {"right drawer: a flick to the right closes", Side::Right, 0.5f, -370.0f, false},
    };
    for (const Case& c : cases) {
        // The ends swap sign with the side, so position 370 is nearly open for the left drawer and
        // nearly closed for the right one, whose open end is -380.
        const float open = c.Drawer == Side::Left ? 380.0f : -380.0f;
        EXPECT_EQ(NavigationDrawer::SettlesOpen(c.Drawer, c.LastDelta, c.Position, open, -open), c.Opens) << c.What;
    }
}

// Holds a host and the user menu view with three entries, and records the clicks the view reports.
// The host is a member, so it already exists when the constructor body asks UiManager for the
// view.
class NavigationDrawerViewTest : public ::testing::Test {
protected:
    NavigationDrawerViewTest() {
        Platform::Screen::SetSize(1080, 1920);
        RegisterUserMenuViewResource();
        view = &UiManager::Get<UserMenuView>();
        // The final flag of an entry says whether it is active. Change Password starts inactive so
        // that one test can try it and later switch it on.
        view->Initialize({{NavigationDrawerActionType::ChangePassword, "Change Password", "Key", false},
                          {NavigationDrawerActionType::MessageUs, "Message Us", "feedback_icon", true},
                          {NavigationDrawerActionType::PrivacyPolicy, "Privacy Policy", "Shield", true}});
        subscription = view->OnActionClick.SubscribeScoped([this](NavigationDrawerActionType type) { clicks.push_back(type); });
        Step(1);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) host.Tick(1.0 / 60.0);
    }
    NavigationDrawer& Drawer() { return *view->Drawer(); }
    // The 40 frames are about 0.67 s, longer than the 30-frame slide. gtest's ASSERT macros need a
    // void function, and a failure here ends this helper rather than the calling test.
    void OpenFully() {
        view->SetActive(true);
        Step(40);
        ASSERT_TRUE(Drawer().IsOpen());
    }
    // A finger on the drawer's middle, moved by `dx` pixels in `steps` frames, then held still
    // for `stillFrames` frames and lifted.
    void DragDrawer(float dx, int steps, int stillFrames) {
        // Between the address and the entries: the drawer's own face (screen pixels from the bottom-left).
        const Vector2 start{380.0f, 1920.0f - 455.0f};
        ASSERT_TRUE(Input::PressTouch(1, start));
        Step(8);
        for (int k = 1; k <= steps; ++k) {
            // Each target is worked out from the start, so rounding does not build up: -120 in 6
            // steps visits -20, -40 and so on to -120.
            ASSERT_TRUE(Input::MoveTouch(1, start + Vector2{dx * k / steps, 0.0f}));
            Step(1);
        }
        // Still frames bring the last movement down to nothing, so the release is judged by
        // position. With 0 of them the last step counts as a flick.
        Step(stillFrames);
        ASSERT_TRUE(Input::ReleaseTouch(1));
        Step(1);
    }

    Platform::Host host;
    UserMenuView* view = nullptr;
    // Declared after the host, so the subscription is dropped before the host is destroyed.
    Platform::ScopedSubscription subscription;
    std::vector<NavigationDrawerActionType> clicks;
};

TEST_F(NavigationDrawerViewTest, ItSlidesInOverHalfASecondOfEasingAndOutTheSameWay) {
    const float closed = Drawer().ClosedPosition();
    const float open = Drawer().OpenPosition();
    ASSERT_LT(closed, open);
    EXPECT_FLOAT_EQ(Drawer().Position(), closed);
    view->SetActive(true);
    Step(15);  // 0.25 s
    // After 15 ticks the slide is expected at 14 of its 30 frames, where the curve gives about
    // 0.957. Over a travel of 760 one frame more is worth about 9 units here, which the tolerance
    // of 12 absorbs.
    EXPECT_NEAR(Drawer().Position(), closed + (open - closed) * NavigationDrawer::Ease(14.0f / 30.0f), 12.0f);
    EXPECT_GT(Drawer().BackdropAlpha(), 0.5f);
    EXPECT_LT(Drawer().BackdropAlpha(), 1.0f);
    // 15 + 17 = 32 frames, two more than the slide's 30, so it has just ended.
    Step(17);
    EXPECT_TRUE(Drawer().IsOpen());
    EXPECT_FLOAT_EQ(Drawer().BackdropAlpha(), 1.0f);

    view->SetActive(false);
    Step(15);
    // The root must stay enabled until the slide out ends, or the drawer would vanish at once
    // instead of moving away.
    EXPECT_TRUE(view->RootEnabled()) << "still sliding out";
    EXPECT_LT(Drawer().Position(), open);
    Step(17);
    EXPECT_FALSE(view->RootEnabled());
    EXPECT_FLOAT_EQ(Drawer().Position(), closed);
    EXPECT_FLOAT_EQ(Drawer().BackdropAlpha(), 0.0f);
}

TEST_F(NavigationDrawerViewTest, AFlickClosesItAndASlowDragReleasedNearOpenOpensItAgain) {
    OpenFully();
    // A short drag towards the closed side, held still before the release: it was nearer open.
    DragDrawer(-120.0f, 6, 10);
    // From 380 the drag leaves the drawer at 260, still on the open side of the middle, so it
    // slides back.
    Step(40);
    EXPECT_TRUE(Drawer().IsOpen());
    EXPECT_TRUE(view->RootEnabled());
    // Its entries answer again after the drag.
    UiDriver::Click("UserMenuView/Drawer/Entries/MessageUs");
    ASSERT_EQ(clicks.size(), 1u);
    // The click on the entry also closes the menu, and that slide has to end before the drawer is
    // opened afresh.
    Step(40);
    OpenFully();
    // A short quick drag towards the closed side, released while moving: closed.
    DragDrawer(-60.0f, 3, 0);
    // The last step was -20 in a single frame, which is a flick, so the drawer closes although
    // only 60 of its travel was covered.
    Step(40);
    EXPECT_FALSE(view->RootEnabled());
    EXPECT_FLOAT_EQ(Drawer().Position(), Drawer().ClosedPosition());
}

TEST_F(NavigationDrawerViewTest, ATapBesideTheDrawerClosesItAndEntriesAreDeafWhileItGoes) {
    OpenFully();
    // A finger beside the drawer, on the darkened screen.
    ASSERT_TRUE(Input::PressTouch(1, {950.0f, 960.0f}));
    Step(2);
    ASSERT_TRUE(Input::ReleaseTouch(1));
    Step(2);
    EXPECT_EQ(Drawer().State(), NavigationDrawer::AnimationState::Closing);
    // Whatever is tapped while it slides away is not taken as a menu choice.
    view->Object().Find("Drawer/Entries/PrivacyPolicy")->GetComponent<Platform::Button>()->OnClick.Raise();
    // Raising OnClick directly goes around hit testing, so it is the menu's own handling that has
    // to drop the choice while closing.
    EXPECT_TRUE(clicks.empty());
    Step(40);
    EXPECT_FALSE(view->RootEnabled());
}

TEST_F(NavigationDrawerViewTest, AnInactiveEntryIsFaintAndDeafAndATapOnAnotherRaisesItsTypeAndCloses) {
    OpenFully();
    // The driver throws when the entry cannot take a click, and nothing may reach the subscriber.
    EXPECT_ANY_THROW(UiDriver::Click("UserMenuView/Drawer/Entries/ChangePassword"));
    EXPECT_TRUE(clicks.empty());
    UiDriver::Click("UserMenuView/Drawer/Entries/PrivacyPolicy");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], NavigationDrawerActionType::PrivacyPolicy);
    EXPECT_EQ(Drawer().State(), NavigationDrawer::AnimationState::Closing);
    // A later Initialize only changes which entries are active.
    view->Initialize({{NavigationDrawerActionType::ChangePassword, "Change Password", "Key", true}});
    // The second list names a single entry, yet all three stay in place.
    EXPECT_EQ(view->Object().Find("Drawer/Entries")->ChildCount(), 3u);
    // No frame has passed since the last click, so this also shows that a drawer can be reopened
    // while it is still closing.
    OpenFully();
    UiDriver::Click("UserMenuView/Drawer/Entries/ChangePassword");
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(NavigationDrawerViewTest, TurningToLandscapeMovesTheEntriesOnceAndWidensTheDrawer) {
    OpenFully();
    const float portraitOpen = Drawer().OpenPosition();
    EXPECT_FALSE(view->EntriesInLandscapePlace());
    Platform::Screen::SetSize(1920, 1080);
    Step(30);
    EXPECT_TRUE(view->EntriesInLandscapePlace());
    // The counter goes up per change of place: 1 after 30 landscape frames, then 2 once the screen
    // is turned back.
    EXPECT_EQ(view->PlaceChanges(), 1) << "once, not every frame";
    EXPECT_GT(Drawer().OpenPosition(), portraitOpen);
    EXPECT_TRUE(Drawer().IsOpen()) << "an open drawer stays open";
    Platform::Screen::SetSize(1080, 1920);
    Step(5);
    EXPECT_EQ(view->PlaceChanges(), 2);
    EXPECT_FALSE(view->EntriesInLandscapePlace());
}

// A screen under the drawer as the dashboard is: a full-screen face, a button that reaches the
// left edge, and the edge's strip over the face but under the button.
class DrawerEdgeTest : public NavigationDrawerViewTest {
protected:
    // Creation order gives the stacking: the face first, then the strip, then the button. A touch
    // at the edge therefore reaches the button where the two overlap and the strip elsewhere.
    DrawerEdgeTest() {
        using Platform::WidgetBuilder;
        Platform::SceneObject& screen = Platform::SceneObject::Create("Screen");
        WidgetBuilder::Stretch(screen);
        screen.AddComponent<Platform::Canvas>().SortOrder = 700;
        screen.AddComponent<Platform::CanvasScaler>();
        WidgetBuilder::AddImage(screen, nullptr, Theme::WHITE, true);
        edge = &DrawerEdgeHandle::Add(screen, NavigationSideType::Left);
        edge->Target = view;
        Platform::SceneObject& button = WidgetBuilder::Create("EdgeButton", screen);
        // Screen pixels 0–200 across, 1600–1800 up (the canvas is at scale 1).
        WidgetBuilder::Place(button, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1600.0f}, {200.0f, 200.0f});
        WidgetBuilder::AddImage(button, nullptr, Theme::ACCENT, true);
        button.AddComponent<Platform::Button>().OnClick.Subscribe([this] { ++buttonClicks; });
        Step(1);
    }
    // A finger from `from` to `to` in `steps` frames, held `stillFrames`, lifted.
    void Pull(Vector2 from, Vector2 to, int steps, int stillFrames, float midwayCheck = -1.0f) {
        ASSERT_TRUE(Input::PressTouch(1, from));
        Step(2);
        for (int k = 1; k <= steps; ++k) {
            ASSERT_TRUE(Input::MoveTouch(1, from + (to - from) * (static_cast<float>(k) / steps)));
            Step(1);
        }
        Step(stillFrames);
        // A negative value skips these checks, which suits flicks that are never held still.
        // Position is the panel's centre and half the travel is half its width, so with ends at
        // -380 and 380 a finger at 520 means a position of 140.
        if (midwayCheck >= 0.0f) {
            EXPECT_TRUE(view->RootEnabled()) << "shown while it is pulled";
            EXPECT_TRUE(Drawer().IsDragging());
            // The panel's outer edge (its right side) is under the finger.
            EXPECT_NEAR(Drawer().Position() + (Drawer().OpenPosition() - Drawer().ClosedPosition()) / 2.0f, midwayCheck, 1.0f);
            EXPECT_GT(Drawer().BackdropAlpha(), 0.0f);
        }
        ASSERT_TRUE(Input::ReleaseTouch(1));
        // Lets the drawer settle whichever way it goes before the caller looks at it.
        Step(40);
    }

    DrawerEdgeHandle* edge = nullptr;
    int buttonClicks = 0;
};

TEST_F(DrawerEdgeTest, APullFromTheEdgeFollowsTheFingerAndSettlesByTheDrawersOwnRules) {
    ASSERT_FALSE(view->RootEnabled());
    struct Case {
        const char* What;
        float ToX;
        int Steps;
        int Still;
        bool Opens;
    } cases[] = {
        {"a slow pull past the middle opens", 520.0f, 20, 10, true},
        {"a slow pull short of the middle goes back", 300.0f, 20, 10, false},
        {"a quick short flick outwards opens", 150.0f, 3, 0, true},
    };
    // The panel is halfway when the finger is at 380. A pull to 520 leaves it at 140 and it opens;
    // one to 300 leaves it at -80 and it goes back. The flick stops at 150, well short, but moves
    // 48 pixels a frame, and that decides.
    for (const Case& c : cases) {
        Pull({6.0f, 900.0f}, {c.ToX, 900.0f}, c.Steps, c.Still, c.Still > 0 ? c.ToX : -1.0f);
        EXPECT_EQ(Drawer().IsOpen(), c.Opens) << c.What;
        EXPECT_EQ(view->RootEnabled(), c.Opens) << c.What;
        // A case that closed has no menu to click. One that opened is closed again by the click
        // below, so the next case starts hidden.
        if (!c.Opens) continue;
        // Pulled open, it is the menu as the settings button opens it.
        UiDriver::Click("UserMenuView/Drawer/Entries/MessageUs");
        ASSERT_FALSE(clicks.empty()) << c.What;
        EXPECT_EQ(clicks.back(), NavigationDrawerActionType::MessageUs);
        Step(40);
        ASSERT_FALSE(view->RootEnabled());
    }
    // Out past the middle and flicked back towards the edge: closed.
    ASSERT_TRUE(Input::PressTouch(1, {6.0f, 900.0f}));
    Step(2);
    // At 500 the drawer stands at 120, nearer its open end, but the last move of -60 is a flick
    // towards the edge and wins.
    for (float x : {200.0f, 400.0f, 600.0f, 560.0f, 500.0f}) {
        ASSERT_TRUE(Input::MoveTouch(1, {x, 900.0f}));
        Step(1);
    }
    ASSERT_TRUE(Input::ReleaseTouch(1));
    Step(40);
    EXPECT_FALSE(view->RootEnabled());
}

TEST_F(DrawerEdgeTest, ItTakesNoDragThatStartsElsewhereRunsAlongTheEdgeOrStartsOnAButton) {
    struct Case {
        const char* What;
        Vector2 From;
        Vector2 To;
    } cases[] = {
        {"just beside the strip (2 % of the width in, where a box selection may start)", {22.0f, 900.0f}, {600.0f, 900.0f}},
        {"along the edge", {6.0f, 500.0f}, {40.0f, 1100.0f}},
        {"towards the edge", {12.0f, 900.0f}, {0.0f, 900.0f}},
        {"on a button that reaches the edge", {6.0f, 1700.0f}, {600.0f, 1700.0f}},
    };
    // Twelve steps without still frames move the long outward drags about 48 pixels a frame, so a
    // strip that took one would leave the drawer open when Pull returns.
    for (const Case& c : cases) {
        Pull(c.From, c.To, 12, 0);
        EXPECT_FALSE(view->RootEnabled()) << c.What;
        EXPECT_FALSE(edge->IsPulling()) << c.What;
    }
    // The button keeps its taps at the very edge.
    ASSERT_TRUE(Input::PressTouch(1, {4.0f, 1700.0f}));
    Step(2);
    ASSERT_TRUE(Input::ReleaseTouch(1));
    Step(2);
    // One click in total, so the earlier drag from the button out to x 600 did not count as a tap.
    EXPECT_EQ(buttonClicks, 1);
    // An open drawer is not pulled again from under its backdrop.
    OpenFully();
    Pull({6.0f, 900.0f}, {300.0f, 900.0f}, 12, 0);
    EXPECT_FALSE(edge->IsPulling());
}

TEST_F(DrawerEdgeTest, TurnedWhileHiddenThePullMeasuresTheDrawerForTheScreenAsItIsNow) {
    Platform::Screen::SetSize(1920, 1080);
    Step(5);
    ASSERT_FALSE(view->RootEnabled());
    // 900 lies beyond the right edge of the open portrait drawer, at 760. The panel can only be
    // under the finger there if it was measured again for the landscape screen.
    Pull({6.0f, 500.0f}, {900.0f, 500.0f}, 20, 10, 900.0f);
    EXPECT_TRUE(view->EntriesInLandscapePlace());
    EXPECT_TRUE(Drawer().IsOpen());
}

}  // namespace
}  // namespace Kelvo3D::UI
