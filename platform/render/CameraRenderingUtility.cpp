#include "platform/render/CameraRenderingUtility.h"

#include <memory>
#include <stdexcept>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"

namespace Kelvo3D::Platform {
namespace {

// Gives the camera back its normal (screen) output however the render ends.
class TargetSizeScope {
public:
    explicit TargetSizeScope(Platform::Camera& camera) : _camera(camera) {
        _camera.SetTargetSize(
            std::pair{CameraRenderingUtility::IMAGE_SIZE, CameraRenderingUtility::IMAGE_SIZE});
    }
    ~TargetSizeScope() { _camera.SetTargetSize(std::nullopt); }
    TargetSizeScope(const TargetSizeScope&) = delete;
    TargetSizeScope& operator=(const TargetSizeScope&) = delete;

private:
    Platform::Camera& _camera;
};

// Set and read on the frame thread only.
Platform::Renderer* g_windowRenderer = nullptr;

}  // namespace

void CameraRenderingUtility::UseRenderer(Platform::Renderer* renderer) { g_windowRenderer = renderer; }

std::vector<std::uint8_t> CameraRenderingUtility::GetRenderImageData(Platform::Camera& camera,
                                                                     Platform::Renderer* renderer) {
    if (!renderer) renderer = g_windowRenderer;
    std::unique_ptr<Platform::Renderer> own;
    if (!renderer) {
        own = Platform::Renderer::CreateOffscreen(IMAGE_SIZE, IMAGE_SIZE);
        if (!own) throw std::runtime_error("CameraRenderingUtility: no off-screen renderer available");
        renderer = own.get();
    }
    Platform::RgbaImage image;
    {
        TargetSizeScope target(camera);
        image = renderer->RenderToImage(camera, IMAGE_SIZE, IMAGE_SIZE);
    }
    // The target is colour without alpha; a transparent background must not leak into a JPEG
    // decoder that honours it.
    for (std::size_t i = 3; i < image.Rgba.size(); i += 4) image.Rgba[i] = 255;
    return Platform::EncodeJpeg(image, JPEG_QUALITY);
}

}  // namespace Kelvo3D::Platform
