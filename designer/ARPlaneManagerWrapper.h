#pragma once
// Shows and hides the detected AR planes, highlights the plane under the screen centre, and
// copies one detected plane into the fixed working plane that figures stand on.

#include <memory>

#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARSession.h"
#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Designer {

class ARPlaneManagerWrapper : public Platform::Component {
public:
    static constexpr Platform::Vector4 DEFAULT_ACTIVE_COLOR{1.0f, 0.92f, 0.016f, 1.0f};
    static constexpr std::string_view WORKING_PLANE_NAME = "WorkingPlane";

    // Set by the scene's builder before the first frame.
    void SetPlaneManager(Platform::ARPlaneManager* planeManager) { _arPlaneManager = planeManager; }
    void SetSession(Platform::ARSession* session) { _arSession = session; }
    Platform::Vector4 ActiveColor = DEFAULT_ACTIVE_COLOR;

    void SetActivePlanes(bool active);
    // Copies the tracked plane whose transform has `transformId` into the working plane (if
    // any), then hides the detected planes. Nothing when no plane is tracked.
    void TryCreateWorkingPlane(std::uint64_t transformId);
    void ResetPlaneDetection();
    // Hides planes and working plane until the end of this frame.
    Platform::Task<void> DisablePlanesForOneFrame();
    void SetActivePlane(Platform::SceneObject* target);
    void ClearActivePlane();
    bool HasAnyPlane() const;
    void SetActiveWorkingPlane(bool active);
    Platform::SceneObject* WorkingPlane() const { return _workingPlane.Get(); }
    bool IsDetectionEnabled() const;

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    void HandlePlanesChanged(const Platform::ARPlanesChangedArgs& args);
    void ClearWorkingPlane();
    void EnsureWorkingPlane();

    Platform::Ref<Platform::ARPlaneManager> _arPlaneManager;
    Platform::Ref<Platform::ARSession> _arSession;
    std::shared_ptr<Platform::Material> _matActive;
    std::shared_ptr<Platform::Material> _matNonActive;
    Platform::Ref<Platform::SceneObject> _workingPlane;
    Platform::Ref<Platform::MeshRenderer> _renderer;
    Platform::ScopedSubscription _planesChanged;
    bool _subscribed = false;
};

}  // namespace Kelvo3D::Designer
