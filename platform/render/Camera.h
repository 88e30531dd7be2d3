#pragma once
// A perspective camera. Screen points are in pixels with the origin at the bottom-left and y up;
// z of a screen point is the distance in front of the camera. The camera looks along its
// object's +z (left-handed, y up).

#include <optional>

#include "platform/host/Component.h"
#include "platform/math/Geometry.h"

namespace Kelvo3D::Platform {

class Camera : public Component {
public:
    ~Camera() override;

    float FieldOfView = 60.0f;  // vertical, degrees
    float NearClip = 0.05f;
    float FarClip = 100.0f;
    Vector4 BackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    int CullingMask = ~0;  // layers drawn
    bool IsMain = false;
    bool DrawsOutlines = true;  // the selection outlines of what it sees

    // The first enabled main camera in the loaded scenes, else null. The cameras are looked up
    // once and again only after a camera is enabled, disabled or destroyed or an object changes
    // parent; IsMain and the camera's state are read on every call.
    static Camera* Main();

    // The screen's size unless a target size is set (rendering into an image).
    int PixelWidth() const;
    int PixelHeight() const;
    void SetTargetSize(std::optional<std::pair<int, int>> size) { _targetSize = size; }
    float Aspect() const;

    // A ray from the near plane through the screen point.
    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    Vector3 WorldToScreenPoint(const Vector3& worldPoint) const;
    Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;

    // OpenGL-style matrices for the renderer: view looks down -z, projection to clip space.
    Matrix4 WorldToCameraMatrix() const;
    Matrix4 ProjectionMatrix() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::optional<std::pair<int, int>> _targetSize;
};

}  // namespace Kelvo3D::Platform
