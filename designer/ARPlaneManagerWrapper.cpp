/*
 * Keeps two things in step: the planes the tracker detects, which can be shown, hidden and lit one
 * at a time, and one working plane object that takes a copy of a chosen plane's pose and mesh.
 * OnStart builds both materials and the empty working plane; TryCreateWorkingPlane fills it and
 * turns detection off; ResetPlaneDetection empties it and turns detection back on. The plane
 * manager's enabled flag serves as the record of whether detection is on.
 */
#include "designer/ARPlaneManagerWrapper.h"

#include "designer/Raycaster.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/physics/MeshCollider.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Designer {

void ARPlaneManagerWrapper::OnStart() {
    auto base = _arPlaneManager && _arPlaneManager->PlaneTemplateMaterial()
                    ? _arPlaneManager->PlaneTemplateMaterial()
                    : std::make_shared<Platform::Material>();
    // Separate clones, so that tinting the active one changes neither the template nor the idle
    // look.
    _matNonActive = base->Clone();
    _matActive = base->Clone();
    _matActive->Color = ActiveColor;
    EnsureWorkingPlane();
}

void ARPlaneManagerWrapper::EnsureWorkingPlane() {
    if (_workingPlane) return;
    auto& plane = Platform::SceneObject::Create(std::string(WORKING_PLANE_NAME));
    plane.SetLayer(Raycaster::AR_SURFACE_LAYER);
    auto& renderer = plane.AddComponent<Platform::MeshRenderer>();
    // A call ahead of OnStart finds no material yet, so a plain one stands in.
    if (!_matNonActive) _matNonActive = std::make_shared<Platform::Material>();
    renderer.SetMaterial(_matNonActive);
    plane.AddComponent<Platform::MeshFilter>();
    plane.AddComponent<Platform::MeshCollider>();
    _workingPlane = &plane;
}

void ARPlaneManagerWrapper::OnEnable() {
    if (_subscribed || !_arPlaneManager) return;
    _planesChanged = _arPlaneManager->OnPlanesChanged.SubscribeScoped(
        [this](const Platform::ARPlanesChangedArgs& args) { HandlePlanesChanged(args); });
    _subscribed = true;
}

void ARPlaneManagerWrapper::OnDisable() {
    _planesChanged.Reset();
    _subscribed = false;
}

void ARPlaneManagerWrapper::OnApplicationPause(bool paused) {
    if (_arSession) _arSession->SetEnabled(!paused);
}

void ARPlaneManagerWrapper::HandlePlanesChanged(const Platform::ARPlanesChangedArgs&) {
    // Applies the present state to the whole list again, so planes that arrive while detection is
    // off are hidden and those that arrive while it is on are shown.
    SetActivePlanes(IsDetectionEnabled());
}

bool ARPlaneManagerWrapper::IsDetectionEnabled() const { return _arPlaneManager && _arPlaneManager->Enabled(); }

void ARPlaneManagerWrapper::SetActivePlanes(bool active) {
    if (!_arPlaneManager) return;
    _arPlaneManager->SetEnabled(active);
    for (Platform::ARPlane* plane : _arPlaneManager->Planes()) plane->Object().SetActive(active);
}

void ARPlaneManagerWrapper::TryCreateWorkingPlane(std::uint64_t transformId) {
    if (!HasAnyPlane()) return;
    for (Platform::ARPlane* plane : _arPlaneManager->Planes()) {
        // An id that matches no plane leaves the working plane as it was, yet the detected planes
        // are still hidden below.
        if (plane->Object().InstanceId() != transformId) continue;
        EnsureWorkingPlane();
        ClearWorkingPlane();
        auto& working = *_workingPlane;
        working.GetTransform().SetPosition(plane->GetTransform().Position());
        working.GetTransform().SetRotation(plane->GetTransform().Rotation());
        // A copy, not the tracked plane's own mesh: clearing the working plane later must not
        // empty a detected plane.
        auto copy = plane->Mesh() ? plane->Mesh()->Clone() : std::make_shared<Platform::Mesh>();
        working.GetComponent<Platform::MeshFilter>()->SetSharedMesh(copy);
        working.GetComponent<Platform::MeshCollider>()->SetSharedMesh(copy);
        break;
    }
    SetActivePlanes(false);
}

void ARPlaneManagerWrapper::ClearWorkingPlane() {
    if (!_workingPlane) return;
    if (auto* filter = _workingPlane->GetComponent<Platform::MeshFilter>())
        filter->SetSharedMesh(std::make_shared<Platform::Mesh>());
    if (auto* collider = _workingPlane->GetComponent<Platform::MeshCollider>())
        collider->SetSharedMesh(std::make_shared<Platform::Mesh>());
}

void ARPlaneManagerWrapper::ResetPlaneDetection() {
    if (_arSession) _arSession->Reset();
    ClearWorkingPlane();
    SetActivePlanes(true);
}

Platform::Task<void> ARPlaneManagerWrapper::DisablePlanesForOneFrame() {
    // The component may be destroyed during the wait, so what follows goes through this reference
    // and not through the bare pointer.
    Platform::Ref<ARPlaneManagerWrapper> self = this;
    // Read before the planes are hidden, since hiding clears the same flag; detection that was
    // already off then stays off afterwards.
    const bool wasEnabled = IsDetectionEnabled();
    SetActiveWorkingPlane(false);
    if (wasEnabled) SetActivePlanes(false);
    auto endOfFrame = Platform::EndOfFrame();
    co_await endOfFrame;
    if (!self) co_return;
    self->SetActiveWorkingPlane(true);
    if (wasEnabled) self->SetActivePlanes(true);
}

void ARPlaneManagerWrapper::SetActivePlane(Platform::SceneObject* target) {
    // The former highlight goes first, so one plane at most is lit, and a null target only clears.
    ClearActivePlane();
    if (!target) return;
    if (auto* renderer = target->GetComponent<Platform::MeshRenderer>()) {
        _renderer = renderer;
        renderer->SetMaterial(_matActive);
    }
}

void ARPlaneManagerWrapper::ClearActivePlane() {
    if (auto* renderer = _renderer.Get()) renderer->SetMaterial(_matNonActive);
}

bool ARPlaneManagerWrapper::HasAnyPlane() const { return _arPlaneManager && !_arPlaneManager->Planes().empty(); }

void ARPlaneManagerWrapper::SetActiveWorkingPlane(bool active) {
    if (auto* plane = _workingPlane.Get()) plane->SetActive(active);
}

}  // namespace Kelvo3D::Designer
