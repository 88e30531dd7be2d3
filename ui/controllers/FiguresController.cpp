/*
 * Turns the figures manager's events into panel views and tutorial steps, and passes the panels'
 * commands back to the manager. The constructor resolves the window and the manager, subscribes,
 * then calls HandleAction itself to set the first view. Handlers look their panels up again on
 * each call and skip those that are missing, so a window without a joystick or tutorial still
 * works. Changes announced as actions go through HandleAction; undo, redo, delete and init refresh
 * the joystick through ShowJoystickForSelection. An edit is bracketed by a snapshot taken on entry
 * and loaded back on cancel.
 */
#include "ui/controllers/FiguresController.h"

#include <stdexcept>
#include <string>

#include "designer/FiguresManager.h"
#include "figures/FigureActor.h"
#include "figures/FigureMaterials.h"
#include "platform/host/Host.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/SurfaceScanningPanel.h"
#include "ui/joystick/TouchJoystickPanel.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Controller {

using Designer::FiguresActionType;
using UI::DesignerWindowComponent::TutorialPanel;
using UI::DesignerWindowComponent::TutorialType;

namespace {

// Does nothing when the window has no tutorial panel, so callers report a step without checking
// for one.
void CompleteTutorialPart(const Platform::Ref<UI::DesignerWindow>& window, TutorialType type) {
    if (auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(window))
        tutorial->CheckPartComplete(type);
}

}  // namespace

FiguresController::FiguresController() {
    _designerWindow = &UI::UiManager::Get<UI::DesignerWindow>();
    // May come back null; Subscribe and the handlers test for that before they use the manager.
    _figuresManager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>(true);
    Subscribe();
    // Called directly rather than through the manager's event, so the search view is also
    // requested when no manager was found.
    HandleAction(FiguresActionType::SurfaceFinding);
}

// The handlers capture a raw this. That holds because _subscriptions is a member, and as the last
// one declared it is destroyed first, before the window and manager references the handlers read.
void FiguresController::Subscribe() {
    if (auto* panel = UI::DesignerWindow::FindPanel<UI::FigureActorPanel>(_designerWindow)) {
        _subscriptions.push_back(panel->OnCreatePrimitiveActor.SubscribeScoped(
            [this](Document::KelvoPrimitiveType type, Platform::Vector3 position) {
                HandleCreatePrimitiveActor(type, position);
            }));
        _subscriptions.push_back(panel->OnMaterial.SubscribeScoped(
            [this](Document::KelvoMaterialType type, Platform::Vector3 position) {
                HandleMaterial(type, position);
            }));
    }
    if (auto* joystick = UI::DesignerWindow::FindPanel<UI::TouchJoystickPanel>(_designerWindow)) {
        _subscriptions.push_back(
            joystick->OnApplyEditMode.SubscribeScoped([this] { HandleApplyEditMode(); }));
        _subscriptions.push_back(
            joystick->OnCancelEditMode.SubscribeScoped([this] { HandleCancelEditMode(); }));
    }
    Designer::FiguresManager* manager = _figuresManager.Get();
    // The panel subscriptions made above stay in place without a manager; their handlers check for
    // it themselves.
    if (!manager) return;
    _subscriptions.push_back(
        manager->OnAction.SubscribeScoped([this](FiguresActionType action) { HandleAction(action); }));
    // Builds a handler for one step. The returned lambda copies type and this, so it does not
    // depend on this local once Subscribe returns.
    auto tutorialStep = [this](TutorialType type) {
        return [this, type] { CompleteTutorialPart(_designerWindow, type); };
    };
    // For events that can change what is selected or whether any figure is left: the step is
    // reported first, then the joystick is set from the resulting selection.
    auto stepAndJoystick = [this](TutorialType type) {
        return [this, type] {
            CompleteTutorialPart(_designerWindow, type);
            ShowJoystickForSelection();
        };
    };
    _subscriptions.push_back(manager->OnUndo.SubscribeScoped(stepAndJoystick(TutorialType::Undo)));
    _subscriptions.push_back(manager->OnRedo.SubscribeScoped(stepAndJoystick(TutorialType::Redo)));
    _subscriptions.push_back(manager->OnScale.SubscribeScoped(tutorialStep(TutorialType::Scale)));
    _subscriptions.push_back(manager->OnDuplicate.SubscribeScoped(tutorialStep(TutorialType::Duplicate)));
    _subscriptions.push_back(manager->OnDelete.SubscribeScoped(stepAndJoystick(TutorialType::Erase)));
    // Only marks that an extrusion happened. The Extrude step is reported by HandleApplyEditMode,
    // so extruding without applying does not complete it.
    _subscriptions.push_back(manager->OnExtrude.SubscribeScoped([this] {
        if (auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow))
            tutorial->IsExtrude = true;
    }));
    _subscriptions.push_back(
        manager->OnSetTransformMode.SubscribeScoped([] { UI::UiManager::FlipPanel().SetActive(false); }));
    _subscriptions.push_back(manager->OnCreateSketch.SubscribeScoped(tutorialStep(TutorialType::Draw)));
    _subscriptions.push_back(manager->OnRelocate.SubscribeScoped(tutorialStep(TutorialType::Relocate)));
    _subscriptions.push_back(manager->OnRotate.SubscribeScoped(tutorialStep(TutorialType::Rotate)));
    _subscriptions.push_back(manager->OnInit.SubscribeScoped([this] { ShowJoystickForSelection(); }));
}

// Each case returns, so the throw at the end is reached only by a value that matches no case. With
// no default label, a compiler that warns about unhandled enumerators can point out a new action
// here.
void FiguresController::HandleAction(FiguresActionType actionType) {
    auto* panel = UI::DesignerWindow::FindPanel<UI::FigureActorPanel>(_designerWindow);
    auto* joystick = UI::DesignerWindow::FindPanel<UI::TouchJoystickPanel>(_designerWindow);
    auto* group = UI::DesignerWindow::FindPanel<UI::GroupPanel>(_designerWindow);
    switch (actionType) {
        // Shares the path of the joystick's apply button, so both ways out of an edit leave the
        // same views and report the same tutorial steps.
        case FiguresActionType::TransformMode:
            HandleApplyEditMode();
            return;
        case FiguresActionType::EditMode: {
            if (panel) panel->SetEditMode();
            Designer::FiguresManager* manager = _figuresManager.Get();
            // Shows the material the figure already has; with no current figure the swatch
            // selection is left as it was.
            if (panel && manager && manager->CurrentFigure())
                panel->SelectMaterialSwatch(manager->CurrentFigure()->MaterialType);
            if (joystick) joystick->SetEditView();
            // This is the state HandleCancelEditMode loads back, so it has to be taken on entry,
            // before the edit changes the figure.
            if (manager) manager->CreateFigureSnapshot();
            return;
        }
        case FiguresActionType::Dragging:
            if (panel) panel->SetDragMode();
            if (group) group->SetActive(false, false);
            if (joystick) joystick->SetDragView(true);
            CompleteTutorialPart(_designerWindow, TutorialType::Move);
            return;
        case FiguresActionType::Lifting:
            if (panel) panel->SetLiftMode();
            if (joystick) joystick->SetLiftView();
            CompleteTutorialPart(_designerWindow, TutorialType::Lift);
            return;
        case FiguresActionType::Rotation:
            if (panel) panel->SetRotationMode();
            if (group) group->SetActive(false, false);
            if (joystick) joystick->SetRotationView();
            return;
        case FiguresActionType::SurfaceFinding:
            if (auto* scanning = UI::DesignerWindow::FindPanel<UI::SurfaceScanningPanel>(_designerWindow))
                scanning->ShowSearchSurfaceView();
            return;
        case FiguresActionType::SurfaceLosing:
            if (auto* scanning = UI::DesignerWindow::FindPanel<UI::SurfaceScanningPanel>(_designerWindow))
                scanning->ShowSurfaceFoundView();
            return;
        case FiguresActionType::MultipleSelection: {
            if (joystick) joystick->SetSelectionView();
            // Several loose figures also end an ungroup or a drag of a selection; only a box
            // drawn around them is the Box Select step.
            Designer::FiguresManager* manager = _figuresManager.Get();
            if (manager && manager->IsSelectionBox()) CompleteTutorialPart(_designerWindow, TutorialType::BoxSelect);
            return;
        }
        case FiguresActionType::Deselection:
            if (joystick) joystick->SetDeselectionView();
            return;
        case FiguresActionType::GroupSelection:
        case FiguresActionType::SingleSelection:
            if (joystick) joystick->SetSelectionView();
            return;
    }
    // The number is put in the message because an unknown value has no name to print: 99, if no
    // case matched it, would read "actionType: 99 is not a figures action".
    throw std::out_of_range("actionType: " + std::to_string(static_cast<int>(actionType)) +
                            " is not a figures action");
}

// Ends an edit and keeps its result. The manager changes mode before the joystick is chosen, so
// the selection is read as it stands after the change. A missing manager counts as nothing
// selected.
void FiguresController::HandleApplyEditMode() {
    if (auto* panel = UI::DesignerWindow::FindPanel<UI::FigureActorPanel>(_designerWindow))
        panel->SetTransformMode();
    Designer::FiguresManager* manager = _figuresManager.Get();
    if (manager) manager->SetTransformMode();
    if (auto* joystick = UI::DesignerWindow::FindPanel<UI::TouchJoystickPanel>(_designerWindow)) {
        if (manager && manager->HasSelectedFigures())
            joystick->SetSelectionView();
        else
            joystick->SetDeselectionView();
    }
    // A true result also proves that the tutorial panel exists, which is why the pointer below is
    // used without a null check.
    if (!IsTutorialActive()) return;
    auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow);
    // HandleMaterial sets IsAppearance and the OnExtrude handler sets IsExtrude. Waiting until
    // here makes both steps count when the edit is applied, not at the first touch.
    if (tutorial->IsAppearance) tutorial->CheckPartComplete(TutorialType::Appearance);
    if (tutorial->IsExtrude) tutorial->CheckPartComplete(TutorialType::Extrude);
}

// Ends an edit and drops its result; no tutorial step is reported. The joystick takes its view
// from the selection before the snapshot is loaded, so moving the load up could change which view
// it gets.
void FiguresController::HandleCancelEditMode() {
    if (auto* panel = UI::DesignerWindow::FindPanel<UI::FigureActorPanel>(_designerWindow))
        panel->SetTransformMode();
    Designer::FiguresManager* manager = _figuresManager.Get();
    if (auto* joystick = UI::DesignerWindow::FindPanel<UI::TouchJoystickPanel>(_designerWindow))
        joystick->SetTransformView(manager && manager->HasSelectedFigures());
    if (manager) manager->LoadFigureSnapshot();
}

void FiguresController::HandleCreatePrimitiveActor(Document::KelvoPrimitiveType type, Platform::Vector3) {
    // Before a surface is found (or while a scene loads) the manager places nothing: the press
    // then neither opens the joystick over an empty scene nor counts as the Create step.
    auto* manager = _figuresManager.Get();
    if (!manager || !manager->CreatePrimitive(type)) return;
    if (auto* group = UI::DesignerWindow::FindPanel<UI::GroupPanel>(_designerWindow))
        group->SetActive(false, false);
    if (auto* joystick = UI::DesignerWindow::FindPanel<UI::TouchJoystickPanel>(_designerWindow))
        joystick->SetActive(true);
    CompleteTutorialPart(_designerWindow, TutorialType::Create);
}

void FiguresController::HandleMaterial(Document::KelvoMaterialType materialType, Platform::Vector3) {
    std::shared_ptr<Platform::Material> material;
    // A type without a material stops here, leaving the figure and the tutorial flag untouched.
    if (!Figures::FigureMaterials::TryGetMaterial(materialType, material)) return;
    if (auto* manager = _figuresManager.Get()) manager->SetMaterial(materialType, std::move(material));
    // The flag is only a note for HandleApplyEditMode, which reports the Appearance step once the
    // edit is applied.
    if (IsTutorialActive())
        UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow)->IsAppearance = true;
}

// Tries three cases in order: a running edit leaves the joystick alone, a selection gives it the
// selection view, and otherwise it gets the unselected view and is visible only while figures
// exist. If an undo clears the selection but leaves three figures, the joystick stays up; if it
// removes the last figure, the joystick is hidden. A missing manager also hides it.
void FiguresController::ShowJoystickForSelection() {
    Designer::FiguresManager* manager = _figuresManager.Get();
    auto* joystick = UI::DesignerWindow::FindPanel<UI::TouchJoystickPanel>(_designerWindow);
    if (!joystick) return;
    // An edit holds the buttons as cancel and apply until it ends, whatever an undo selected.
    if (manager && !manager->IsTransforming()) return;
    // Undo, redo and an opened document change the selection without a selection action, so
    // the roles are taken from the selection itself: stale Default roles on a selected figure
    // would make the right button a plain press that leaves the gizmo up.
    if (manager && manager->HasSelectedFigures()) {
        joystick->SetSelectionView();
        return;
    }
    joystick->SetTransformView(false);
    joystick->SetActive(manager && manager->HasAnyFigure());
}

// False when there is no tutorial panel. HandleApplyEditMode and HandleMaterial rely on this when
// they use the panel unchecked.
bool FiguresController::IsTutorialActive() const {
    auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow);
    return tutorial && tutorial->IsTutorialActive();
}

}  // namespace Kelvo3D::Controller
