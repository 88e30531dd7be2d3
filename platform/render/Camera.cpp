#include "platform/render/Camera.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/host/Transform.h"

namespace Kelvo3D::Platform {
namespace {

// The camera's pose ignores its object's scale: a scaled camera object must not zoom the view.
struct Pose {
    Vector3 Position;
    Quaternion Rotation;
};

Pose PoseOf(const Camera& camera) {
    const Transform& transform = camera.GetTransform();
    return {transform.Position(), transform.Rotation()};
}

// Screen pixels to [-1, 1] on both axes, bottom-left origin.
Vector2 ToNormalized(const Camera& camera, const Vector3& screenPoint) {
    const float width = static_cast<float>(camera.PixelWidth());
    const float height = static_cast<float>(camera.PixelHeight());
    return {width > 0.0f ? 2.0f * screenPoint.x / width - 1.0f : 0.0f,
            height > 0.0f ? 2.0f * screenPoint.y / height - 1.0f : 0.0f};
}

// Grows when any camera is enabled, disabled or destroyed, in any host: a host's list taken at
// another value may hold a camera that is gone.
std::atomic<std::uint64_t> cameraChanges{0};

void NoteCameraChange() { cameraChanges.fetch_add(1, std::memory_order_relaxed); }

// The active cameras of one host in the order the scenes hold them, as FindObjectsOfType gives.
struct HostCameras {
    std::vector<Camera*> Cameras;
    std::uint64_t CameraChanges = ~std::uint64_t{0};
    std::uint64_t ParentVersion = ~std::uint64_t{0};
};

}  // namespace

Camera::~Camera() { NoteCameraChange(); }

void Camera::OnEnable() { NoteCameraChange(); }

void Camera::OnDisable() { NoteCameraChange(); }

Camera* Camera::Main() {
    Host* host = Host::TryCurrent();
    if (!host) return nullptr;
    HostCameras& cached = host->State<HostCameras>();
    const std::uint64_t changes = cameraChanges.load(std::memory_order_relaxed);
    if (cached.CameraChanges != changes || cached.ParentVersion != Transform::ParentVersion()) {
        cached.Cameras = host->FindObjectsOfType<Camera>();
        cached.CameraChanges = changes;
        cached.ParentVersion = Transform::ParentVersion();
    }
    for (Camera* camera : cached.Cameras)
        if (camera->IsMain && camera->IsActiveAndEnabled() && !camera->Object().IsDestroying()) return camera;
    return nullptr;
}

int Camera::PixelWidth() const { return _targetSize ? _targetSize->first : Screen::Width(); }

int Camera::PixelHeight() const { return _targetSize ? _targetSize->second : Screen::Height(); }

float Camera::Aspect() const {
    const int height = PixelHeight();
    return height > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(height) : 1.0f;
}

Ray Camera::ScreenPointToRay(const Vector3& screenPoint) const {
    const Vector2 ndc = ToNormalized(*this, screenPoint);
    const float halfHeight = NearClip * std::tan(glm::radians(FieldOfView) * 0.5f);
    const Vector3 local(ndc.x * halfHeight * Aspect(), ndc.y * halfHeight, NearClip);
    const Pose pose = PoseOf(*this);
    const Vector3 offset = pose.Rotation * local;
    return Ray(pose.Position + offset, offset);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& worldPoint) const {
    const Pose pose = PoseOf(*this);
    const Vector3 local = glm::inverse(pose.Rotation) * (worldPoint - pose.Position);
    const float tanHalf = std::tan(glm::radians(FieldOfView) * 0.5f);
    // A point in the camera's own plane has no projection; keep the result finite rather than
    // handing NaN to layout code.
    const float depth = std::abs(local.z) < 1e-7f ? (local.z < 0.0f ? -1e-7f : 1e-7f) : local.z;
    const float ndcX = local.x / (depth * tanHalf * Aspect());
    const float ndcY = local.y / (depth * tanHalf);
    return {(ndcX + 1.0f) * 0.5f * static_cast<float>(PixelWidth()),
            (ndcY + 1.0f) * 0.5f * static_cast<float>(PixelHeight()), local.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screenPoint) const {
    const Vector2 ndc = ToNormalized(*this, screenPoint);
    const float depth = screenPoint.z;
    const float halfHeight = depth * std::tan(glm::radians(FieldOfView) * 0.5f);
    const Vector3 local(ndc.x * halfHeight * Aspect(), ndc.y * halfHeight, depth);
    const Pose pose = PoseOf(*this);
    return pose.Position + pose.Rotation * local;
}

Matrix4 Camera::WorldToCameraMatrix() const {
    const Pose pose = PoseOf(*this);
    const Matrix4 cameraToWorld = glm::translate(Matrix4(1.0f), pose.Position) * glm::mat4_cast(pose.Rotation);
    // Our cameras look along +z; OpenGL's look along -z, so the view flips z.
    return glm::scale(Matrix4(1.0f), Vector3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

Matrix4 Camera::ProjectionMatrix() const {
    return glm::perspectiveRH_NO(glm::radians(FieldOfView), Aspect(), NearClip, FarClip);
}

}  // namespace Kelvo3D::Platform
