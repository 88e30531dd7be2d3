/*
 * Tests the on-screen joystick panel from the touch to the flags that other code polls. Simulated
 * pointer events reach the buttons, which change the static TouchJoystick flags and raise the
 * panel's events, while each SetXxxView call decides the roles, icons and visible buttons. Much of
 * the behaviour depends on time: some effects come at once, some a frame later, and holds and
 * animations take several frames. The tests therefore step the host by a fixed time and check
 * before and after each step.
 */
#include "ui/joystick/TouchJoystickPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "designer/TouchJoystick.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiDriver.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/SpriteAsset.h"
#include "ui/joystick/TouchJoystickPart.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

using Designer::TouchJoystick;
using Platform::EventSystem;
using Platform::UiDriver;

// At 0.05 s a frame, the 0.15 s face animation takes 3 frames and the two second hold takes 40.
constexpr double DT = 0.05;
constexpr const char* LEFT = "MainWindow/TouchJoystick/BtnLeft";
constexpr const char* RIGHT = "MainWindow/TouchJoystick/BtnRight";
constexpr const char* TRASH = "MainWindow/TouchJoystick/BtnDelete";

// Builds the window on a portrait screen and counts the apply and cancel events of its panel.
class TouchJoystickTest : public ::testing::Test {
protected:
    TouchJoystickTest() {
        Platform::Log::SetConsoleEnabled(false);
        host.GetScreen().Width = 1080;
        host.GetScreen().Height = 1920;
        // The flags are static and outlive a test, so they are cleared both here and in the
        // destructor.
        TouchJoystick::Reset();
        // Both registrations come before Get, which needs them to supply the window and its panel.
        AddTouchJoystickPart();
        DesignerWindow::RegisterResource();
        panel = &UI::UiManager::Get<DesignerWindow>().Panel<TouchJoystickPanel>();
        panel->OnApplyEditMode.Subscribe([this] { ++applies; });
        panel->OnCancelEditMode.Subscribe([this] { ++cancels; });
        // Runs one frame so that the tests start from a window that has already been updated.
        Step();
    }
    ~TouchJoystickTest() override {
        TouchJoystick::Reset();
        Platform::Log::SetConsoleEnabled(true);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) host.Tick(DT);
    }
    // The face is scaled as a whole, so x alone stands for its size.
    static float ScaleOf(const TouchJoystickButton& button) {
        return button.OuterImage()->GetTransform().LocalScale().x;
    }
    // Compares the sprite itself with the one registered for the role. The null check matters: a
    // button without an icon would otherwise match a role whose icon cannot be loaded.
    static bool Shows(const TouchJoystickButton& button, TouchJoystickType role) {
        return button.OuterImage()->Sprite != nullptr &&
               button.OuterImage()->Sprite == LoadSprite("JoystickIcons/" + std::string(ToString(role)));
    }

    Platform::Host host;
    TouchJoystickPanel* panel = nullptr;
    int applies = 0;
    int cancels = 0;
};

TEST_F(TouchJoystickTest, StartsWithOnlyThePanelShownAndTheButtonsInTheDefaultRole) {
    EXPECT_TRUE(panel->Object().ActiveInHierarchy());
    EXPECT_FALSE(panel->LeftButton().Object().ActiveSelf());
    EXPECT_FALSE(panel->RightButton().Object().ActiveSelf());
    EXPECT_FALSE(panel->DeleteButton().Object().ActiveSelf());
    EXPECT_EQ(panel->LeftButton().JoystickType(), TouchJoystickType::Default);
    EXPECT_EQ(panel->RightButton().JoystickType(), TouchJoystickType::Default);
    EXPECT_TRUE(Shows(panel->DeleteButton(), TouchJoystickType::Delete));
}

// One view call and the state it must leave. Before first puts the panel into another view, so
// that the result cannot come from the starting state by chance.
struct ViewCase {
    const char* Name;
    void (*Before)(TouchJoystickPanel&);
    void (*View)(TouchJoystickPanel&);
    TouchJoystickType Left;
    TouchJoystickType Right;
    bool LeftShown, RightShown, TrashShown;
};

class TouchJoystickViewTest : public TouchJoystickTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(TouchJoystickViewTest, ViewSetsRolesIconsAndShownButtons) {
    const ViewCase& c = GetParam();
    c.Before(*panel);
    c.View(*panel);
    EXPECT_EQ(panel->LeftButton().JoystickType(), c.Left);
    EXPECT_EQ(panel->RightButton().JoystickType(), c.Right);
    // No frame runs between the view call and these checks, so roles, icons and visibility must
    // change at once.
    EXPECT_TRUE(Shows(panel->LeftButton(), c.Left));
    EXPECT_TRUE(Shows(panel->RightButton(), c.Right));
    EXPECT_EQ(panel->LeftButton().Object().ActiveSelf(), c.LeftShown);
    EXPECT_EQ(panel->RightButton().Object().ActiveSelf(), c.RightShown);
    EXPECT_EQ(panel->DeleteButton().Object().ActiveSelf(), c.TrashShown);
    // Holds for the hide cases too: the panel's SetActive works on its buttons and leaves its own
    // object active.
    EXPECT_TRUE(panel->Object().ActiveSelf());
}

using P = TouchJoystickPanel;
constexpr auto D = TouchJoystickType::Default;
constexpr auto A = TouchJoystickType::Apply;
constexpr auto C = TouchJoystickType::Cancel;
constexpr auto DUP = TouchJoystickType::Duplicate;
constexpr auto ROT = TouchJoystickType::Rotate;

// The drag cases expect the roles that Before set, as dragging changes only what is shown. Lift
// and Rotation show one button, while the hidden one still has its edit role. The hide cases
// differ only in the trash: it stays up after a drag view and stays hidden after a selection view.
INSTANTIATE_TEST_SUITE_P(
    Views, TouchJoystickViewTest,
    ::testing::Values(
        ViewCase{"Edit", [](P& p) { p.SetDeselectionView(); }, [](P& p) { p.SetEditView(); }, C, A, true, true, false},
        ViewCase{"DragWithTrash", [](P& p) { p.SetSelectionView(); }, [](P& p) { p.SetDragView(true); }, DUP, ROT,
                 false, false, true},
        ViewCase{"DragWithoutTrash", [](P& p) { p.SetEditView(); }, [](P& p) { p.SetDragView(false); }, C, A, false,
                 false, false},
        ViewCase{"Lift", [](P& p) { p.SetEditView(); }, [](P& p) { p.SetLiftView(); }, DUP, A, true, false, false},
        ViewCase{"Rotation", [](P& p) { p.SetEditView(); }, [](P& p) { p.SetRotationView(); }, C, ROT, false, true,
                 false},
        ViewCase{"TransformSelected", [](P& p) { p.SetDragView(true); }, [](P& p) { p.SetTransformView(true); }, DUP,
                 ROT, true, true, false},
        ViewCase{"TransformEmpty", [](P& p) { p.SetSelectionView(); }, [](P& p) { p.SetTransformView(false); }, D, D,
                 true, true, false},
        ViewCase{"Selection", [](P& p) { p.SetDragView(true); }, [](P& p) { p.SetSelectionView(); }, DUP, ROT, true,
                 true, false},
        ViewCase{"Deselection", [](P& p) { p.SetEditView(); }, [](P& p) { p.SetDeselectionView(); }, D, D, false,
                 false, false},
        ViewCase{"HideKeepsRolesAndTrash", [](P& p) { p.SetSelectionView(); p.SetDragView(true); },
                 [](P& p) { p.SetActive(false); }, DUP, ROT, false, false, true},
        ViewCase{"HideAfterSelection", [](P& p) { p.SetSelectionView(); }, [](P& p) { p.SetActive(false); }, DUP,
                 ROT, false, false, false},
        ViewCase{"ShowKeepsRoles", [](P& p) { p.SetDeselectionView(); }, [](P& p) { p.SetActive(true); }, D, D, true,
                 true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TouchJoystickTest, CancelRaisesOnceBecauseThePressTurnsTheButtonIntoDuplicate) {
    panel->SetEditView();
    // What the figures controller does on cancel.
    panel->OnCancelEditMode.Subscribe([this] { panel->SetTransformView(true); });
    // The event fires on the press, and its handler changes the role while the finger is still
    // down. The release then meets a Duplicate button and must not cancel again.
    UiDriver::Press(LEFT);
    EXPECT_EQ(cancels, 1);
    // A press in the Cancel role must not look like a held left button to code that polls the
    // flag.
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());
    Step();
    UiDriver::Release(LEFT);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());
    EXPECT_EQ(panel->LeftButton().JoystickType(), TouchJoystickType::Duplicate);
}

TEST_F(TouchJoystickTest, ApplyRaisesOnceAndItsReleaseLeavesTheGizmoFlagAlone) {
    panel->SetEditView();
    // The handler turns the button into the Rotate switch in mid-press, so the release lands on a
    // switch and must not flip it.
    panel->OnApplyEditMode.Subscribe([this] { panel->SetSelectionView(); });
    UiDriver::Press(RIGHT);
    Step();
    UiDriver::Release(RIGHT);
    EXPECT_EQ(applies, 1);
    EXPECT_FALSE(TouchJoystick::RightButtonDown());
    EXPECT_FALSE(panel->RightButton().RotateState());
}

TEST_F(TouchJoystickTest, RightButtonTogglesTheGizmoOnPressAndItsReleaseChangesNothing) {
    panel->SetSelectionView();
    TouchJoystickButton& right = panel->RightButton();

    UiDriver::Press(RIGHT);
    // The flag changes on the press itself, while the icon follows on the next frame.
    EXPECT_TRUE(TouchJoystick::RightButtonDown());
    EXPECT_TRUE(Shows(right, TouchJoystickType::Rotate)) << "the on icon waits a frame";
    Step();
    EXPECT_TRUE(Shows(right, TouchJoystickType::Apply));
    UiDriver::Release(RIGHT);
    // Five frames are 0.25 s, longer than the animation, so a late change would show by now.
    Step(5);
    EXPECT_TRUE(TouchJoystick::RightButtonDown());
    EXPECT_FLOAT_EQ(ScaleOf(right), 1.0f) << "the switch does not animate";

    UiDriver::Press(RIGHT);
    EXPECT_FALSE(TouchJoystick::RightButtonDown());
    // Switching off is not delayed: the icon is back before any frame has run.
    EXPECT_TRUE(Shows(right, TouchJoystickType::Rotate));
    UiDriver::Release(RIGHT);
    Step();
    EXPECT_FALSE(TouchJoystick::RightButtonDown());
    EXPECT_TRUE(Shows(right, TouchJoystickType::Rotate));
    EXPECT_EQ(applies, 0);
}

TEST_F(TouchJoystickTest, AGizmoSwitchedOnIsSwitchedOffWhenTheSelectionGoes) {
    panel->SetSelectionView();
    // A full press and release leaves the flag set, because this button is a switch in the Rotate
    // role.
    UiDriver::Press(RIGHT);
    UiDriver::Release(RIGHT);
    ASSERT_TRUE(TouchJoystick::RightButtonDown());
    panel->SetDeselectionView();
    // If the flag stayed set, the first press after the next selection would switch the gizmo off
    // instead of on.
    EXPECT_FALSE(TouchJoystick::RightButtonDown()) << "no gizmo waiting for the next selection";
    panel->SetSelectionView();
    UiDriver::Press(RIGHT);
    EXPECT_TRUE(TouchJoystick::RightButtonDown()) << "the next selection's first press turns it on";
    EXPECT_TRUE(panel->RightButton().RotateState());
    EXPECT_EQ(applies, 0);
}

// A selection made while the right button is held in its Default role (the selection arrives
// from an undo or another player) makes it the switch; the finger's release must still end the
// plain press it began.
TEST_F(TouchJoystickTest, APlainPressWhoseButtonBecomesTheSwitchEndsAsAPlainPress) {
    // With nothing selected both buttons are shown in the Default role, where a press lasts only
    // as long as the finger.
    panel->SetTransformView(false);
    TouchJoystickButton& right = panel->RightButton();
    UiDriver::Press(RIGHT);
    Step(5);
    ASSERT_TRUE(TouchJoystick::RightButtonDown());
    ASSERT_FLOAT_EQ(ScaleOf(right), TouchJoystickButton::MAX_INNER_IMAGE_ANIMATION_SIZE);
    // The role becomes Rotate while the finger is down. The release must be handled by how the
    // press began, or the flag and the enlarged face would stay.
    panel->SetSelectionView();
    UiDriver::Release(RIGHT);
    Step(5);
    EXPECT_FALSE(TouchJoystick::RightButtonDown()) << "no gizmo left up by a press that has ended";
    EXPECT_FLOAT_EQ(ScaleOf(right), TouchJoystickButton::MIN_INNER_IMAGE_ANIMATION_SIZE);
    EXPECT_FALSE(right.RotateState());
    // The interrupted press must not count as a toggle, so this one has to switch on and not off.
    UiDriver::Press(RIGHT);
    EXPECT_TRUE(TouchJoystick::RightButtonDown()) << "the next press switches the gizmo on";
    EXPECT_EQ(applies, 0);
}

TEST_F(TouchJoystickTest, LongHoldNeedsTwoSecondsOfPressAndTheReleaseClearsBothFlags) {
    panel->SetSelectionView();
    UiDriver::Press(LEFT);
    EXPECT_TRUE(TouchJoystick::LeftButtonDown());
    Step(38);  // 1.9 s
    UiDriver::Release(LEFT);
    // Brings the total to 3.9 s since the press, so a wait that the release failed to stop would
    // have fired.
    Step(40);
    EXPECT_FALSE(TouchJoystick::LeftButtonLongHold()) << "a hold released early must not fire later";
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());

    UiDriver::Press(LEFT);
    // 39 frames are 1.95 s, just short of the limit.
    Step(39);
    EXPECT_FALSE(TouchJoystick::LeftButtonLongHold());
    // Reaches 2.05 s. Stopping at exactly 2 s would make the result depend on how the frame times
    // add up in floating point.
    Step(2);
    EXPECT_TRUE(TouchJoystick::LeftButtonLongHold());
    EXPECT_TRUE(TouchJoystick::LeftButtonDown());
    UiDriver::Release(LEFT);
    EXPECT_FALSE(TouchJoystick::LeftButtonLongHold());
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());
}

TEST_F(TouchJoystickTest, PressGrowsTheFaceToItsMaximumInTheAnimationTimeAndAReleaseMidwayShrinksFromThere) {
    panel->SetSelectionView();
    TouchJoystickButton& left = panel->LeftButton();
    UiDriver::Press(LEFT);  // the first step uses this frame's time: 0.05 s of 0.15
    const float first = ScaleOf(left);
    EXPECT_GT(first, TouchJoystickButton::MIN_INNER_IMAGE_ANIMATION_SIZE);
    EXPECT_LT(first, TouchJoystickButton::MAX_INNER_IMAGE_ANIMATION_SIZE);
    Step();
    // At 0.10 s the face is still growing: larger than after the first step but not yet full.
    EXPECT_GT(ScaleOf(left), first);
    EXPECT_LT(ScaleOf(left), TouchJoystickButton::MAX_INNER_IMAGE_ANIMATION_SIZE);
    Step();  // 0.15 s
    EXPECT_FLOAT_EQ(ScaleOf(left), TouchJoystickButton::MAX_INNER_IMAGE_ANIMATION_SIZE);
    // The face must stay at its maximum for as long as the button is held.
    Step(3);
    EXPECT_FLOAT_EQ(ScaleOf(left), TouchJoystickButton::MAX_INNER_IMAGE_ANIMATION_SIZE);

    UiDriver::Release(LEFT);
    // Ten frames are 0.5 s, ample for the shrink to end.
    Step(10);
    EXPECT_FLOAT_EQ(ScaleOf(left), TouchJoystickButton::MIN_INNER_IMAGE_ANIMATION_SIZE);

    // A release before the grow ends shrinks from where the grow got to, not from either end.
    UiDriver::Press(LEFT);
    // Released in the same frame, so the grow has made only its first step.
    UiDriver::Release(LEFT);
    const float midway = ScaleOf(left);
    Step(10);
    // Read after the release but before a frame: a jump to the small end would already show here.
    EXPECT_GT(midway, 1.0f);
    EXPECT_FLOAT_EQ(ScaleOf(left), TouchJoystickButton::MIN_INNER_IMAGE_ANIMATION_SIZE);
}

TEST_F(TouchJoystickTest, FingerSlidingOverTheTrashGrowsAndFlagsItAndLeavingClearsOneFrameLater) {
    panel->SetDragView(true);
    const Platform::Vector2 trash = UiDriver::PressPoint(TRASH);
    const Platform::Vector2 scene{540.0f, 960.0f};
    // The starting point must hit no widget; otherwise the press would belong to a button and not
    // to the scene.
    ASSERT_EQ(EventSystem::Raycast(scene), nullptr);
    JoystickDeleteButton& button = panel->DeleteButton();

    EventSystem::PointerDown(0, scene);
    // The finger went down elsewhere, so the trash has to react to being entered and not to being
    // pressed.
    EventSystem::PointerMove(0, trash);
    EXPECT_TRUE(TouchJoystick::TrashButtonEnter());
    Step(4);
    EXPECT_FLOAT_EQ(ScaleOf(button), TouchJoystickButton::MAX_INNER_IMAGE_ANIMATION_SIZE);

    EventSystem::PointerMove(0, scene);
    // Leaving does not clear the flag at once, so code that polls it in this frame still sees the
    // finger over the trash.
    EXPECT_TRUE(TouchJoystick::TrashButtonEnter());
    Step();
    EXPECT_FALSE(TouchJoystick::TrashButtonEnter());
    Step(4);
    EXPECT_FLOAT_EQ(ScaleOf(button), TouchJoystickButton::MIN_INNER_IMAGE_ANIMATION_SIZE);
    EventSystem::PointerUp(0, scene);
}

TEST_F(TouchJoystickTest, LeavingAndComingBackWithinOneFrameKeepsTheTrashFlagged) {
    panel->SetDragView(true);
    const Platform::Vector2 trash = UiDriver::PressPoint(TRASH);
    const Platform::Vector2 scene{540.0f, 960.0f};
    EventSystem::PointerDown(0, scene);
    EventSystem::PointerMove(0, trash);
    EventSystem::PointerMove(0, scene);
    // Leaving has put off the clearing to the next frame; coming back must call that off.
    EventSystem::PointerMove(0, trash);
    // Two frames go past the one in which the delayed clearing would have taken effect.
    Step(2);
    EXPECT_TRUE(TouchJoystick::TrashButtonEnter());
    EventSystem::PointerUp(0, trash);  // a lifting touch exits what it hovered
    Step();
    EXPECT_FALSE(TouchJoystick::TrashButtonEnter());
}

TEST_F(TouchJoystickTest, DragViewKeepsTheHeldLeftButtonVisible) {
    panel->SetSelectionView();
    UiDriver::Press(LEFT);
    // The drag view hides the left button when it is not pressed. A held one has to stay, so that
    // its release can still reach it and clear the flag.
    panel->SetDragView(true);
    EXPECT_TRUE(panel->LeftButton().Object().ActiveSelf());
    EXPECT_FALSE(panel->RightButton().Object().ActiveSelf());
    EXPECT_TRUE(panel->DeleteButton().Object().ActiveSelf());
    EXPECT_TRUE(TouchJoystick::LeftButtonDown());
    UiDriver::Release(LEFT);
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());
}

TEST_F(TouchJoystickTest, HidingAHeldButtonReleasesItAndExitsItAFrameLater) {
    panel->SetSelectionView();
    TouchJoystickButton& left = panel->LeftButton();
    std::vector<std::pair<TouchJoystickType, bool>> enterOrExit;
    // Records each enter and exit with the role the button had when it was raised.
    left.OnEnterOrExit.Subscribe([&](TouchJoystickType type, bool isEnter) { enterOrExit.emplace_back(type, isEnter); });
    UiDriver::Press(LEFT);
    Step(3);
    ASSERT_FLOAT_EQ(ScaleOf(left), TouchJoystickButton::MAX_INNER_IMAGE_ANIMATION_SIZE);
    // Drops what the press raised, leaving only what hiding causes.
    enterOrExit.clear();

    panel->SetDeselectionView();
    // Hiding ends the press at once, though the finger is still down.
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());
    // The exit is held back, so listeners are not called from within the view change.
    EXPECT_TRUE(enterOrExit.empty());
    Step();
    // The role is Default and not Duplicate, because the deselection has changed it by the time
    // the exit is raised.
    EXPECT_THAT(enterOrExit, ::testing::ElementsAre(std::pair{TouchJoystickType::Default, false}));
    // 2.5 s in all, past the two second hold.
    Step(50);
    EXPECT_FALSE(TouchJoystick::LeftButtonLongHold()) << "hiding stops the long hold";
    EXPECT_FLOAT_EQ(ScaleOf(left), TouchJoystickButton::MIN_INNER_IMAGE_ANIMATION_SIZE);
    // The finger lifts at last, away from the button that was hidden; the flag must stay clear.
    EventSystem::PointerUp(0, {0.0f, 0.0f});
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());
}

TEST_F(TouchJoystickTest, HidingUntouchedApplyAndCancelButtonsNeitherAppliesNorCancels) {
    int clicks = 0;
    panel->OnClick.Subscribe([&](Platform::Vector3) { ++clicks; });
    panel->SetEditView();
    // Hiding releases only a button that is held. Treating an untouched one as released could
    // raise its action or a click.
    panel->SetActive(false);
    // Goes past the one frame by which an exit after hiding is delayed.
    Step(2);
    EXPECT_EQ(applies, 0);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(clicks, 0);
}

TEST_F(TouchJoystickTest, ClickReportsThePressedButtonsScreenCentre) {
    panel->SetSelectionView();
    std::vector<Platform::Vector3> clicks;
    panel->OnClick.Subscribe([&](Platform::Vector3 position) { clicks.push_back(position); });
    // In the Duplicate role the press and the release each report, both with the button's centre.
    UiDriver::Click(LEFT);
    UiDriver::Click(RIGHT);
    const Platform::Vector2 left = UiDriver::PressPoint(LEFT);
    const Platform::Vector2 right = UiDriver::PressPoint(RIGHT);
    ASSERT_EQ(clicks.size(), 3u);  // left down, left up, right down (the switch has no release)
    EXPECT_EQ(clicks[0], Platform::Vector3(left, 0.0f));
    EXPECT_EQ(clicks[1], Platform::Vector3(left, 0.0f));
    EXPECT_EQ(clicks[2], Platform::Vector3(right, 0.0f));
    EXPECT_NE(left, right);
}

TEST_F(TouchJoystickTest, DestroyingTheWindowDuringAHoldEndsItsWaitsQuietly) {
    panel->SetSelectionView();
    Platform::CapturingLogSink log;
    UiDriver::Press(LEFT);
    // The reference turns false once the button is destroyed, so it can be tested below without
    // touching a dead object.
    Platform::Ref<TouchJoystickButton> left = &panel->LeftButton();
    Platform::SceneObject::Destroy(UI::UiManager::Get<DesignerWindow>().Object());
    // Clears what the press set, so a long hold seen later could come only from a wait that
    // outlived its button.
    TouchJoystick::Reset();
    // 2.5 s, long enough for the pending hold to have ended.
    Step(50);
    EXPECT_FALSE(left);
    EXPECT_FALSE(TouchJoystick::LeftButtonLongHold());
    EXPECT_THAT(log.Lines(Platform::LogLevel::Error), ::testing::IsEmpty());
}

TEST_F(TouchJoystickTest, PanelDetachesItsHandlersWhileDisabled) {
    panel->SetSelectionView();
    panel->Object().SetActive(false);
    // Calls the handler directly, without the event system, so only the detached panel can keep
    // the flag clear.
    panel->LeftButton().OnPointerDown({});
    EXPECT_FALSE(TouchJoystick::LeftButtonDown());
    panel->Object().SetActive(true);
    // A second round of disabling and enabling would show handlers that are added again without
    // being removed.
    panel->Object().SetActive(false);
    panel->Object().SetActive(true);
    UiDriver::Press(LEFT);
    EXPECT_TRUE(TouchJoystick::LeftButtonDown());
    int clicks = 0;
    // Subscribed after the press, so the one click counted comes from the release; handlers
    // attached twice would give two.
    panel->OnClick.Subscribe([&](Platform::Vector3) { ++clicks; });
    UiDriver::Release(LEFT);
    EXPECT_EQ(clicks, 1) << "attached once, not once per enable";
}

}  // namespace
}  // namespace Kelvo3D::UI
