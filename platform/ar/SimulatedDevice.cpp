#include "platform/ar/SimulatedDevice.h"

#include <cmath>

#include "platform/host/Transform.h"

namespace Kelvo3D::Platform {

Quaternion SimulatedDevice::LookRotation(const Vector3& direction) {
    const float length = glm::length(direction);
    if (length < 1e-6f) return IdentityQuaternion();
    const Vector3 forward = direction / length;
    // Straight up or down world up is no guide; a person facing +z tilts the phone that way.
    Vector3 up = VECTOR_UP;
    if (std::abs(glm::dot(forward, VECTOR_UP)) > 0.9999f)
        up = forward.y < 0.0f ? VECTOR_FORWARD : -VECTOR_FORWARD;
    // Left-handed: right = up × forward, then the true up = forward × right.
    const Vector3 right = glm::normalize(glm::cross(up, forward));
    const Vector3 trueUp = glm::cross(forward, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, forward)));
}

void SimulatedDevice::SetPose(const Vector3& position, const Vector3& lookAt) {
    SetPose(position, LookRotation(lookAt - position));
}

void SimulatedDevice::SetPose(const Vector3& position, const Quaternion& rotation) {
    GetTransform().SetPosition(position);
    GetTransform().SetRotation(rotation);
}

void SimulatedDevice::MoveToStart(const Environment& environment) {
    SetPose(environment.DevicePosition, environment.DeviceLookAt);
}

Vector3 SimulatedDevice::Position() const {
    return GetTransform().Position();
}

Vector3 SimulatedDevice::Forward() const {
    return GetTransform().Forward();
}

}  // namespace Kelvo3D::Platform
