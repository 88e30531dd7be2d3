#pragma once
// The AR half of a Designer scene over a simulated environment: the session, the phone's camera
// with its simulated device at the environment's start pose, and the session origin with the
// plane and raycast managers and the Designer's wrappers around them, wired together. The
// Designer scene and the tests that need a tracked room build it the same way through here.
//
// Not the room's visible geometry, the figures or the window: callers add those.

#include <memory>

namespace Kelvo3D::Platform {
class ARPlaneManager;
class ARRaycastManager;
class ARSession;
class Camera;
class SimulatedDevice;
struct Environment;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Designer {

class ARPlaneManagerWrapper;

struct SimulatedArWorld {
    Platform::ARSession* Session = nullptr;
    Platform::Camera* Camera = nullptr;  // the main camera
    Platform::SimulatedDevice* Device = nullptr;
    Platform::ARPlaneManager* Planes = nullptr;
    Platform::ARRaycastManager* Raycasts = nullptr;
    ARPlaneManagerWrapper* PlaneWrapper = nullptr;

    // Objects in the active scene. Without an environment the session tracks nothing and the
    // device stays where it was made.
    static SimulatedArWorld Build(std::shared_ptr<const Platform::Environment> environment);
};

}  // namespace Kelvo3D::Designer
