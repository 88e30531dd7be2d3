#pragma once
// Plane detection of the simulated tracker. Its enabled flag is the detection state: while it is
// enabled and the session tracks, every frame each environment plane the main camera sees
// gathers "seen time", and a plane that has been seen for DWELL_SECONDS becomes tracked: an
// ARPlane object is created (a child of this component's object, on AR_PLANE_LAYER) and
// OnPlanesChanged is raised. The plane under the middle of the view gathers at full rate, other
// planes in view at PERIPHERAL_RATE, so planes appear one after another as the camera turns.
//
// "Sees" means: the camera is on the plane's front side, and some sample point of the plane lies
// inside the view frustum no farther than DETECTION_RANGE. There is no occlusion test beyond the
// middle-of-view plane being the nearest one hit.
//
// Disabling detection stops new planes; tracked planes stay (showing and hiding them is the
// product's business). A session reset destroys every tracked plane and starts over. Tracked
// planes keep the boundary they were found with: this tracker neither grows nor merges planes.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ar/ARPlane.h"
#include "platform/ar/ARSession.h"
#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/render/Material.h"

namespace Kelvo3D::Platform {

// Detected plane meshes (and the product's working plane) live on this layer.
inline constexpr int AR_PLANE_LAYER = 10;

enum class PlaneDetectionMode : unsigned { None = 0, Horizontal = 1, Vertical = 2, Everything = 3 };

struct ARPlanesChangedArgs {
    std::vector<ARPlane*> Added;
    // Being destroyed: their objects are marked (IsDestroying) and go at the end of the frame.
    std::vector<ARPlane*> Removed;
};

class ARPlaneManager : public Component {
public:
    static constexpr double DWELL_SECONDS = 0.5;
    static constexpr float DETECTION_RANGE = 4.0f;
    static constexpr double PERIPHERAL_RATE = 0.25;
    static constexpr float SAMPLE_SPACING = 0.25f;

    ARPlaneManager();

    // The session whose environment is searched and whose resets clear the planes; without one
    // set, the first session in the host, looked up when the manager is created or next updates.
    void SetSession(ARSession* session);
    ARSession* Session() const { return _session.Get(); }

    PlaneDetectionMode RequestedDetectionMode = PlaneDetectionMode::Everything;

    // What each new plane's renderer gets a copy of.
    const std::shared_ptr<Material>& PlaneTemplateMaterial() const { return _templateMaterial; }
    void SetPlaneTemplateMaterial(std::shared_ptr<Material> material);

    // Tracked planes in the order they were found.
    std::vector<ARPlane*> Planes() const;
    ARPlane* FindPlane(std::uint64_t trackableId) const;

    Event<const ARPlanesChangedArgs&> OnPlanesChanged;

    // Seen time gathered so far by an environment plane not yet tracked (0 when unknown).
    double SeenSeconds(std::string_view planeId) const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    struct Candidate {
        const EnvironmentPlane* Plane = nullptr;
        std::vector<Vector3> Samples;  // world points spread over the polygon
        double Seen = 0.0;
        bool Tracked = false;
    };

    void Bind(ARSession* session);
    void Rebuild();
    void HandleSessionReset();
    void Detect();
    ARPlane& CreatePlane(const EnvironmentPlane& plane);
    bool Wanted(const EnvironmentPlane& plane) const;

    Ref<ARSession> _session;
    ScopedSubscription _resetSubscription;
    std::shared_ptr<const Environment> _environment;
    std::vector<Candidate> _candidates;
    std::vector<Ref<ARPlane>> _planes;
    std::shared_ptr<Material> _templateMaterial;
    std::uint64_t _nextTrackableId = 1;
};

}  // namespace Kelvo3D::Platform
