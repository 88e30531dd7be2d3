#pragma once
// Turns what is on the screen into a sketch outline in the world: captures the main camera's
// picture, asks the shape-recognition library for the closed shape around the last pointer
// position, and projects that outline from the screen onto a surface's plane. It does not make
// the figure (SketchActorCreator does) and it does not track the pointer itself: whoever handles
// the tap tells it where the pointer was.
//
// The capture renderer is made on first use and kept for later captures; it belongs to the frame
// thread, like the rest of this class.

#include <optional>
#include <utility>
#include <vector>

#include "platform/math/Geometry.h"
#include "platform/render/RgbaImage.h"

namespace Kelvo3D::Platform {
class Camera;
class Renderer;
}

namespace Kelvo3D::Figures {

class ContourBuilder {
public:
    // The capture image's longer side, in pixels: it bounds the recognition input.
    static constexpr int TEXTURE_MAX_SIDE_SIZE = 1024;
    static constexpr float CONTOUR_QUALITY = 1.5f;

    // World points on the plane through `point` with normal `inNormal`, in contour order; none
    // when no contour was found, or when there is no main camera, no off-screen rendering or no
    // recognition library (each logged).
    static std::optional<std::vector<Platform::Vector3>> GetContour(const Platform::Vector3& inNormal,
                                                                    const Platform::Vector3& point);

    // Screen pixels, origin bottom-left: where the tap that asks for a sketch happened.
    static void SetLastPointerPosition(const Platform::Vector2& screenPoint);
    static Platform::Vector2 LastPointerPosition();

    // Size of the last capture image (0 before the first).
    static int TextureWidth();
    static int TextureHeight();

    // The capture size for a screen: the longer side TEXTURE_MAX_SIDE_SIZE, the other scaled
    // and truncated (1080 × 2340 gives 472 × 1024).
    static std::pair<int, int> CaptureSize(int screenWidth, int screenHeight);
    // RGB rows from the bottom of the picture upward, as the recognition library reads them.
    static std::vector<std::uint8_t> ToBottomUpRgb(const Platform::RgbaImage& image);
    // Casts the camera's ray through each screen point onto the plane. A point whose ray does not
    // meet the plane in front of the camera is left out rather than put at the world origin.
    static std::vector<Platform::Vector3> ProjectOntoPlane(const Platform::Camera& camera,
                                                           const std::vector<Platform::Vector2>& screenPoints,
                                                           const Platform::Plane& plane);

    // Lets go of the capture renderer (its GL context); the next capture makes a new one. Call it
    // on shut-down, on the frame thread: the renderer is otherwise kept to the end of the process.
    static void ReleaseRenderer();
    // Captures through `renderer` (not owned) instead of an off-screen context of their own: a
    // window that already has a current GL context lends its renderer, since a second context
    // cannot be made current beside it. Null goes back to the off-screen one.
    static void UseRenderer(Platform::Renderer* renderer);
};

}  // namespace Kelvo3D::Figures
