/*
 * Copies values between packet records and the host's math types, component by component, and
 * turns rotations between quaternions and Euler degrees. ToLocation and ToScale read their part of
 * a transform and hand it to their vector overloads. ToOrientation and SetTransform join the three
 * parts to read or write a whole transform.
 */
#include "collab/packets/PacketConversions.h"

namespace Kelvo3D::Collab {

Location ToLocation(const Platform::Vector3& position) { return {position.x, position.y, position.z}; }
Location ToLocation(const Platform::Transform& transform) { return ToLocation(transform.Position()); }
Scale ToScale(const Platform::Vector3& scale) { return {scale.x, scale.y, scale.z}; }
Scale ToScale(const Platform::Transform& transform) { return ToScale(transform.LocalScale()); }
Vector ToVector(const Platform::Vector3& vertex) { return {vertex.x, vertex.y, vertex.z}; }

Platform::Vector3 ToVector3(const Location& location) { return {location.X, location.Y, location.Z}; }
Platform::Vector3 ToVector3(const Scale& scale) { return {scale.X, scale.Y, scale.Z}; }
Platform::Vector3 ToVector3(const Vector& vertex) { return {vertex.X, vertex.Y, vertex.Z}; }

Rotation ToRotation(const Platform::Quaternion& rotation) {
    const Platform::Vector3 degrees = Platform::QuaternionToEuler(rotation);
    return {degrees.x, degrees.y, degrees.z};
}
Rotation ToRotation(const Platform::Transform& transform) {
    // Takes the transform's own Euler angles instead of going through the quaternion overload.
    const Platform::Vector3 degrees = transform.EulerAngles();
    return {degrees.x, degrees.y, degrees.z};
}
Platform::Quaternion ToQuaternion(const Rotation& rotation) {
    return Platform::EulerToQuaternion({rotation.X, rotation.Y, rotation.Z});
}

Orientation ToOrientation(const Platform::Transform& transform) {
    // All three parts are filled here, so passing the result to SetTransform overwrites position,
    // rotation and scale, zeros included.
    return {ToLocation(transform), ToRotation(transform), ToScale(transform)};
}

void SetTransform(const Orientation& orientation, Platform::Transform& transform) {
    if (orientation.Location) transform.SetPosition(ToVector3(*orientation.Location));
    if (orientation.Rotation) transform.SetRotation(ToQuaternion(*orientation.Rotation));
    if (orientation.Scale) transform.SetLocalScale(ToVector3(*orientation.Scale));
}

}  // namespace Kelvo3D::Collab
