/*
 * Directs what touches, joystick buttons and the scene loader do to figures, passing the work to
 * the storage, creator, history and sync. Construct hands in the first three; OnStart completes
 * the search for the scene's parts and attaches the gesture handlers. Two states route a gesture:
 * _mode decides between acting on the selection and on the single edited figure, and a shown gizmo
 * takes the gesture handlers off. _currentFigure follows the local player's selection and is the
 * target of editing. Local changes are applied first, then sent through Sync, and listeners hear
 * of them through OnAction and the other events.
 */
#include "designer/FiguresManager.h"

#include "designer/PreviewRenderer.h"

#include "figures/ContourBuilder.h"

// Sections:
//   1. Lifecycle        — construction, finding the scene's parts, destruction
//   2. Per frame        — gizmo shown or hidden, relocation, AR surface highlighting
//   3. Gestures wiring  — attaching and detaching the gesture and gizmo handlers
//   4. Taps             — one-finger tap, double tap, undo and redo taps
//   5. Drags            — the drag handlers' dispatch by mode; box selection
//   6. Creation         — primitives at the working surface, sketches on a tapped surface
//   7. Edit mode        — entering, applying, the snapshot and cancelling
//   8. Material, groups — edits of the current figure and the selection
//   9. Selection        — deselect all, the selection report, helpers
//  10. Scene loading    — what the manager does when the opened document finds its surface
// The manipulations of the selection are in designer/manipulation/, one per file; building
// and placing the opened document is SceneFiguresLoader's.

#include <algorithm>

#include "designer/ARPlaneManagerWrapper.h"
#include "designer/ARRaycastManagerWrapper.h"
#include "designer/Gestures.h"
#include "designer/Raycaster.h"
#include "designer/RotationGizmo.h"
#include "designer/SelectionBox.h"
#include "designer/KelvoSceneManager.h"
#include "designer/TouchJoystick.h"
#include "document/KelvoSceneParser.h"
#include "figures/FigureColors.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Designer {

using Platform::Vector2;
using Platform::Vector3;

namespace {
// Gestures carry their screen position in a Vector3; raycasts and figures take x and y alone.
Vector2 Flat(const Vector3& screenPoint) { return {screenPoint.x, screenPoint.y}; }
}  // namespace

// ---- 1. Lifecycle --------------------------------------------------------------------------

FiguresManager* FiguresManager::Instance() {
    FiguresManager* manager = Platform::Host::Current().FindObjectOfType<FiguresManager>();
    // An object already being destroyed counts as no manager, so callers do not reach it during
    // teardown.
    return manager && !manager->Object().IsDestroying() ? manager : nullptr;
}

void FiguresManager::Construct(Figures::FiguresStorage* storage, Figures::FigureCreator* creator,
                               Figures::EditHistory* history) {
    _storage = storage;
    _creator = creator;
    _history = history;
}

void FiguresManager::FindSceneComponents() {
    Platform::Host& host = Platform::Host::Current();
    // Each reference is looked up only while still empty, so the method can be called again later
    // and keeps what it found before.
    if (!_gestures) _gestures = host.FindObjectOfType<Gestures>(true);
    if (!_rotationGizmo) _rotationGizmo = host.FindObjectOfType<RotationGizmo>(true);
    if (!_selectionBox) _selectionBox = host.FindObjectOfType<SelectionBox>(true);
    if (!_arPlaneManagerWrapper) _arPlaneManagerWrapper = host.FindObjectOfType<ARPlaneManagerWrapper>(true);
    if (!_previewRenderer) _previewRenderer = host.FindObjectOfType<PreviewRenderer>(true);
    if (_rotationGizmo && _gestures) _rotationGizmo->SetGestures(_gestures.Get());
}

void FiguresManager::OnCreate() {
    Raycaster::Initialize();
    FindSceneComponents();
    _sceneLoaderSubscriptions.push_back(_sceneLoader.OnSurfaceFound.SubscribeScoped(
        [this](const Platform::RaycastHit& hit) { HandleSceneSurfaceFound(hit); }));
    _sceneLoaderSubscriptions.push_back(
        _sceneLoader.OnPlaced.SubscribeScoped([this](const Vector3& point) { _basisPlanePoint = point; }));
    _sceneLoaderSubscriptions.push_back(_sceneLoader.OnBuilt.SubscribeScoped([this] { OnInit.Raise(); }));
    // What stands in the Designer after a failed build is not the stored scene: from now on it
    // is a new, unnamed one, so that neither the pause save nor a later save writes over it.
    _sceneLoaderSubscriptions.push_back(_sceneLoader.OnBuildFailed.SubscribeScoped([] {
        // The message is built before the new scene is made, while CurrentSceneId still names the
        // opened one.
        Platform::Log::Warning("designer: the opened scene '" + KelvoSceneManager::CurrentSceneId() +
                               "' is kept as it is stored; its figures here save as a new scene");
        KelvoSceneManager::CreateEmptyKelvoScene();
    }));
}

// Does nothing when the gizmo has not been found yet; OnStart tries again, and a second call while
// subscribed is ignored.
void FiguresManager::OnEnable() { SubscribeGizmo(); }

void FiguresManager::OnDisable() { UnsubscribeGizmo(); }

void FiguresManager::OnStart() {
    // Parts of the scene made after the manager are found on its first frame.
    FindSceneComponents();
    if (!_gestures) {
        _gestures = Gestures::Instance();
        if (_rotationGizmo && _gestures) _rotationGizmo->SetGestures(_gestures.Get());
    }
    // A scene without a box of its own still selects by box; it is just not drawn on a canvas.
    if (!_selectionBox) _selectionBox = &Object().AddComponent<SelectionBox>();
    SubscribeGizmo();
    _useARRaycasting = true;
    _mode = FigureBehaviourMode::Transform;
    SubscribeGestures();
    _isProcessARPlaneRaycasting = true;
}

void FiguresManager::OnDestroy() {
    // A scene build or placement still waiting must not touch figures of a scene that is gone.
    _sceneLoader.Cancel();
    UnsubscribeGestures();
    UnsubscribeGizmo();
    if (_storage) _storage->DeleteAll();
    Figures::FigureColors::ClearPlayersColor();
    if (_history) _history->Clear();
}

// ---- 2. Per frame --------------------------------------------------------------------------

void FiguresManager::OnUpdate() {
    if (!_storage) return;
    // Comes first, so that an edit whose figure has vanished is already back in Transform when the
    // gizmo check reads _mode in this same frame.
    LeaveEditIfFigureGone();
    UpdateGizmo();
    UpdateRelocation();
    UpdateArSurfaceHighlight();
}

// A scene with no gizmo counts as hidden, which lets taps and drags through instead of blocking
// them.
bool FiguresManager::IsGizmoHidden() const { return !_rotationGizmo || !_rotationGizmo->IsShow(); }

void FiguresManager::UpdateGizmo() {
    if (!_rotationGizmo) return;
    // The gizmo shows while the right button alone is held. Right together with a long-held left
    // is relocation, so a pressed left button rules the gizmo out.
    const bool wanted = _mode == FigureBehaviourMode::Transform && TouchJoystick::RightButtonDown() &&
                        !TouchJoystick::LeftButtonDown();
    // Acts on the change, not on each held frame: once the gizmo is shown, neither branch runs
    // until the buttons change. With nothing selected or a scene loading, the test simply repeats
    // next frame, so the gizmo can still appear during the same hold.
    if (wanted && IsGizmoHidden() && HasSelectedFigures() && !IsLoadingScene()) {
        // A drag or lift in progress ends while its handlers still listen.
        if (_gestures) _gestures->EndActiveGestures();
        UnsubscribeGestures();
        Raycaster::SetRaycastGizmo();
        OnAction.Raise(FiguresActionType::Rotation);
        _storage->SetRootForSelected(_localPlayerId, false);
        if (Platform::Transform* root = _storage->GetContainer(_localPlayerId).Root()) _rotationGizmo->Show(*root);
    } else if (!wanted && !IsGizmoHidden()) {
        _storage->SetRootForSelected(_localPlayerId, false);
        _rotationGizmo->Hide();
        Raycaster::SetRaycastFigure();
        SubscribeGestures();
        OnAction.Raise(FiguresActionType::TransformMode);
    }
}

void FiguresManager::UpdateRelocation() {
    // Both buttons are read each frame, so letting go of either ends the relocation. While a scene
    // loads, buttons still held neither advance it nor stop it.
    if (TouchJoystick::LeftButtonLongHold() && TouchJoystick::RightButtonDown()) {
        if (!IsLoadingScene()) ContinueRelocation();
    } else if (_relocation != Relocation::Off) {
        StopRelocation();
    }
}

void FiguresManager::UpdateArSurfaceHighlight() {
    if (_isProcessARPlaneRaycasting && _arPlaneManagerWrapper) {
        Platform::RaycastHit hit;
        if (Raycaster::RaycastArMeshPlaneFromScreenCenter(hit) && hit.Collider)
            _arPlaneManagerWrapper->SetActivePlane(&hit.Collider->Object());
        else
            _arPlaneManagerWrapper->ClearActivePlane();
    }
    // _isFindArPlane is a latch: the first frame with a detected plane reports SurfaceLosing, and
    // while it stays set later frames are quiet.
    if (_arPlaneManagerWrapper && _arPlaneManagerWrapper->HasAnyPlane() && !_isFindArPlane) {
        _isFindArPlane = true;
        OnAction.Raise(FiguresActionType::SurfaceLosing);
    }
}

void FiguresManager::StopArSurfaceHighlight() {
    // The flag alone would leave the last plane lit, because the per-frame update is what clears
    // it.
    _isProcessARPlaneRaycasting = false;
    if (_arPlaneManagerWrapper) _arPlaneManagerWrapper->ClearActivePlane();
}

void FiguresManager::LeaveEditIfFigureGone() {
    // The edited figure can go away under the edit (an undo of its creation, another player's
    // deletion); an Edit mode without its figure would leave every other figure unhittable.
    if (_mode != FigureBehaviourMode::Edit) return;
    Figures::FigureActor* figure = _currentFigure.Get();
    // A figure marked for destruction can still be reached through the reference, so both cases
    // are tested. The reference is dropped before the mode changes, so that OnSetTransformMode
    // listeners find no dying current figure.
    if (!figure || figure->Object().IsDestroying()) {
        _currentFigure = nullptr;
        SetTransformMode();
    }
}

// ---- 3. Gestures wiring --------------------------------------------------------------------

void FiguresManager::SubscribeGestures() {
    // A repeated call would otherwise run each handler twice per gesture; OnStart and the hiding
    // of the gizmo both lead here.
    if (AreGesturesSubscribed() || !_gestures) return;
    Gestures& g = *_gestures;
    auto& subs = _gestureSubscriptions;
    subs.push_back(g.OnTapUpdated.SubscribeScoped([this](Vector3 p) { HandleTap(p); }));
    subs.push_back(g.OnTapTwoFingersUpdated.SubscribeScoped([this](const Gestures::Touches&) { HandleTapTwoFingers(); }));
    subs.push_back(
        g.OnTapThreeFingersUpdated.SubscribeScoped([this](const Gestures::Touches&) { HandleTapThreeFingers(); }));
    subs.push_back(g.OnDoubleTapUpdated.SubscribeScoped([this](Vector3 p) { HandleDoubleTap(p); }));
    subs.push_back(g.OnBeginDrag.SubscribeScoped([this](Vector3 p) { HandleBeginDrag(p); }));
    subs.push_back(g.OnLift.SubscribeScoped([this](float dy) { HandleLift(dy); }));
    subs.push_back(g.OnEndLift.SubscribeScoped([this] { HandleEndLift(); }));
    subs.push_back(g.OnDragUpdated.SubscribeScoped([this](Vector3 p) { HandleDragUpdated(p); }));
    subs.push_back(g.OnEndDrag.SubscribeScoped([this](Vector3 p) { HandleEndDrag(p); }));
    subs.push_back(g.OnBeginRotate.SubscribeScoped([this](const Gestures::Touches&) { HandleBeginRotate(); }));
    subs.push_back(g.OnRotateUpdated.SubscribeScoped([this](float a) { HandleRotateUpdated(a); }));
    subs.push_back(g.OnEndRotate.SubscribeScoped([this] { HandleEndRotate(); }));
    subs.push_back(g.OnBeginScale.SubscribeScoped([this](const Gestures::Touches&) { HandleBeginScale(); }));
    subs.push_back(g.OnScaleUpdated.SubscribeScoped([this](float f) { HandleScaleUpdated(f); }));
    subs.push_back(g.OnEndScale.SubscribeScoped([this] { HandleEndScale(); }));
}

void FiguresManager::UnsubscribeGestures() {
    _gestureSubscriptions.clear();
}

void FiguresManager::SubscribeGizmo() {
    if (!_gizmoSubscriptions.empty() || !_rotationGizmo) return;
    RotationGizmo& gizmo = *_rotationGizmo;
    _gizmoSubscriptions.push_back(gizmo.OnBeginRotate.SubscribeScoped([this] { HandleGizmoBeginRotate(); }));
    _gizmoSubscriptions.push_back(
        gizmo.OnRotateUpdated.SubscribeScoped([this](Platform::Quaternion q) { HandleGizmoRotateUpdated(q); }));
    _gizmoSubscriptions.push_back(
        gizmo.OnEndRotate.SubscribeScoped([this](Platform::Quaternion q) { HandleGizmoEndRotate(q); }));
}

void FiguresManager::UnsubscribeGizmo() {
    // Destroying the scoped subscriptions detaches the handlers, and the emptied list is what lets
    // SubscribeGizmo attach them again.
    _gizmoSubscriptions.clear();
}

bool FiguresManager::CanAcceptGestures() const {
    // Mid-load the figures are invisible and about to be moved as one; a touch then would edit
    // what the user cannot see.
    return _storage && _creator && !IsLoadingScene();
}

// ---- 4. Taps -------------------------------------------------------------------------------

std::optional<Figures::FigureActor*> FiguresManager::RaycastFigure(const Vector2& screenPoint, bool& hitOther,
                                                                   Vector3* hitPoint) const {
    // Three outcomes: a figure is returned; some other collider gives nullopt with hitOther set;
    // nothing under the point gives nullopt with hitOther false. hitPoint, if given, is filled for
    // the first two and left alone for the third.
    hitOther = false;
    Platform::RaycastHit hit;
    if (!Raycaster::RaycastCollider(screenPoint, hit) || !hit.Collider) return std::nullopt;
    if (hitPoint) *hitPoint = hit.Point;
    Platform::SceneObject& object = hit.Collider->Object();
    auto* figure = object.Layer() == Raycaster::FIGURES_LAYER ? object.GetComponent<Figures::FigureActor>() : nullptr;
    if (!figure) {
        hitOther = true;
        return std::nullopt;
    }
    return figure;
}

void FiguresManager::HandleTap(const Vector3& screenPoint) {
    if (!CanAcceptGestures() || !IsGizmoHidden() || _mode != FigureBehaviourMode::Transform) return;
    bool hitOther = false;
    const auto hit = RaycastFigure(Flat(screenPoint), hitOther);
    // A collider that is not a figure swallows the tap: the selection stays and no sketch is
    // started.
    if (hitOther) return;
    if (hit) {
        Figures::FigureActor& f = **hit;
        if (f.Selected()) {
            if (f.SelectedByPlayerId != _localPlayerId) return;
            if (f.Grouped()) {
                // Tapping one member lets go of its whole group; a loose figure goes alone, and
                // the root is then set again for those still held.
                _storage->DeselectGroup(f.GroupId);
            } else {
                f.SetSelection(false, Figures::NO_PLAYER);
                _storage->SetRootForSelected(_localPlayerId, false);
            }
            // The tapped figure may have been the current one, so the first figure still held
            // takes its place, or null when none is left.
            _currentFigure = FirstLocallyHeld();
            ClearHistoryIfConnected();
        } else {
            f.SetSelection(true, _localPlayerId);
            _storage->SetRootForSelected(_localPlayerId, false);
            _currentFigure = &f;
        }
        SendSelection();
        ReportSelection();
        return;
    }
    // Nothing was under the finger. The selection goes whether or not a surface is then found; the
    // last argument limits the ray to plane meshes, so an estimated plane does not start a sketch.
    DeselectAllFigures(true);
    Vector3 normal, point;
    if (ARRaycastManagerWrapper::RaycastAll(Flat(screenPoint), normal, point, true)) {
        // The shape to recognise is the one around the finger that tapped.
        Figures::ContourBuilder::SetLastPointerPosition(Flat(screenPoint));
        CreateSketchAt(normal, point);
    }
}

void FiguresManager::HandleDoubleTap(const Vector3& screenPoint) {
    if (!CanAcceptGestures() || !IsGizmoHidden() || _mode != FigureBehaviourMode::Transform) return;
    bool hitOther = false;
    const auto hit = RaycastFigure(Flat(screenPoint), hitOther);
    if (!hit) return;
    Figures::FigureActor& f = **hit;
    if (!Figures::FiguresStorage::IsEditable(f)) return;
    if (f.Selected() && f.SelectedByPlayerId != _localPlayerId) return;
    // Editing concerns one figure, so the rest are let go first. _currentFigure must be set
    // afterwards, since deselecting sets it to null.
    DeselectAllFigures(true);
    f.SetSelection(true, _localPlayerId);
    _storage->SetRootForSelected(_localPlayerId, false);
    _currentFigure = &f;
    SendSelection();
    SetEditFigureBehaviour();
}

void FiguresManager::HandleTapTwoFingers() {
    if (CanAcceptGestures()) Undo();
}

void FiguresManager::HandleTapThreeFingers() {
    if (CanAcceptGestures()) Redo();
}

void FiguresManager::Undo() {
    if (!_history) return;
    // Read beforehand because the undo itself moves the count: with one entry it would be 0
    // afterwards, and the step would be neither counted nor reported.
    const bool possible = _history->UndoCount() > 0;
    _history->Undo();
    if (!possible) return;
    // The edit session needs this step to find its way back on cancel; an uncounted undo would
    // make Revert undo one step too many.
    _editSession.CountUndo();
    LeaveEditIfFigureGone();
    OnUndo.Raise();
}

void FiguresManager::Redo() {
    if (!_history) return;
    const bool possible = _history->RedoCount() > 0;
    _history->Redo();
    if (!possible) return;
    _editSession.CountRedo();
    OnRedo.Raise();
}

// ---- 5. Drags ------------------------------------------------------------------------------

void FiguresManager::HandleBeginDrag(const Vector3& screenPoint) {
    if (!CanAcceptGestures()) return;
    // In Edit the drag belongs to the current figure and _drag is not consulted. In Transform
    // _drag records what the drag became, and the update and end handlers follow it.
    if (_mode == FigureBehaviourMode::Edit) {
        if (HasSelectedFigures() && _currentFigure) _currentFigure->BeginDrag(Flat(screenPoint));
        return;
    }
    if (!IsGizmoHidden()) return;
    if (TouchJoystick::LeftButtonDown())
        Duplicate(Flat(screenPoint));
    else
        BeginDragOnPlane(Flat(screenPoint));
}

void FiguresManager::HandleDragUpdated(const Vector3& screenPoint) {
    if (!_storage) return;
    if (_mode == FigureBehaviourMode::Edit) {
        if (HasSelectedFigures() && _currentFigure) _currentFigure->UpdateDrag(Flat(screenPoint));
        return;
    }
    if (!IsGizmoHidden()) return;
    if (_drag == Drag::MovingSelection)
        UpdateSelectionDrag(Flat(screenPoint));
    else if (_drag == Drag::SelectingByBox && _selectionBox)
        _selectionBox->DragSelection(Flat(screenPoint));
}

void FiguresManager::HandleEndDrag(const Vector3& screenPoint) {
    if (!_storage) return;
    if (_mode == FigureBehaviourMode::Edit) {
        // OnExtrude is raised only for a drag the figure really took up; one it ignored ends
        // without a report.
        if (HasSelectedFigures() && _currentFigure && _currentFigure->IsDragging()) {
            _currentFigure->EndDrag(Flat(screenPoint));
            OnExtrude.Raise();
        }
        return;
    }
    if (!IsGizmoHidden()) return;
    if (_drag == Drag::MovingSelection)
        EndSelectionDrag();
    else if (_drag == Drag::SelectingByBox)
        EndBoxSelection();
}

void FiguresManager::BeginBoxSelection(const Vector2& screenPoint) {
    // Starting a box replaces the old selection instead of adding to it, and this call reports
    // Deselection if there was one.
    DeselectAllFigures(true);
    if (_selectionBox) _selectionBox->BeginSelection(_localPlayerId, screenPoint);
    _drag = Drag::SelectingByBox;
}

void FiguresManager::EndBoxSelection() {
    // What the box caught becomes the selection: root first, then current figure, then the message
    // to peers. An empty catch is sent too but not reported, since any deselection was reported
    // when the box began.
    _storage->SetRootForSelected(_localPlayerId, false);
    _currentFigure = FirstLocallyHeld();
    SendSelection();
    if (HasSelectedFigures()) ReportSelection();
    if (_selectionBox) {
        _selectionBox->EndSelection();
        _selectionBox->Clear();
    }
    _drag = Drag::None;
}

// ---- 6. Creation ---------------------------------------------------------------------------

bool FiguresManager::CreatePrimitive(Document::KelvoPrimitiveType type) {
    if (!_storage || !_creator || IsLoadingScene()) return false;
    Vector3 point;
    // The first primitive needs a detected surface under the screen centre. Placing it turns the
    // flag off, and while it is off others land on the plane through _basisPlanePoint, so they no
    // longer depend on a detected plane being hit.
    if (_useARRaycasting) {
        Platform::RaycastHit hit;
        if (!Raycaster::RaycastArMeshPlaneFromScreenCenter(hit) || !hit.Collider) return false;
        if (_arPlaneManagerWrapper) _arPlaneManagerWrapper->TryCreateWorkingPlane(hit.Collider->Object().InstanceId());
        _useARRaycasting = false;
        StopArSurfaceHighlight();
        point = hit.Point;
    } else {
        Vector3 normal;
        if (!Raycaster::RaycastPlaneFromCenterScreen(_basisPlanePoint, normal, point)) return false;
    }
    // Comes after the raycast, so a failed attempt leaves the selection alone, and before
    // creation, because it clears _currentFigure.
    DeselectAllFigures(true);
    Figures::PrimitiveActor& primitive = _creator->CreateDefaultPrimitive(_localPlayerId, type, point);
    _currentFigure = &primitive;
    SetEditFigureBehaviour();
    _basisPlanePoint = point;
    Sync().CreatePrimitive(Document::KelvoSceneParser::Serialize(primitive.Id, primitive.GetData({}, {}, false)));
    return true;
}

void FiguresManager::CreateSketchAt(const Vector3& normal, const Vector3& point) {
    if (_arPlaneManagerWrapper) Platform::Forget(_arPlaneManagerWrapper->DisablePlanesForOneFrame(), "hide planes");
    Figures::SketchActor* sketch = _creator->CreateSketch(_localPlayerId, normal, point);
    // No sketch means no change of mode: highlighting goes on and the next tap can try again.
    if (!sketch) return;
    StopArSurfaceHighlight();
    _currentFigure = sketch;
    SetEditFigureBehaviour();
    _basisPlanePoint = point;
    Sync().CreateSketch(Document::KelvoSceneParser::Serialize(sketch->Id, sketch->GetData({}, {}, false)));
    OnCreateSketch.Raise();
}

// ---- 7. Edit mode --------------------------------------------------------------------------

void FiguresManager::SetEditFigureBehaviour() {
    // The order matters: the storage is switched off as a whole, and then the current figure alone
    // is put into edit mode, which leaves it as the one that takes touches.
    _storage->SetActive(false);
    if (_currentFigure) _currentFigure->SetEditMode();
    Raycaster::SetRaycastFigure();
    _mode = FigureBehaviourMode::Edit;
    // Taken here as well as by the panels, so that a cancel without them still has its mark.
    CreateFigureSnapshot();
    OnAction.Raise(FiguresActionType::EditMode);
}

void FiguresManager::SetTransformMode() {
    // A second call in a row does nothing, so OnSetTransformMode is raised once for each time Edit
    // is left.
    if (_mode == FigureBehaviourMode::Transform) return;
    if (_storage) _storage->SetActive(true);
    Raycaster::SetRaycastFigure();
    Raycaster::SetPlane(Platform::VECTOR_UP, _basisPlanePoint);
    _mode = FigureBehaviourMode::Transform;
    OnSetTransformMode.Raise();
}

void FiguresManager::CreateFigureSnapshot() {
    _editSession.Begin(_history);
}

void FiguresManager::LoadFigureSnapshot() {
    // Revert must come before SetTransformMode, which would make this mode test fail. Example: the
    // edit began at index 3, two changes were recorded and one undone; CurrentIndex is 5, so 5 - 3
    // + 0 - 1 gives one more undo.
    if (_history && _mode == FigureBehaviourMode::Edit) _editSession.Revert(*_history);
    SetTransformMode();
}

// ---- 8. Material, groups -------------------------------------------------------------------

void FiguresManager::SetMaterial(Document::KelvoMaterialType materialType, std::shared_ptr<Platform::Material> material) {
    Figures::FigureActor* figure = _currentFigure.Get();
    if (!figure || !material) return;
    figure->SetMaterial(materialType, std::move(material));
    if (_history) _history->RecordMaterial({figure});
    Sync().SetMaterial(figure->Id, materialType);
}

void FiguresManager::GroupAllSelected() {
    if (!_storage || !HasSelectedFigures()) return;
    const std::string groupId = _storage->GroupAllSelected(_localPlayerId);
    if (_history) _history->RecordGroup({});
    Sync().GroupFigures(groupId);
    ReportSelection();
}

void FiguresManager::UngroupSelectedGroup() {
    if (!_storage || !HasSelectedFigures()) return;
    const auto selected = Selected();
    // With no group in the selection there is nothing to undo later, so no record is written and
    // nothing is sent.
    if (std::none_of(selected.begin(), selected.end(), [](auto* f) { return f->Grouped(); })) return;
    // Recorded while the figures still carry their group ids; grouping is the reverse case and is
    // recorded once the new id exists.
    if (_history) _history->RecordUngroup({});
    _storage->UngroupSelectedGroups(_localPlayerId);
    Sync().GroupFigures(std::nullopt);
    ReportSelection();
}

// ---- 9. Selection --------------------------------------------------------------------------

void FiguresManager::DeselectAllFigures(bool isCallAction) {
    // With nothing held, the history is kept, peers hear nothing and no action is raised, so
    // callers need not test for a selection first.
    if (!HasSelectedFigures()) return;
    _storage->DeselectAll(_localPlayerId);
    _currentFigure = nullptr;
    ClearHistoryIfConnected();
    Sync().DeselectAllFigures();
    if (isCallAction) OnAction.Raise(FiguresActionType::Deselection);
}

bool FiguresManager::HasSelectedFigures() const { return _storage && _storage->HasSelected(_localPlayerId); }

bool FiguresManager::HasAnyFigure() const { return _storage && _storage->HasAnyFigure(); }

std::optional<std::vector<std::uint8_t>> FiguresManager::RenderPreviewImage() {
    Platform::Bounds bounds;
    if (!_storage || !_storage->TryGetEntireBounds(bounds)) return std::nullopt;
    // The preview renderer may have been added to the scene after OnStart, so it is looked for
    // again before giving up.
    FindSceneComponents();
    PreviewRenderer* renderer = _previewRenderer.Get();
    if (!renderer) return std::nullopt;
    return renderer->Render(bounds);
}

std::vector<Figures::FigureActor*> FiguresManager::Selected() const {
    return _storage ? _storage->GetSelected(_localPlayerId) : std::vector<Figures::FigureActor*>{};
}

Figures::FigureActor* FiguresManager::FirstLocallyHeld() const {
    const auto selected = Selected();
    return selected.empty() ? nullptr : selected.front();
}

// Sends the ids of the whole local selection, not a difference, so after the last figure is let go
// the list is empty.
void FiguresManager::SendSelection() { Sync().SelectFigures(_storage->GetSelectedIds(_localPlayerId)); }

void FiguresManager::ReportSelection() {
    // Example: two members of a group plus a loose figure give MultipleSelection, the two alone
    // give GroupSelection, and a single figure gives SingleSelection even if it belongs to a
    // group.
    const std::size_t n = Selected().size();
    if (n > 1)
        OnAction.Raise(_storage->HasAnyUngroupedInSelected(_localPlayerId) ? FiguresActionType::MultipleSelection
                                                                          : FiguresActionType::GroupSelection);
    else if (n == 1)
        OnAction.Raise(FiguresActionType::SingleSelection);
    else
        OnAction.Raise(FiguresActionType::Deselection);
}

void FiguresManager::ClearHistoryIfConnected() {
    // In a shared session a released figure is open to other players, so the recorded steps are
    // dropped; offline the history survives deselection.
    if (_history && Sync().IsConnected()) _history->Clear();
}

// ---- 10. Scene loading ---------------------------------------------------------------------

void FiguresManager::HandleSceneSurfaceFound(const Platform::RaycastHit& hit) {
    // The highlight ends before the planes are hidden, so the lit one returns to its idle
    // material. The basis point is not set here: OnPlaced delivers it.
    StopArSurfaceHighlight();
    if (_arPlaneManagerWrapper)
        _arPlaneManagerWrapper->TryCreateWorkingPlane(hit.Collider->Object().InstanceId());
}

}  // namespace Kelvo3D::Designer
