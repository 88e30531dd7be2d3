#pragma once
// A small RGBA raster for drawing the product's own icons out of vector shapes (dots, rings,
// capsules, rounded boxes, polygons) and handing them to the UI as textures.
//
// Pixel coordinates, origin at the top-left, y down, so an icon is written the way it is drawn
// on paper. Edges are anti-aliased by coverage and every shape is blended source-over in
// straight (non-premultiplied) alpha, which is what Platform::Texture and the UI renderer expect.
//
// Not a general vector renderer: no paths with curves, no gradients, no text.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::UI {

class IconCanvas {
public:
    // Starts fully transparent. Throws std::invalid_argument for a size that is not positive.
    IconCanvas(int width, int height);

    // A white box with round corners filling `width` × `height`, for a card or button drawn at
    // exactly the size it is shown (so its corners stay round); an Image colour tints it.
    static std::shared_ptr<Platform::Texture> CardSprite(int width, int height, float radius,
                                                         std::string name);

    // Sets every pixel to `rgba` (no blending).
    void Clear(Platform::Vector4 rgba);
    void FillCircle(Platform::Vector2 centre, float radius, Platform::Vector4 rgba);
    // A ring of `width` centred on the circle of `radius`.
    void StrokeCircle(Platform::Vector2 centre, float radius, float width, Platform::Vector4 rgba);
    void FillRoundedRect(Platform::Vector2 min, Platform::Vector2 max, float radius, Platform::Vector4 rgba);
    // Even-odd fill of a simple or self-intersecting polygon.
    void FillPolygon(std::span<const Platform::Vector2> points, Platform::Vector4 rgba);
    // A capsule of `width` from `a` to `b` (round caps).
    void StrokeLine(Platform::Vector2 a, Platform::Vector2 b, float width, Platform::Vector4 rgba);
    // Round-joined capsules through `points`; each pixel is covered once, so a translucent
    // polyline does not darken at its joints.
    void StrokePolyline(std::span<const Platform::Vector2> points, float width, Platform::Vector4 rgba,
                        bool closed = false);

    std::shared_ptr<Platform::Texture> ToTexture(std::string name) const;

    // RGBA8, rows top to bottom.
    const std::vector<std::uint8_t>& Pixels() const { return _pixels; }
    int Width() const { return _width; }
    int Height() const { return _height; }

private:
    // Blends `rgba` with its alpha scaled by `coverage` (0..1) over pixel (x, y).
    void Blend(int x, int y, Platform::Vector4 rgba, float coverage);

    int _width;
    int _height;
    std::vector<std::uint8_t> _pixels;
};

}  // namespace Kelvo3D::UI
