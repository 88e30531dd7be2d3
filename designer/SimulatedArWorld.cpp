/*
 * Builds three scene objects, for the session, the camera and the session origin, and returns
 * plain pointers to most of their components. The session comes first because both managers and
 * the plane wrapper are given it, and the plane manager precedes the raycast manager, which needs
 * it.
 */
#include "designer/SimulatedArWorld.h"

#include "designer/ARPlaneManagerWrapper.h"
#include "designer/ARRaycastManagerWrapper.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARRaycastManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/Environment.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/SceneObject.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Designer {

SimulatedArWorld SimulatedArWorld::Build(std::shared_ptr<const Platform::Environment> environment) {
    using Platform::SceneObject;
    SimulatedArWorld world;
    world.Session = &SceneObject::Create("AR Session").AddComponent<Platform::ARSession>();
    if (environment) world.Session->SetEnvironment(environment);

    auto& cameraObject = SceneObject::Create("AR Camera");
    world.Camera = &cameraObject.AddComponent<Platform::Camera>();
    world.Camera->IsMain = true;
    // Shares the camera's scene object, so device and camera have one transform and a pose set on
    // that object moves the view.
    world.Device = &cameraObject.AddComponent<Platform::SimulatedDevice>();
    if (environment) world.Device->MoveToStart(*environment);

    auto& origin = SceneObject::Create("AR Session Origin");
    world.Planes = &origin.AddComponent<Platform::ARPlaneManager>();
    world.Planes->SetSession(world.Session);
    world.Raycasts = &origin.AddComponent<Platform::ARRaycastManager>();
    world.Raycasts->SetSession(world.Session);
    world.Raycasts->SetPlaneManager(world.Planes);
    // Not kept in the returned struct, so a caller that needs this wrapper must look it up on the
    // origin object.
    origin.AddComponent<ARRaycastManagerWrapper>();
    world.PlaneWrapper = &origin.AddComponent<ARPlaneManagerWrapper>();
    world.PlaneWrapper->SetPlaneManager(world.Planes);
    world.PlaneWrapper->SetSession(world.Session);
    return world;
}

}  // namespace Kelvo3D::Designer
