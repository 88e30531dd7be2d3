#include "designer/PreviewRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraRenderingUtility.h"

namespace Kelvo3D::Designer {
namespace {

// Half the field of view in radians per degree of the full field: π / 360.
constexpr float HALF_ANGLE_PER_DEGREE = 0.008726646f;

// Shows the camera's object for one render and hides it again however the render ends.
class ShownScope {
public:
    explicit ShownScope(Platform::SceneObject& object) : _object(object) { _object.SetActive(true); }
    ~ShownScope() { _object.SetActive(false); }
    ShownScope(const ShownScope&) = delete;
    ShownScope& operator=(const ShownScope&) = delete;

private:
    Platform::SceneObject& _object;
};

}  // namespace

PreviewRenderer* PreviewRenderer::Find() { return Platform::Host::Current().FindObjectOfType<PreviewRenderer>(); }

PreviewFit PreviewRenderer::FitCamera(const Platform::Bounds& bounds, const Platform::Vector3& forward,
                                      float fieldOfViewDegrees) {
    if (!std::isfinite(bounds.Center.x) || !std::isfinite(bounds.Center.y) || !std::isfinite(bounds.Center.z))
        throw std::invalid_argument("PreviewRenderer: the bounds' centre is not a finite point");
    const float length = glm::length(forward);
    if (!std::isfinite(length) || length <= 0.0f)
        throw std::invalid_argument("PreviewRenderer: the camera has no forward direction");

    const Platform::Vector3 size = bounds.Size();
    float m = std::max({std::abs(size.x), std::abs(size.y), std::abs(size.z)});
    // NaN compares false, so a broken size also takes the minimum.
    if (!(m >= MINIMUM_SIZE) || !std::isfinite(m)) m = MINIMUM_SIZE;
    float fov = std::isfinite(fieldOfViewDegrees) ? fieldOfViewDegrees : DEFAULT_FIELD_OF_VIEW;
    fov = std::clamp(fov, MINIMUM_FIELD_OF_VIEW, MAXIMUM_FIELD_OF_VIEW);
    const float t = std::tan(fov * HALF_ANGLE_PER_DEGREE);

    PreviewFit fit;
    fit.Distance = (m + m) / (t + t);
    fit.Position = bounds.Center - (forward / length) * fit.Distance;
    // The box reaches at most half its diagonal (< m) from the centre; with a wide field of view
    // the camera may stand inside that sphere, so the near plane hugs the camera.
    fit.NearClip = std::max(fit.Distance - m, fit.Distance * 0.01f);
    fit.FarClip = fit.Distance + m;
    return fit;
}

void PreviewRenderer::OnCreate() {
    auto& object = Platform::SceneObject::Create("PreviewCamera", &Object());
    auto& camera = object.AddComponent<Platform::Camera>();
    camera.IsMain = false;
    // A scene's picture shows its figures as they are, not the selection being edited.
    camera.DrawsOutlines = false;
    _camera = &camera;
    object.SetActive(false);
}

Platform::Camera& PreviewRenderer::PreviewCamera() const {
    if (Platform::Camera* camera = _camera.Get()) return *camera;
    throw std::logic_error("PreviewRenderer: the preview camera is gone");
}

std::vector<std::uint8_t> PreviewRenderer::Render(const Platform::Bounds& bounds, Platform::Renderer* renderer) {
    Platform::Camera& camera = PreviewCamera();
    ShownScope shown(camera.Object());
    camera.FieldOfView = std::clamp(FieldOfView, MINIMUM_FIELD_OF_VIEW, MAXIMUM_FIELD_OF_VIEW);
    camera.BackgroundColor = ClearColor;
    camera.CullingMask = CullingMask;
    Platform::Transform& transform = camera.GetTransform();
    const PreviewFit fit = FitCamera(bounds, transform.Forward(), camera.FieldOfView);
    transform.SetPosition(fit.Position);
    camera.NearClip = fit.NearClip;
    camera.FarClip = fit.FarClip;
    return Platform::CameraRenderingUtility::GetRenderImageData(camera, renderer);
}

}  // namespace Kelvo3D::Designer
