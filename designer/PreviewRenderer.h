#pragma once
// The still picture saved with a scene: a dedicated preview camera, framed on the figures'
// bounds for the moment of one render and inactive the rest of the time, so it never takes part
// in the Designer's own view. The save flow finds the scene's renderer with Find() and hands it
// the figures' bounds; working out those bounds is the figures manager's business, not this.
//
// The camera sits on its own child object "PreviewCamera". Its orientation is the scene's
// choice (turn the renderer's object, or the camera's): framing only moves it back along its
// forward axis until the whole box fits the vertical field of view.

#include <cstdint>
#include <vector>

#include "designer/Raycaster.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/math/Geometry.h"

namespace Kelvo3D::Platform {
class Camera;
class Renderer;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Designer {

// Where a camera looking along `forward` has to stand to frame a box.
struct PreviewFit {
    Platform::Vector3 Position{0.0f};
    float Distance = 0.0f;   // from the box's centre, along -forward
    float NearClip = 0.0f;   // clip planes that keep the whole box in view from there
    float FarClip = 0.0f;
};

class PreviewRenderer : public Platform::Component {
public:
    static constexpr float DEFAULT_FIELD_OF_VIEW = 60.0f;  // vertical, degrees
    // A box smaller than this (a single point, a flat sketch seen edge-on, an empty bounds) is
    // framed as if it were this large, so the camera never lands on the centre itself.
    static constexpr float MINIMUM_SIZE = 0.1f;
    static constexpr float MINIMUM_FIELD_OF_VIEW = 1.0f;
    static constexpr float MAXIMUM_FIELD_OF_VIEW = 170.0f;

    // Scene settings, read at each render.
    float FieldOfView = DEFAULT_FIELD_OF_VIEW;
    Platform::Vector4 ClearColor{0.86f, 0.87f, 0.89f, 1.0f};
    int CullingMask = Raycaster::FIGURES_MASK;  // no gizmo, no scanned surfaces

    // The first preview renderer in the loaded scenes, or null.
    static PreviewRenderer* Find();

    // m = the largest side (at least MINIMUM_SIZE); distance = m / tan(fov / 2);
    // position = centre − forward × distance. `forward` need not be normalised.
    static PreviewFit FitCamera(const Platform::Bounds& bounds, const Platform::Vector3& forward,
                                float fieldOfViewDegrees);

    // 256 × 256 JPEG (quality 75) of the bounds. The camera is shown only for the call, also
    // when rendering throws (the failure travels on). Uses `renderer` when given, else an
    // off-screen renderer of its own for the call.
    std::vector<std::uint8_t> Render(const Platform::Bounds& bounds, Platform::Renderer* renderer = nullptr);

    // The preview camera (its object stays inactive outside Render).
    Platform::Camera& PreviewCamera() const;

protected:
    void OnCreate() override;

private:
    Platform::Ref<Platform::Camera> _camera;
};

}  // namespace Kelvo3D::Designer
