#include "platform/ar/ARPlaneManager.h"

#include <cmath>

#include "platform/host/Host.h"
#include "platform/host/SceneManager.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

// Each environment plane becomes a candidate with sample points spread over its polygon, made
// once per environment. A frame's detection is: find the plane under the middle of the view (the
// nearest polygon the camera's forward ray meets), then let every untracked plane that is in view
// gather seen time, and create the planes that reached the dwell time in environment order, so
// that the outcome depends only on the poses and the frame times.

namespace Kelvo3D::Platform {
namespace {

// Float sums of frame times land a hair below round numbers (5 × 0.1 < 0.5).
constexpr double SEEN_EPSILON = 1e-9;

std::vector<Vector3> SamplePoints(const EnvironmentPlane& plane) {
    std::vector<Vector3> samples;
    const Vector2 center = plane.LocalCenter();
    samples.push_back(plane.ToWorld(center));
    // Corners pulled a little inwards, so that a plane seen only at its edge still counts.
    for (const Vector2& corner : plane.Boundary)
        samples.push_back(plane.ToWorld(glm::mix(corner, center, 0.1f)));
    Vector2 min = plane.Boundary.front(), max = min;
    for (const Vector2& p : plane.Boundary) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    const float step = ARPlaneManager::SAMPLE_SPACING;
    for (float x = min.x + step * 0.5f; x < max.x; x += step)
        for (float z = min.y + step * 0.5f; z < max.y; z += step)
            if (plane.ContainsLocal({x, z})) samples.push_back(plane.ToWorld({x, z}));
    return samples;
}

}  // namespace

ARPlaneManager::ARPlaneManager() {
    _templateMaterial = std::make_shared<Material>();
    _templateMaterial->Name = "ARPlane";
    _templateMaterial->Shader = ShaderKind::Unlit;
    _templateMaterial->Mode = RenderingMode::Fade;
    _templateMaterial->Color = Vector4(0.85f, 0.95f, 1.0f, 0.35f);
}

void ARPlaneManager::SetSession(ARSession* session) {
    Bind(session);
}

void ARPlaneManager::SetPlaneTemplateMaterial(std::shared_ptr<Material> material) {
    _templateMaterial = std::move(material);
}

std::vector<ARPlane*> ARPlaneManager::Planes() const {
    std::vector<ARPlane*> planes;
    for (const Ref<ARPlane>& plane : _planes)
        if (plane) planes.push_back(plane.Get());
    return planes;
}

ARPlane* ARPlaneManager::FindPlane(std::uint64_t trackableId) const {
    for (const Ref<ARPlane>& plane : _planes)
        if (plane && plane->TrackableId() == trackableId) return plane.Get();
    return nullptr;
}

double ARPlaneManager::SeenSeconds(std::string_view planeId) const {
    for (const Candidate& candidate : _candidates)
        if (candidate.Plane->Id == planeId) return candidate.Seen;
    return 0.0;
}

void ARPlaneManager::OnCreate() {
    if (!_session) Bind(Host::Current().FindObjectOfType<ARSession>(true));
}

void ARPlaneManager::OnUpdate() {
    if (!_session) Bind(Host::Current().FindObjectOfType<ARSession>(true));
    Detect();
}

void ARPlaneManager::Bind(ARSession* session) {
    if (_session == session && (session != nullptr) == static_cast<bool>(_resetSubscription)) return;
    HandleSessionReset();
    _resetSubscription.Reset();
    _session = session;
    if (session)
        _resetSubscription = session->OnSessionReset.SubscribeScoped([this] { HandleSessionReset(); });
    Rebuild();
}

void ARPlaneManager::Rebuild() {
    ARSession* session = _session.Get();
    _environment = session ? session->GetEnvironment() : nullptr;
    _candidates.clear();
    if (!_environment) return;
    for (const EnvironmentPlane& plane : _environment->Planes)
        _candidates.push_back(Candidate{&plane, SamplePoints(plane), 0.0, false});
}

void ARPlaneManager::HandleSessionReset() {
    ARPlanesChangedArgs args;
    for (const Ref<ARPlane>& plane : _planes) {
        if (!plane) continue;
        args.Removed.push_back(plane.Get());
        SceneObject::Destroy(plane->Object());
    }
    _planes.clear();
    // The session may have been given a new environment: the candidates follow it.
    Rebuild();
    if (!args.Removed.empty()) OnPlanesChanged.Raise(args);
}

bool ARPlaneManager::Wanted(const EnvironmentPlane& plane) const {
    const unsigned mode = static_cast<unsigned>(RequestedDetectionMode);
    const unsigned bit =
        static_cast<unsigned>(plane.Alignment == PlaneAlignment::Vertical ? PlaneDetectionMode::Vertical
                                                                          : PlaneDetectionMode::Horizontal);
    return (mode & bit) != 0;
}

void ARPlaneManager::Detect() {
    ARSession* session = _session.Get();
    if (!session || !session->IsTracking()) return;
    if (session->GetEnvironment() != _environment) HandleSessionReset();
    Camera* camera = Camera::Main();
    if (!camera || _candidates.empty()) return;

    const Transform& view = camera->GetTransform();
    const Vector3 eye = view.Position();
    const Quaternion toView = glm::inverse(view.Rotation());
    const float tanVertical = std::tan(glm::radians(camera->FieldOfView * 0.5f));
    const float tanHorizontal = tanVertical * camera->Aspect();
    const float near = camera->NearClip;

    // The plane under the middle of the view: the nearest one, tracked or not, so that a tracked
    // table hides the floor beneath it.
    const Ray middle(eye, view.Forward());
    const Candidate* focused = nullptr;
    float focusedDistance = DETECTION_RANGE;
    for (const Candidate& candidate : _candidates) {
        if (!Wanted(*candidate.Plane)) continue;
        const std::optional<float> distance = candidate.Plane->RaycastPolygon(middle);
        if (distance && *distance <= focusedDistance) {
            focusedDistance = *distance;
            focused = &candidate;
        }
    }

    const double dt = Time::DeltaTime();
    std::vector<const EnvironmentPlane*> found;
    for (Candidate& candidate : _candidates) {
        const EnvironmentPlane& plane = *candidate.Plane;
        if (candidate.Tracked || !Wanted(plane)) continue;
        if (glm::dot(plane.Normal(), eye - plane.Position) <= 0.0f) continue;
        bool inView = &candidate == focused;
        for (const Vector3& sample : candidate.Samples) {
            if (inView) break;
            if (glm::distance(sample, eye) > DETECTION_RANGE) continue;
            const Vector3 local = toView * (sample - eye);
            inView = local.z > near && std::abs(local.y) <= local.z * tanVertical &&
                     std::abs(local.x) <= local.z * tanHorizontal;
        }
        if (!inView) continue;
        candidate.Seen += dt * (&candidate == focused ? 1.0 : PERIPHERAL_RATE);
        if (candidate.Seen + SEEN_EPSILON >= DWELL_SECONDS) {
            candidate.Tracked = true;
            found.push_back(&plane);
        }
    }
    if (found.empty()) return;

    ARPlanesChangedArgs args;
    for (const EnvironmentPlane* plane : found) args.Added.push_back(&CreatePlane(*plane));
    OnPlanesChanged.Raise(args);
}

ARPlane& ARPlaneManager::CreatePlane(const EnvironmentPlane& plane) {
    SceneObject& object = SceneObject::Create("ARPlane " + plane.Id, &Object());
    object.SetLayer(AR_PLANE_LAYER);
    // Posed in the world: the environment is in world coordinates wherever the manager sits.
    object.GetTransform().SetPosition(plane.Position);
    object.GetTransform().SetRotation(plane.Rotation());
    std::shared_ptr<Mesh> mesh = ARPlane::BuildMesh(plane.Boundary);
    mesh->Name = "ARPlane " + plane.Id;
    ARPlane& arPlane = object.AddComponent<ARPlane>(_nextTrackableId++, plane, mesh);
    object.AddComponent<MeshFilter>().SetSharedMesh(mesh);
    object.AddComponent<MeshRenderer>().SetMaterial(_templateMaterial ? _templateMaterial->Clone()
                                                                      : std::make_shared<Material>());
    object.AddComponent<MeshCollider>().SetSharedMesh(mesh);
    _planes.emplace_back(&arPlane);
    return arPlane;
}

}  // namespace Kelvo3D::Platform
