#pragma once
// Between the packet records and the host's vectors, quaternions and transforms. Rotations cross
// the wire as Euler angles in degrees, each in [0, 360), applied about Z, then X, then Y (fixed
// axes): the host's own convention, so a transform's Euler angles are the wire's.

#include "collab/packets/PacketRecords.h"
#include "platform/host/Transform.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Collab {

Location ToLocation(const Platform::Vector3& position);
// The world position.
Location ToLocation(const Platform::Transform& transform);
Scale ToScale(const Platform::Vector3& scale);
// The local scale.
Scale ToScale(const Platform::Transform& transform);
Vector ToVector(const Platform::Vector3& vertex);

Platform::Vector3 ToVector3(const Location& location);
Platform::Vector3 ToVector3(const Scale& scale);
Platform::Vector3 ToVector3(const Vector& vertex);

Rotation ToRotation(const Platform::Quaternion& rotation);
// The world rotation.
Rotation ToRotation(const Platform::Transform& transform);
Platform::Quaternion ToQuaternion(const Rotation& rotation);

// World position and rotation, local scale.
Orientation ToOrientation(const Platform::Transform& transform);
// Sets the world position, then the world rotation, then the local scale. A part the record
// does not hold is left as it is: an absent scale read as zeros would flatten the figure.
void SetTransform(const Orientation& orientation, Platform::Transform& transform);

}  // namespace Kelvo3D::Collab
