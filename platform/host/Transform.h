#pragma once
// Position, rotation and scale of a scene object, local to its parent, with world views.
// World values are computed from the parent chain on request; nothing is cached, so a pose
// read right after a parent moved is always current. Caches of derived poses elsewhere (world
// boxes of colliders, the cameras in order) compare the process-wide change counters below.

#include <atomic>
#include <cstdint>

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return *_owner; }
    Transform* Parent() const;

    const Vector3& LocalPosition() const { return _localPosition; }
    const Quaternion& LocalRotation() const { return _localRotation; }
    const Vector3& LocalScale() const { return _localScale; }
    void SetLocalPosition(const Vector3& position) {
        _localPosition = position;
        NotePoseChange();
    }
    void SetLocalRotation(const Quaternion& rotation) {
        _localRotation = glm::normalize(rotation);
        NotePoseChange();
    }
    void SetLocalScale(const Vector3& scale) {
        _localScale = scale;
        NotePoseChange();
    }
    Vector3 LocalEulerAngles() const { return QuaternionToEuler(_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(EulerToQuaternion(degrees)); }

    Vector3 Position() const;
    Quaternion Rotation() const;
    // The world scale as far as a scale can describe it; exact only without skewing parents.
    Vector3 LossyScale() const;
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAngles() const { return QuaternionToEuler(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerToQuaternion(degrees)); }

    Vector3 Forward() const { return Rotation() * VECTOR_FORWARD; }
    Vector3 Up() const { return Rotation() * VECTOR_UP; }
    Vector3 Right() const { return Rotation() * VECTOR_RIGHT; }

    Matrix4 LocalMatrix() const;
    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 TransformDirection(const Vector3& direction) const { return Rotation() * direction; }
    Vector3 InverseTransformDirection(const Vector3& direction) const {
        return glm::inverse(Rotation()) * direction;
    }

    // Grows whenever any transform's local pose or parent changes: a cache of world poses taken
    // at one value is current while the value stays.
    static std::uint64_t PoseVersion() { return _poseVersion.load(std::memory_order_relaxed); }
    // Grows whenever any object changes parent (which also changes the order objects are found in).
    static std::uint64_t ParentVersion() { return _parentVersion.load(std::memory_order_relaxed); }
    // The PoseVersion this transform's own local pose or parent last changed at; a world pose
    // is unchanged since version v while no transform up its parent chain changed after v.
    std::uint64_t ChangedAt() const { return _changedAt; }
    // For SceneObject, whose parent link the transforms read.
    void NoteParentChange() {
        _parentVersion.fetch_add(1, std::memory_order_relaxed);
        NotePoseChange();
    }

private:
    void NotePoseChange() { _changedAt = _poseVersion.fetch_add(1, std::memory_order_relaxed) + 1; }
    static inline std::atomic<std::uint64_t> _poseVersion{0};
    static inline std::atomic<std::uint64_t> _parentVersion{0};

    SceneObject* _owner;
    std::uint64_t _changedAt = 0;
    Vector3 _localPosition{0.0f};
    Quaternion _localRotation = IdentityQuaternion();
    Vector3 _localScale{1.0f};
};

}  // namespace Kelvo3D::Platform
