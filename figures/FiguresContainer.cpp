/*
 * Moves one player's root object, either directly or by easing it toward targets received from
 * elsewhere. Each target has a flag saying it is pending; the per-frame update blends toward
 * flagged targets, while applying them jumps there and clears the flags. The root is looked up on
 * each use, and once it is gone the moves do nothing.
 */
#include "figures/FiguresContainer.h"

#include "figures/FigureActor.h"

#include <algorithm>

namespace Kelvo3D::Figures {

using Platform::Quaternion;
using Platform::Vector3;

FiguresContainer::FiguresContainer() : _root(&Platform::SceneObject::Create("FiguresContainer")) {}

Platform::Transform* FiguresContainer::Root() const {
    auto* root = _root.Get();
    return root ? &root->GetTransform() : nullptr;
}

Vector3 FiguresContainer::Position() const { return Root() ? Root()->Position() : Vector3(0.0f); }

void FiguresContainer::SetPositionForSelection(const Vector3& position) {
    // A pending remote target would drag the root back to where the last selection was.
    ResetRemoteTargets();
    SetPosition(position);
}

void FiguresContainer::SetPosition(const Vector3& position) {
    if (auto* root = Root()) root->SetPosition(position);
}

void FiguresContainer::SetYaxisPosition(float delta) {
    // World up stands on the left, so the turn is about the vertical axis however the root is
    // already tilted.
    if (auto* root = Root()) root->SetPosition(root->Position() + Vector3(0.0f, delta, 0.0f));
}

void FiguresContainer::SetYaxisRotation(float degrees) {
    if (auto* root = Root())
        root->SetRotation(glm::angleAxis(glm::radians(degrees), Platform::VECTOR_UP) * root->Rotation());
}

void FiguresContainer::SetScale(float factor) {
    auto* root = Root();
    if (!root) return;
    // One axis stands for all three, since the scale is kept uniform. A result outside the limits
    // is refused, not clamped: at scale 4, a factor of 1.2 gives 4.8 and is taken, while 1.25
    // gives 5 and leaves the root at 4.
    const float scale = root->LocalScale().x * factor;
    if (scale > FigureDefines::MIN_SCALE && scale < FigureDefines::MAX_SCALE) root->SetLocalScale(Vector3(scale));
}

void FiguresContainer::Reset() {
    if (auto* root = Root()) {
        root->SetPosition(Vector3(0.0f));
        root->SetRotation(Platform::IdentityQuaternion());
        root->SetLocalScale(Vector3(1.0f));
    }
    ResetRemoteTargets();
}

void FiguresContainer::ResetRemoteTargets() {
    _remoteTargetPosition = Vector3(0.0f);
    // All zeros is no rotation at all; it marks "no target", and users of the value test its
    // length first.
    _remoteTargetRotation = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    _remoteTargetScale = Vector3(1.0f);
    _canRemoteTargetPositionUpdate = false;
    _canRemoteTargetRotationUpdate = false;
    _canRemoteTargetScaleUpdate = false;
}

void FiguresContainer::ApplyRemoteTargets() {
    if (auto* root = Root()) {
        if (_canRemoteTargetPositionUpdate) root->SetPosition(_remoteTargetPosition);
        // Normalizing a zero quaternion would divide by zero and spoil the root's rotation.
        if (_canRemoteTargetRotationUpdate && glm::length(_remoteTargetRotation) > 0.0f)
            root->SetRotation(glm::normalize(_remoteTargetRotation));
        if (_canRemoteTargetScaleUpdate) root->SetLocalScale(_remoteTargetScale);
    }
    // Cleared even when the root is gone, so no old target survives for a later frame.
    ResetRemoteTargets();
}

void FiguresContainer::Place(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    if (auto* root = Root()) {
        root->SetPosition(position);
        root->SetRotation(rotation);
        root->SetLocalScale(scale);
    }
}

void FiguresContainer::SetRemotePosition(const Vector3& position) {
    _remoteTargetPosition = position;
    _canRemoteTargetPositionUpdate = true;
}

void FiguresContainer::SetRemoteRotation(const Quaternion& rotation) {
    _remoteTargetRotation = rotation;
    _canRemoteTargetRotationUpdate = true;
}

void FiguresContainer::SetRemoteScale(const Vector3& scale) {
    _remoteTargetScale = scale;
    _canRemoteTargetScaleUpdate = true;
}

// The flags stay raised after the target is reached, so the root is pulled there on every call
// until the targets are reset. A frame of 0.025 s covers 0.2 of the remaining way; 0.2 s would
// give 1.6 and is cut to 1, landing exactly on the target.
void FiguresContainer::UpdateRemoteTransform(float deltaTime) {
    auto* root = Root();
    if (!root) return;
    // A long frame would otherwise carry the root past its target and swing it back.
    const float t = std::clamp(deltaTime * 8.0f, 0.0f, 1.0f);
    if (_canRemoteTargetPositionUpdate) root->SetPosition(glm::mix(root->Position(), _remoteTargetPosition, t));
    if (_canRemoteTargetRotationUpdate) {
        Quaternion from = root->Rotation();
        Quaternion to = _remoteTargetRotation;
        // A quaternion and its negative are the same rotation; flipping the sign makes the blend
        // take the shorter way round.
        if (glm::dot(from, to) < 0.0f) to = -to;
        const Quaternion blended = from * (1.0f - t) + to * t;
        // The blend is not of unit length, and it can be zero when a zero target is taken with t
        // at 1.
        if (glm::length(blended) > 0.0f) root->SetRotation(glm::normalize(blended));
    }
    if (_canRemoteTargetScaleUpdate) root->SetLocalScale(glm::mix(root->LocalScale(), _remoteTargetScale, t));
}

}  // namespace Kelvo3D::Figures
