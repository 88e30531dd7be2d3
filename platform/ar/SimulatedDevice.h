#pragma once
// The phone as the simulated tracker sees it: the pose of the AR camera. Put it on the object of
// the main camera; scripts and the desktop app move the device through it, the way a person
// moves the phone. It is not a controller: it holds no motion of its own between calls.

#include "platform/ar/Environment.h"
#include "platform/host/Component.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class SimulatedDevice : public Component {
public:
    // Places the camera at `position` looking at `lookAt` with the screen's top towards world up;
    // looking straight down the top points along +z, straight up along -z.
    void SetPose(const Vector3& position, const Vector3& lookAt);
    void SetPose(const Vector3& position, const Quaternion& rotation);
    // The start pose the environment file names.
    void MoveToStart(const Environment& environment);

    Vector3 Position() const;
    Vector3 Forward() const;

    // The rotation that looks along `direction` (any length but zero), top towards world up.
    static Quaternion LookRotation(const Vector3& direction);
};

}  // namespace Kelvo3D::Platform
