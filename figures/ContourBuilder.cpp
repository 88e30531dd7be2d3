#include "figures/ContourBuilder.h"

#include <algorithm>
#include <memory>

#include "figures/ShapeRecognition.h"
#include "platform/ar/InkLayer.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

namespace Kelvo3D::Figures {

namespace {

struct CaptureState {
    std::unique_ptr<Platform::Renderer> Renderer;
    Platform::Renderer* Borrowed = nullptr;
    bool RendererFailed = false;
    Platform::Vector2 LastPointer{0.0f};
    int TextureWidth = 0;
    int TextureHeight = 0;
};

// Never destroyed: tearing a GL context down among the exit handlers (Mesa has its own) is a
// crash waiting to happen. ReleaseRenderer is the orderly way out.
CaptureState& State() {
    static CaptureState& state = *new CaptureState;
    return state;
}

Platform::Renderer* CaptureRenderer() {
    auto& state = State();
    if (state.Borrowed) return state.Borrowed;
    if (!state.Renderer && !state.RendererFailed) {
        // The real size comes with each capture (RenderToImage); the main target stays tiny.
        state.Renderer = Platform::Renderer::CreateOffscreen(16, 16);
        state.RendererFailed = !state.Renderer;
    }
    return state.Renderer.get();
}

}  // namespace

void ContourBuilder::SetLastPointerPosition(const Platform::Vector2& screenPoint) { State().LastPointer = screenPoint; }
Platform::Vector2 ContourBuilder::LastPointerPosition() { return State().LastPointer; }
int ContourBuilder::TextureWidth() { return State().TextureWidth; }
int ContourBuilder::TextureHeight() { return State().TextureHeight; }

void ContourBuilder::UseRenderer(Platform::Renderer* renderer) { State().Borrowed = renderer; }

void ContourBuilder::ReleaseRenderer() {
    State().Renderer.reset();
    State().RendererFailed = false;
}

std::pair<int, int> ContourBuilder::CaptureSize(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return {0, 0};
    const float side = static_cast<float>(TEXTURE_MAX_SIDE_SIZE);
    if (screenWidth > screenHeight)
        return {TEXTURE_MAX_SIDE_SIZE,
                std::max(1, static_cast<int>(static_cast<float>(screenHeight) * side / static_cast<float>(screenWidth)))};
    return {std::max(1, static_cast<int>(static_cast<float>(screenWidth) * side / static_cast<float>(screenHeight))),
            TEXTURE_MAX_SIDE_SIZE};
}

std::vector<std::uint8_t> ContourBuilder::ToBottomUpRgb(const Platform::RgbaImage& image) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(image.Width) * image.Height * 3);
    for (int row = 0; row < image.Height; ++row) {
        const std::uint8_t* source = &image.Rgba[static_cast<std::size_t>(image.Height - 1 - row) * image.Width * 4];
        std::uint8_t* target = &rgb[static_cast<std::size_t>(row) * image.Width * 3];
        for (int x = 0; x < image.Width; ++x) {
            target[x * 3 + 0] = source[x * 4 + 0];
            target[x * 3 + 1] = source[x * 4 + 1];
            target[x * 3 + 2] = source[x * 4 + 2];
        }
    }
    return rgb;
}

std::vector<Platform::Vector3> ContourBuilder::ProjectOntoPlane(const Platform::Camera& camera,
                                                                const std::vector<Platform::Vector2>& screenPoints,
                                                                const Platform::Plane& plane) {
    std::vector<Platform::Vector3> points;
    points.reserve(screenPoints.size());
    for (const auto& screenPoint : screenPoints) {
        const auto ray = camera.ScreenPointToRay(Platform::Vector3(screenPoint, 0.0f));
        // A point of the outline above the horizon would otherwise become a spike to the origin.
        if (const auto distance = plane.Raycast(ray)) points.push_back(ray.GetPoint(*distance));
    }
    return points;
}

std::optional<std::vector<Platform::Vector3>> ContourBuilder::GetContour(const Platform::Vector3& inNormal,
                                                                         const Platform::Vector3& point) {
    auto* camera = Platform::Camera::Main();
    if (!camera) {
        Platform::Log::Error("Sketch: there is no main camera to capture the drawing from");
        return std::nullopt;
    }
    const int screenWidth = Platform::Screen::Width();
    const int screenHeight = Platform::Screen::Height();
    const auto [width, height] = CaptureSize(screenWidth, screenHeight);
    if (width == 0) return std::nullopt;

    auto* renderer = CaptureRenderer();
    if (!renderer) {
        Platform::Log::Error("Sketch: the screen cannot be captured without off-screen rendering");
        return std::nullopt;
    }
    auto& state = State();
    state.TextureWidth = width;
    state.TextureHeight = height;

    std::vector<Platform::Vector2> imagePoints;
    {
        // Ink drawn in the simulated room is as wide as the screen needs; a capture with fewer
        // rows than the screen would show it thinner, and an outline the user sees closed would
        // reach the recognition open. The next frame fits it to the screen again.
        Platform::InkLayer::FitAllTo(*camera, height);
        // The picture is only needed for the call; it is a few megabytes, so it goes right after.
        const auto rgb = ToBottomUpRgb(renderer->RenderToImage(*camera, width, height));
        if (rgb.empty()) {
            Platform::Log::Error("Sketch: the screen capture came back empty");
            return std::nullopt;
        }
        const Platform::Vector2 target(state.LastPointer.x * static_cast<float>(width) / static_cast<float>(screenWidth),
                                       state.LastPointer.y * static_cast<float>(height) / static_cast<float>(screenHeight));
        imagePoints = ShapeRecognition::Shared().FindContour(width, height, rgb, target, CONTOUR_QUALITY);
    }
    if (imagePoints.empty()) return std::nullopt;

    const Platform::Vector2 scale(static_cast<float>(screenWidth) / static_cast<float>(width),
                                  static_cast<float>(screenHeight) / static_cast<float>(height));
    for (auto& p : imagePoints) p *= scale;
    auto points = ProjectOntoPlane(*camera, imagePoints, Platform::Plane::FromNormalAndPoint(inNormal, point));
    if (points.size() != imagePoints.size())
        Platform::Log::Warning("Sketch: " + std::to_string(imagePoints.size() - points.size()) + " of " +
                               std::to_string(imagePoints.size()) +
                               " outline points do not look onto the surface and were left out");
    if (points.size() < 3) return std::nullopt;
    return points;
}

}  // namespace Kelvo3D::Figures
