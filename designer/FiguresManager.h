#pragma once
// The Designer scene's single figures manager: turns the user's touches into edits of the
// figures. It owns the interaction mode (Transform or Edit), the local player's selection, the
// creation of new figures on the detected surface, entering and leaving the per-figure edit
// mode, the box selection, undo and redo by gesture, the manipulations of the selection
// (drag, lift, rotate, scale, duplicate, delete on the trash, relocating the whole scene) and
// the first placement of a loaded scene. It reports what happened through OnAction.
//
// It is not the panels: controllers listen to its events and call its operations. Every edit
// it makes is recorded once on the history and offered to the other players through the sync
// sink (which does nothing offline).
//
// Sections of FiguresManager.cpp: lifecycle, per frame, gestures wiring, taps, drags and box
// selection, creation, edit mode, material and groups, selection, scene loading. The
// manipulations live one per file in designer/manipulation/; building and placing an opened
// document is SceneFiguresLoader's, the history's mark for cancelling an edit EditSession's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "designer/EditSession.h"
#include "designer/FiguresActionType.h"
#include "designer/SceneFiguresLoader.h"
#include "document/KelvoScene.h"
#include "figures/EditHistory.h"
#include "figures/FigureCreator.h"
#include "figures/FigureEditContext.h"
#include "figures/FiguresStorage.h"
#include "figures/FigureSync.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/host/Singleton.h"
#include "platform/render/Material.h"

namespace Kelvo3D::Designer {

class ARPlaneManagerWrapper;
class PreviewRenderer;
class Gestures;
class RotationGizmo;
class SelectionBox;

class FiguresManager : public Platform::Singleton<FiguresManager>, public Figures::FigureEditContext {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Scenes.Designer.Manager.FiguresManager";

    // A loaded scene is built this many frames after InitKelvoScene, and shown this long (frame
    // time) after a surface is found for it.
    static constexpr int SCENE_BUILD_DELAY_FRAMES = SceneFiguresLoader::BUILD_DELAY_FRAMES;
    static constexpr double INITIAL_PLACEMENT_DELAY_SECONDS = SceneFiguresLoader::PLACEMENT_DELAY_SECONDS;
    // A dragged selection stays within this horizontal distance of the camera, per axis.
    static constexpr float DRAG_CLAMP_HALF_WIDTH = 2.5f;

    Platform::Event<FiguresActionType> OnAction;
    Platform::Event<> OnRelocate;
    Platform::Event<> OnInit;
    // For the panels and the tutorial: raised after the edit they name has been made.
    Platform::Event<> OnUndo;
    Platform::Event<> OnRedo;
    Platform::Event<> OnScale;
    Platform::Event<> OnDuplicate;
    Platform::Event<> OnDelete;
    Platform::Event<> OnExtrude;
    Platform::Event<> OnCreateSketch;
    Platform::Event<> OnSetTransformMode;
    Platform::Event<> OnRotate;

    // The live manager of the open Designer scene; null outside the Designer. Unlike other
    // single-instance components it is never made on request: a manager with no figures of
    // its own would only capture and save an empty scene.
    static FiguresManager* Instance();

    void Construct(Figures::FiguresStorage* storage, Figures::FigureCreator* creator,
                   Figures::EditHistory* history);

    Figures::FiguresStorage* FiguresStorage() const override { return _storage; }
    Figures::FigureCreator* FigureCreator() const override { return _creator; }
    Figures::EditHistory* History() const { return _history; }
    // The collaboration sink of the open scene; offline until a room client sets one.
    Figures::FigureSync& Sync() const override { return _sync ? *_sync : Figures::FigureSync::Offline(); }
    void SetSync(Figures::FigureSync* sync) { _sync = sync; }

    FigureBehaviourMode Mode() const { return _mode; }
    void SetMode(FigureBehaviourMode mode) { _mode = mode; }

    // The local actor number in a Team; -1 outside a room once a room client exists, 0 before.
    int LocalPlayerId() const override { return _localPlayerId; }
    void SetLocalPlayerId(int playerId) { _localPlayerId = playerId; }
    // Who is in the room besides the local player, asked when a document is opened: figures it
    // records as held by anyone else are released. Unset: nobody else.
    void SetPlayerPresence(std::function<bool(int)> isPresent) {
        _sceneLoader.SetPlayerPresence(std::move(isPresent));
    }

    Figures::FigureActor* CurrentFigure() const { return _currentFigure.Get(); }
    void SetCurrentFigure(Figures::FigureActor* figure) { _currentFigure = figure; }

    void CallActorAction(FiguresActionType action) { OnAction.Raise(action); }
    // What the history's replays ask of the manager.
    bool IsTransforming() const override { return _mode == FigureBehaviourMode::Transform; }
    void ReportBackToTransform() override { CallActorAction(FiguresActionType::TransformMode); }

    // Scene set-up. Returns at once; the figures appear SCENE_BUILD_DELAY_FRAMES later and are
    // placed on the first surface found under the screen centre.
    void InitKelvoScene(const std::optional<Document::KelvoScene>& scene) { _sceneLoader.Start(scene); }
    static bool IsKelvoSceneContainsData(const std::optional<Document::KelvoScene>& scene) {
        return SceneFiguresLoader::ContainsFigures(scene);
    }
    // From InitKelvoScene until the loaded figures stand on a surface; gestures and new
    // primitives wait for it.
    bool IsLoadingScene() const { return _sceneLoader.IsLoading(); }
    // From InitKelvoScene until the loaded figures are all made; a capture meanwhile would be
    // an empty or partial scene.
    bool IsBuildingScene() const { return _sceneLoader.IsBuilding(); }

    // Creation and editing. False when nothing was created (no surface under the centre, a
    // scene still loading, no scene constructed).
    bool CreatePrimitive(Document::KelvoPrimitiveType type);
    void SetTransformMode();
    void CreateFigureSnapshot();
    // Cancels the edit: puts the history back to where it stood when Edit was entered, then
    // leaves Edit.
    void LoadFigureSnapshot();
    void SetMaterial(Document::KelvoMaterialType materialType, std::shared_ptr<Platform::Material> material);
    void GroupAllSelected();
    void UngroupSelectedGroup();
    void DeselectAllFigures(bool isCallAction);
    // The two- and three-finger taps.
    void Undo();
    void Redo();

    bool HasSelectedFigures() const;
    bool HasAnyFigure() const;
    // The scene's preview picture (JPEG) framing every figure; none for an empty scene or a
    // scene without a preview renderer. Throws when no off-screen renderer can be made.
    std::optional<std::vector<std::uint8_t>> RenderPreviewImage();
    RotationGizmo* Gizmo() const { return _rotationGizmo.Get(); }
    SelectionBox* GetSelectionBox() const { return _selectionBox.Get(); }
    bool IsGizmoHidden() const;

    // Gesture handlers; attached to the scene's Gestures while subscribed (tests call them directly).
    void HandleTap(const Platform::Vector3& screenPoint);
    void HandleDoubleTap(const Platform::Vector3& screenPoint);
    void HandleTapTwoFingers();
    void HandleTapThreeFingers();
    void HandleBeginDrag(const Platform::Vector3& screenPoint);
    void HandleDragUpdated(const Platform::Vector3& screenPoint);
    void HandleEndDrag(const Platform::Vector3& screenPoint);
    void HandleLift(float deltaY);
    void HandleEndLift();
    void HandleBeginRotate();
    void HandleRotateUpdated(float degrees);
    void HandleEndRotate();
    void HandleBeginScale();
    void HandleScaleUpdated(float factor);
    void HandleEndScale();
    void HandleGizmoBeginRotate();
    void HandleGizmoRotateUpdated(const Platform::Quaternion& rotation);
    void HandleGizmoEndRotate(const Platform::Quaternion& rotation);

    void SubscribeGestures();
    void UnsubscribeGestures();
    bool AreGesturesSubscribed() const { return !_gestureSubscriptions.empty(); }

    // Interaction state, for the panels and tests.
    bool IsDraggingSelectedFigures() const { return _drag == Drag::MovingSelection; }
    bool IsDraggingAllFigures() const { return _relocation != Relocation::Off; }
    bool IsSelectionBox() const { return _drag == Drag::SelectingByBox; }
    bool IsHoverOnTrashButton() const { return _isHoverOnTrashButton; }
    bool IsProcessArPlaneRaycasting() const { return _isProcessARPlaneRaycasting; }
    bool IsFindArPlane() const { return _isFindArPlane; }
    bool UsesArRaycasting() const { return _useARRaycasting; }
    Platform::Vector3 BasisPlanePoint() const { return _basisPlanePoint; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    // Lives with its scene: a later scene gets a manager of its own.
    void OnDestroy() override;

private:
    // What the one-finger drag does in Transform mode.
    enum class Drag { None, MovingSelection, SelectingByBox };
    // The joystick's relocation of the whole scene, and whether it let go of a selection that
    // is to be reported when it ends.
    enum class Relocation { Off, Moving, MovingAfterDeselecting };

    // Per frame.
    void UpdateGizmo();
    void UpdateRelocation();
    void UpdateArSurfaceHighlight();
    void FindSceneComponents();
    void SubscribeGizmo();
    void UnsubscribeGizmo();

    // Selection.
    std::optional<Figures::FigureActor*> RaycastFigure(const Platform::Vector2& screenPoint, bool& hitOther,
                                                       Platform::Vector3* hitPoint = nullptr) const;
    void ReportSelection();
    void SendSelection();
    Figures::FigureActor* FirstLocallyHeld() const;
    std::vector<Figures::FigureActor*> Selected() const;
    void ClearHistoryIfConnected();

    // Creation and edit mode.
    void CreateSketchAt(const Platform::Vector3& normal, const Platform::Vector3& point);
    void SetEditFigureBehaviour();
    void StopArSurfaceHighlight();
    bool CanAcceptGestures() const;
    void LeaveEditIfFigureGone();

    // Manipulations (designer/manipulation/*.cpp).
    void BeginDragOnPlane(const Platform::Vector2& screenPoint);
    void UpdateSelectionDrag(const Platform::Vector2& screenPoint);
    void EndSelectionDrag();
    void DeleteSelectionOnTrash();
    void Duplicate(const Platform::Vector2& screenPoint);
    void BeginBoxSelection(const Platform::Vector2& screenPoint);
    void EndBoxSelection();
    void ContinueRelocation();
    void StopRelocation();

    // Scene loading.
    void HandleSceneSurfaceFound(const Platform::RaycastHit& hit);

    Figures::FiguresStorage* _storage = nullptr;
    Figures::FigureCreator* _creator = nullptr;
    Figures::EditHistory* _history = nullptr;
    Figures::FigureSync* _sync = nullptr;
    FigureBehaviourMode _mode = FigureBehaviourMode::Transform;
    int _localPlayerId = 0;
    Platform::Ref<Figures::FigureActor> _currentFigure;

    Platform::Ref<Gestures> _gestures;
    Platform::Ref<RotationGizmo> _rotationGizmo;
    Platform::Ref<SelectionBox> _selectionBox;
    Platform::Ref<ARPlaneManagerWrapper> _arPlaneManagerWrapper;
    Platform::Ref<PreviewRenderer> _previewRenderer;
    std::vector<Platform::ScopedSubscription> _gestureSubscriptions;
    std::vector<Platform::ScopedSubscription> _gizmoSubscriptions;

    Platform::Vector3 _draggingDelta{0.0f};
    Platform::Vector3 _basisPlanePoint{0.0f};
    Platform::Vector3 _previousHorizontalPosition{0.0f};
    Drag _drag = Drag::None;
    // The other two inputs run alongside a one-finger drag: the joystick's relocation is
    // polled each frame, and a lift is the two-finger pan.
    Relocation _relocation = Relocation::Off;
    // A lift gesture moved the selection: its end returns the panels to the transform views.
    bool _isLiftingSelection = false;
    // The dragged selection is shown see-through over the trash button. It outlives a drag
    // whose whole selection was deleted: the next drag's first step makes its selection
    // opaque again.
    bool _isHoverOnTrashButton = false;
    bool _isFindArPlane = false;
    bool _useARRaycasting = true;
    bool _isProcessARPlaneRaycasting = false;

    EditSession _editSession;
    SceneFiguresLoader _sceneLoader{*this, *this};
    std::vector<Platform::ScopedSubscription> _sceneLoaderSubscriptions;
};

}  // namespace Kelvo3D::Designer
