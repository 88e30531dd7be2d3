/*
 * Turns screen points into hits on colliders or on a working plane. The camera, the plane and the
 * layer mask live in one state per host, shared by all the static methods. A collider hit also
 * moves the working plane to the height of the hit, so a following plane raycast continues from
 * there. Gizmo picks use their own mask and leave that state's plane and mask alone, while the
 * screen-centre AR raycasts go to the AR wrapper.
 */
#include "designer/Raycaster.h"

#include "designer/ARRaycastManagerWrapper.h"
#include "platform/host/Host.h"
#include "platform/host/Ref.h"
#include "platform/physics/Physics.h"

namespace Kelvo3D::Designer {

using Platform::Vector2;
using Platform::Vector3;

namespace {

struct RaycasterState {
    Platform::Ref<Platform::Camera> Camera;
    Platform::Plane Plane;
    int Mask = Raycaster::FIGURES_MASK;
};

RaycasterState& State() { return Platform::Host::Current().State<RaycasterState>(); }

}  // namespace

// The state belongs to the host, so a mask or plane set earlier stays in force until it is reset
// here.
void Raycaster::Initialize() {
    auto& state = State();
    state.Camera = Platform::Camera::Main();
    state.Plane = Platform::Plane{};
    state.Mask = FIGURES_MASK;
}

Platform::Camera* Raycaster::GetCamera() {
    auto& state = State();
    // A camera destroyed with its scene is looked up again rather than used stale.
    if (!state.Camera) state.Camera = Platform::Camera::Main();
    return state.Camera.Get();
}

int Raycaster::LayerMask() { return State().Mask; }
// This refers to the shared state, so a reference that is kept shows later plane changes; SetPlane
// returns a copy instead.
const Platform::Plane& Raycaster::WorkingPlane() { return State().Plane; }

// Each of these three replaces the mask rather than adding to it, and the choice holds for later
// RaycastCollider calls.
void Raycaster::SetRaycastFigure() { State().Mask = FIGURES_MASK; }
void Raycaster::SetRaycastArSurface() { State().Mask = AR_SURFACE_MASK; }
void Raycaster::SetRaycastGizmo() { State().Mask = GIZMO_MASK; }

Platform::Plane Raycaster::SetPlane(const Vector3& normal, const Vector3& point) {
    State().Plane = Platform::Plane::FromNormalAndPoint(normal, point);
    return State().Plane;
}

std::optional<Platform::Ray> Raycaster::ScreenRay(const Vector2& screenPoint) {
    Platform::Camera* camera = GetCamera();
    if (!camera) return std::nullopt;
    return camera->ScreenPointToRay(Vector3(screenPoint, 0.0f));
}

// A view of 1080 × 1920 pixels gives (540, 960). Without a camera the result is the origin, which
// callers cannot tell from a real point.
Vector2 Raycaster::ScreenCenter() {
    Platform::Camera* camera = GetCamera();
    if (!camera) return Vector2(0.0f);
    return Vector2(static_cast<float>(camera->PixelWidth()) * 0.5f, static_cast<float>(camera->PixelHeight()) * 0.5f);
}

bool Raycaster::RaycastPlane(const Vector2& screenPoint, Platform::Ray& ray, Vector3& normal, Vector3& point) {
    const Platform::Plane& plane = State().Plane;
    // The outputs are set before anything can fail: on a miss the normal is still the plane's and
    // the point is zero. The ray is written once a camera provides one, even if it then misses the
    // plane.
    normal = plane.Normal;
    point = Vector3(0.0f);
    auto screenRay = ScreenRay(screenPoint);
    if (!screenRay) return false;
    ray = *screenRay;
    auto enter = plane.Raycast(ray);
    if (!enter) return false;
    point = ray.GetPoint(*enter);
    return true;
}

bool Raycaster::RaycastPlane(const Vector2& screenPoint, Vector3& point) {
    Platform::Ray ray;
    Vector3 normal;
    return RaycastPlane(screenPoint, ray, normal, point);
}

bool Raycaster::RaycastCollider(const Vector2& screenPoint, Platform::Ray& ray, Platform::RaycastHit& hit) {
    auto screenRay = ScreenRay(screenPoint);
    if (!screenRay) return false;
    ray = *screenRay;
    auto found = Platform::Physics::Raycast(ray, static_cast<float>(MAX_RAYCAST_DISTANCE), State().Mask);
    if (!found) return false;
    // Reached only on a hit, so a miss leaves both the caller's hit and the working plane as they
    // were.
    hit = *found;
    // The plane is horizontal whatever the slope of the surface hit: a hit at (1, 2, 3) makes
    // later plane raycasts return points at height 2.
    SetPlane(Platform::VECTOR_UP, hit.Point);
    return true;
}

bool Raycaster::RaycastCollider(const Vector2& screenPoint, Platform::RaycastHit& hit) {
    Platform::Ray ray;
    return RaycastCollider(screenPoint, ray, hit);
}

bool Raycaster::RaycastGizmo(const Vector2& screenPoint, Platform::Ray& ray, Platform::RaycastHit& hit) {
    auto screenRay = ScreenRay(screenPoint);
    if (!screenRay) return false;
    ray = *screenRay;
    // The fixed mask lets a gizmo be picked without switching the shared one and having to restore
    // it.
    auto found = Platform::Physics::Raycast(ray, static_cast<float>(MAX_RAYCAST_DISTANCE), GIZMO_MASK);
    if (!found) return false;
    hit = *found;
    return true;
}

bool Raycaster::RaycastArMeshPlaneFromScreenCenter(Platform::RaycastHit& hit) {
    return ARRaycastManagerWrapper::RaycastMeshPlane(ScreenCenter(), hit);
}

bool Raycaster::RaycastArEstimatedPlaneFromScreenCenter(Vector3& normal, Vector3& point) {
    return ARRaycastManagerWrapper::RaycastEstimatedPlane(ScreenCenter(), normal, point);
}

bool Raycaster::RaycastPlaneFromCenterScreen(const Vector3& planePoint, Vector3& normal, Vector3& point) {
    // The new plane stays current after the call, also when the ray misses it.
    SetPlane(Platform::VECTOR_UP, planePoint);
    Platform::Ray ray;
    return RaycastPlane(ScreenCenter(), ray, normal, point);
}

// A hit here moves the shared working plane too, because the call goes through Raycaster.
std::optional<Platform::RaycastHit> DesignerFigureRaycaster::RaycastCollider(const Vector2& screenPoint) {
    Platform::RaycastHit hit;
    if (!Raycaster::RaycastCollider(screenPoint, hit)) return std::nullopt;
    return hit;
}

std::optional<Vector3> DesignerFigureRaycaster::RaycastPlane(const Vector2& screenPoint) {
    Vector3 point;
    if (!Raycaster::RaycastPlane(screenPoint, point)) return std::nullopt;
    return point;
}

}  // namespace Kelvo3D::Designer
