#pragma once
// A player's grouping root: the selected figures of that player hang under it while they are
// moved, rotated and scaled together, and other players' roots follow their remote updates.

#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Figures {

class FiguresContainer {
public:
    // Creates the root object in the active scene, at the origin.
    FiguresContainer();
    FiguresContainer(const FiguresContainer&) = delete;
    FiguresContainer& operator=(const FiguresContainer&) = delete;

    // Null once the root's scene is gone.
    Platform::Transform* Root() const;
    Platform::SceneObject* RootObject() const { return _root.Get(); }
    Platform::Vector3 Position() const;

    void SetPositionForSelection(const Platform::Vector3& position);
    void SetPosition(const Platform::Vector3& position);
    void SetYaxisPosition(float delta);
    void SetYaxisRotation(float degrees);
    // Multiplies the uniform scale, only when the result stays strictly inside (0.25, 5).
    void SetScale(float factor);
    void Reset();

    // Puts the root where its holder's stands, pending remote targets kept: they are that holder's
    // newer values.
    void Place(const Platform::Vector3& position, const Platform::Quaternion& rotation, const Platform::Vector3& scale);

    void SetRemotePosition(const Platform::Vector3& position);
    void SetRemoteRotation(const Platform::Quaternion& rotation);
    void SetRemoteScale(const Platform::Vector3& scale);
    // Moves the root toward the remote targets by frame time × 8, never past them.
    void UpdateRemoteTransform(float deltaTime);
    // Puts the root on every pending remote target at once and clears them: before the set of
    // figures under the root changes, so the figures let go stand where their holder left them.
    void ApplyRemoteTargets();

private:
    void ResetRemoteTargets();

    Platform::Ref<Platform::SceneObject> _root;
    Platform::Vector3 _remoteTargetPosition{0.0f};
    Platform::Quaternion _remoteTargetRotation{0.0f, 0.0f, 0.0f, 0.0f};
    Platform::Vector3 _remoteTargetScale{1.0f};
    bool _canRemoteTargetPositionUpdate = false;
    bool _canRemoteTargetRotationUpdate = false;
    bool _canRemoteTargetScaleUpdate = false;
};

}  // namespace Kelvo3D::Figures
