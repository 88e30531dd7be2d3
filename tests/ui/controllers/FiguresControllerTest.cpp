// The figures controller's mapping from the manager's actions to the panels, on the real window
// (panels, joystick, tutorial) with no figures manager in the scene: what the controller does to
// the panels alone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "designer/FiguresActionType.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/controllers/FiguresController.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/SurfaceScanningPanel.h"
#include "ui/joystick/TouchJoystickButton.h"
#include "ui/joystick/TouchJoystickPanel.h"
#include "ui/joystick/TouchJoystickPart.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/tutorial/TutorialPart.h"

namespace Kelvo3D::UI::Testing {
namespace {

using Designer::FiguresActionType;
using DesignerWindowComponent::TutorialPanel;

// Builds the window with its joystick and tutorial and puts a figures controller on top. Tests
// call the controller's handlers directly, in place of the manager that would normally raise the
// actions.
class FiguresControllerTest : public DesignerPanelsFixture {
protected:
    // The order matters: parts first, then the window made from them, then the controller that
    // works on its panels.
    FiguresControllerTest() {
        AddTouchJoystickPart();
        AddTutorialPart();
        Window();
        _controller = std::make_unique<Controller::FiguresController>();
        Tick();
    }

    std::unique_ptr<Controller::FiguresController> _controller;
};

TEST_F(FiguresControllerTest, OpeningShowsTheSurfaceSearchAndTheFirstSurfaceTheFoundNotice) {
    // No action has been sent yet, so the search view comes from making the controller and the one
    // frame after it.
    EXPECT_TRUE(Visible("SurfaceScanning/SearchSurfaceView"));
    EXPECT_FALSE(Visible("SurfaceScanning/SurfaceFoundView"));
    // SurfaceLosing is the action that replaces the search view with the found notice. The views
    // are read without a frame in between, so the switch is immediate.
    _controller->HandleAction(FiguresActionType::SurfaceLosing);
    EXPECT_FALSE(Visible("SurfaceScanning/SearchSurfaceView"));
    EXPECT_TRUE(Visible("SurfaceScanning/SurfaceFoundView"));
}

TEST_F(FiguresControllerTest, AnActionOutsideTheEnumerationIsAnOutOfRangeErrorNamingIt) {
    try {
        // The cast gets a value past the compiler that no enumerator names. FAIL() is reached only
        // if HandleAction returns normally.
        _controller->HandleAction(static_cast<FiguresActionType>(11));
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("actionType"));
    }
}

// An action and which views must be visible after it. Left, Right and Trash are the joystick's
// BtnLeft, BtnRight and BtnDelete.
struct ActionView {
    const char* Name;
    FiguresActionType Action;
    bool PrimitiveButtons;
    bool Palette;
    bool Left;
    bool Right;
    bool Trash;
};

class FiguresControllerViewTest : public FiguresControllerTest, public ::testing::WithParamInterface<ActionView> {};

TEST_P(FiguresControllerViewTest, ActionChoosesTheFigurePanelAndJoystickViews) {
    const ActionView& view = GetParam();
    // From a selection with the group button up, as most actions find the window.
    Panel<GroupPanel>().SetActive(true, true);
    // Starting from a selection matters for the false columns: they show that the action hides a
    // view and not merely that it never appeared.
    _controller->HandleAction(FiguresActionType::SingleSelection);
    Tick();
    _controller->HandleAction(view.Action);
    Tick(2);
    EXPECT_EQ(Visible("FigureActor/PrimitiveButtons"), view.PrimitiveButtons);
    EXPECT_EQ(Visible("FigureActor/Palette"), view.Palette);
    EXPECT_EQ(Visible("TouchJoystick/BtnLeft"), view.Left);
    EXPECT_EQ(Visible("TouchJoystick/BtnRight"), view.Right);
    EXPECT_EQ(Visible("TouchJoystick/BtnDelete"), view.Trash);
    // Checked for these two actions alone; the table says nothing about the group button for the
    // others.
    if (view.Action == FiguresActionType::Dragging || view.Action == FiguresActionType::Rotation) {
        EXPECT_FALSE(Visible("GroupPanel")) << "a drag or a turn hides the group button";
    }
}

// Dragging leaves just the trash button, Lifting just the left button and Rotation just the right
// one. EditMode is the one row with the palette, and it keeps both joystick buttons.
INSTANTIATE_TEST_SUITE_P(
    Actions, FiguresControllerViewTest,
    ::testing::Values(ActionView{"EditMode", FiguresActionType::EditMode, false, true, true, true, false},
                      ActionView{"Dragging", FiguresActionType::Dragging, false, false, false, false, true},
                      ActionView{"Lifting", FiguresActionType::Lifting, false, false, true, false, false},
                      ActionView{"Rotation", FiguresActionType::Rotation, false, false, false, true, false},
                      ActionView{"TransformMode", FiguresActionType::TransformMode, true, false, false, false, false},
                      ActionView{"Deselection", FiguresActionType::Deselection, true, false, false, false, false},
                      ActionView{"MultipleSelection", FiguresActionType::MultipleSelection, true, false, true, true,
                                 false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FiguresControllerTest, EditModeTurnsTheJoystickIntoCancelAndApply) {
    _controller->HandleAction(FiguresActionType::EditMode);
    auto& joystick = Panel<TouchJoystickPanel>();
    // The two buttons stay the same objects and change their type, so what a press means depends
    // on the last action handled.
    EXPECT_EQ(joystick.LeftButton().JoystickType(), TouchJoystickType::Cancel);
    EXPECT_EQ(joystick.RightButton().JoystickType(), TouchJoystickType::Apply);
}

TEST_F(FiguresControllerTest, TutorialStepsCompleteOnlyWhileTheTutorialIsOpenAndInOrder) {
    auto& tutorial = Panel<TutorialPanel>();
    // Sent before the tutorial is opened, so it must not count towards a step.
    _controller->HandleAction(FiguresActionType::Dragging);
    EXPECT_EQ(tutorial.Index(), 0) << "no tutorial shown";
    tutorial.Open();
    Tick();
    _controller->HandleAction(FiguresActionType::Dragging);
    // Waits a full second so that a step wrongly completed would have had time to move the index.
    Wait(1.0);
    EXPECT_EQ(tutorial.Index(), 0) << "Move is the second step";
    _controller->HandleAction(FiguresActionType::Deselection);
    // Creating needs a figures manager. Without one the call must leave the tutorial on its first
    // step and the joystick hidden.
    _controller->HandleCreatePrimitiveActor(Document::KelvoPrimitiveType::Cube, {});
    Wait(1.0);
    EXPECT_EQ(tutorial.Index(), 0) << "without a figures manager nothing was created";
    EXPECT_FALSE(Visible("TouchJoystick/BtnLeft")) << "and there is nothing for the joystick to move";
    EXPECT_FALSE(Visible("TouchJoystick/BtnRight"));
    // Completes the first step directly, since no figure can be created here. The drag that was
    // ignored at index 0 then counts at index 1 and moves the tutorial to 2.
    tutorial.CheckPartComplete(DesignerWindowComponent::TutorialType::Create);
    Wait(1.0);
    EXPECT_EQ(tutorial.Index(), 1);
    _controller->HandleAction(FiguresActionType::Dragging);
    Wait(1.0);
    EXPECT_EQ(tutorial.Index(), 2);
}

TEST_F(FiguresControllerTest, AMaterialChosenDuringTheTutorialCompletesAppearanceAtItsTurnOnApply) {
    auto& tutorial = Panel<TutorialPanel>();
    tutorial.Open();
    Tick();
    _controller->HandleMaterial(Document::KelvoMaterialType::Wood, {});
    // Choosing the material only sets this flag. Applying afterwards leaves the index at 0,
    // because Appearance is the fourth step, index 3, and steps are completed in order.
    EXPECT_TRUE(tutorial.IsAppearance);
    _controller->HandleApplyEditMode();
    Wait(1.0);
    EXPECT_EQ(tutorial.Index(), 0) << "Appearance is the fourth step";
}

TEST_F(FiguresControllerTest, AMaterialTheCatalogueLacksIsIgnored) {
    auto& tutorial = Panel<TutorialPanel>();
    tutorial.Open();
    Tick();
    // The fixture's catalogue lists materials 5, 0 and 4, so 77 is found nowhere. The tutorial is
    // open, as in the test above, so the flag stays false because of the material and not for want
    // of a tutorial.
    _controller->HandleMaterial(static_cast<Document::KelvoMaterialType>(77), {});
    EXPECT_FALSE(tutorial.IsAppearance);
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
