#pragma once
// Still pictures of a camera's view: the JPEG preview saved with a scene. Renders off-screen, so
// it works headless and leaves whatever the camera normally draws to untouched.
#include <cstdint>
#include <vector>

namespace Kelvo3D::Platform {
class Camera;
class Renderer;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Platform {

class CameraRenderingUtility {
public:
    static constexpr int IMAGE_SIZE = 256;
    static constexpr int JPEG_QUALITY = 75;

    // One IMAGE_SIZE × IMAGE_SIZE frame of `camera`, opaque RGB, as JPEG bytes. Uses `renderer`
    // when given, else the one set with UseRenderer, else makes an off-screen one for the call.
    // Throws std::runtime_error when no off-screen renderer can be made.
    static std::vector<std::uint8_t> GetRenderImageData(Platform::Camera& camera,
                                                        Platform::Renderer* renderer = nullptr);
    // A window's renderer, to draw pictures through while its context is current: a second
    // context cannot be made current beside it. Null gives the default back.
    static void UseRenderer(Platform::Renderer* renderer);
};

}  // namespace Kelvo3D::Platform
