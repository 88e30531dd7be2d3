#pragma once
// The three-ring rotation gizmo: shown on the local player's pivot root, it turns that target
// about a ring's axis while one finger drags along the ring, snaps to multiples of 45° when the
// finger comes close to the centre, fills a pie with the angle swept and reports it as a label.
//
// It is not the figures manager: it records no undo command and sends nothing to other players;
// the manager listens to OnBeginRotate / OnRotateUpdated / OnEndRotate for that. It builds its
// own scene content (the rings on the gizmo layer, the angle canvas) when it is created.

#include <array>
#include <string>

#include "designer/GizmoAngleFill.h"
#include "designer/GizmoHandle.h"
#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/math/Geometry.h"

namespace Kelvo3D::Designer {

class Gestures;

class RotationGizmo : public Platform::Component {
public:
    static constexpr float SCALE_MULTIPLIER = 3.5f;
    static constexpr float SNAP_ANGLE = 45.0f;
    static constexpr float SNAP_DISTANCE = 0.075f;
    // The share of the screen's short side the outer rings span, whatever the distance, the
    // field of view or the orientation.
    static constexpr float SCREEN_SPAN = 0.5f;
    // Below this distance from the centre (relative to the root's scale) a finger gives no
    // direction to turn toward.
    static constexpr float DEGENERATE_DISTANCE = 1e-4f;
    static constexpr Platform::Vector4 COLOR_X{0.92f, 0.22f, 0.2f, 1.0f};
    static constexpr Platform::Vector4 COLOR_Y{0.3f, 0.85f, 0.25f, 1.0f};
    static constexpr Platform::Vector4 COLOR_Z{0.2f, 0.45f, 0.95f, 1.0f};

    // No argument.
    Platform::Event<> OnBeginRotate;
    // The target's new world rotation.
    Platform::Event<Platform::Quaternion> OnRotateUpdated;
    // The target's final world rotation.
    Platform::Event<Platform::Quaternion> OnEndRotate;
    // The swept-angle label ("90º"), or empty to clear it.
    Platform::Event<std::string> OnAngleChanged;

    // The gesture source whose one-finger drag moves the gizmo while it is shown; set by the
    // figures manager when it is created. Held weakly: a source that went first is not
    // attached to again.
    void SetGestures(Gestures* gestures);

    void Show(Platform::Transform& target);
    void Hide();
    bool IsShow() const;

    // Screen points in pixels, origin bottom-left, z ignored.
    void BeginDrag(const Platform::Vector3& screenPoint);
    void UpdateDrag(const Platform::Vector3& screenPoint, const Platform::Vector3& delta);
    void EndDrag(const Platform::Vector3& screenPoint);

    void SetActiveHandle(bool active);
    void SetAngleIndicatorColor(const Platform::Vector4& color);

    // Scene content.
    Platform::SceneObject& Root() const { return *_root; }
    GizmoHandle& Handle(Axis axis) const;
    Platform::SceneObject& AngleCanvas() const { return *_angleCanvas; }
    GizmoAngleFill& AngleImage() const { return *_imgAngle; }
    Platform::SceneObject& RotationCircle() const { return *_imgRotationCircle; }
    Platform::Vector4 AngleIndicatorColor() const;

    // The rings' (and the angle canvas's) own scale under the root, so that they span
    // SCREEN_SPAN of the short side; the snapping zone shrinks with them, keeping its place
    // inside the rings. 1 until the first frame with a camera.
    float RingScale() const { return _ringScale; }

    // Drag state.
    bool IsRotating() const { return _isRotate; }
    bool IsRotatingTarget() const { return _isRotate && _useTarget; }
    bool AreGesturesAttached() const { return _gesturesState; }
    Platform::Transform* Target() const;

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    // Root scale × SNAP_DISTANCE, with the rings' own scale.
    float SnapRadius() const;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Build();
    void AttachGestures();
    void DetachGestures();
    void UpdateAngleIndicator(float angle, float a);

    Platform::Ref<Platform::SceneObject> _root;
    Platform::Ref<GizmoHandle> _handleX;
    Platform::Ref<GizmoHandle> _handleY;
    Platform::Ref<GizmoHandle> _handleZ;
    Platform::Ref<Platform::SceneObject> _angleCanvas;
    Platform::Ref<GizmoAngleFill> _imgAngle;
    Platform::Ref<Platform::SceneObject> _imgRotationCircle;

    Platform::Ref<Gestures> _gestures;
    std::array<Platform::ScopedSubscription, 3> _gestureSubscriptions;
    bool _gesturesState = false;

    bool _isRotate = false;
    bool _useTarget = false;
    Platform::Ref<Platform::SceneObject> _target;
    Platform::Plane _dragPlane;
    Platform::Vector3 _sourceRootForward{0.0f};
    Platform::Quaternion _sourceRootRotation = Platform::IdentityQuaternion();
    Platform::Quaternion _sourceTargetRotation = Platform::IdentityQuaternion();
    // What OnEndRotate reports should the target go away mid-drag.
    Platform::Quaternion _lastTargetRotation = Platform::IdentityQuaternion();
    float _prevAngle = 0.0f;
    float _ringScale = 1.0f;
    int _angleImageLimit = 0;
    Platform::Plane _planeX;
    Platform::Plane _planeY;
    Platform::Plane _planeZ;
};

}  // namespace Kelvo3D::Designer
