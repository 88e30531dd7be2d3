/*
 * Rasterises simple shapes into an RGBA byte buffer on the CPU. Each fill or stroke takes the same
 * path: BoxOf limits the work to the pixels the shape can touch, a distance or a sample count
 * gives each pixel's coverage, and Blend mixes the colour in. Shapes therefore layer in the order
 * they are drawn, and ToTexture hands over the buffer as it stands at that moment.
 */
#include "ui/icons/IconCanvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace Kelvo3D::UI {
namespace {

using Platform::Vector2;
using Platform::Vector4;

// Coverage of a pixel by a shape whose signed distance at the pixel's centre is `distance`
// (negative inside): a one-pixel ramp centred on the edge is close enough for icon-sized shapes.
float CoverageOf(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // Clamping to 0..1 measures from the nearer end beyond the segment, which makes the stroke
    // caps round. Ends that coincide would divide by zero, so they count as a single point.
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + t * ab));
}

std::uint8_t ToByte(float value) {
    // Clamped before scaling so the cast cannot wrap, and rounded to nearest: 0.5 gives 127.5,
    // stored as 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Pixel bounds [x0, x1) × [y0, y1) of a float box, widened by a pixel for the anti-aliased edge
// and clipped to the canvas.
struct PixelBox {
    int X0, Y0, X1, Y1;
};

// A span from 10.3 to 20.2 becomes 9 to 22. Limits are applied before the cast to int, as a float
// too large for int is undefined there. A shape wholly off the canvas gets an empty box.
PixelBox BoxOf(Vector2 min, Vector2 max, int width, int height) {
    const auto clampTo = [](float v, int limit) {
        if (!(v > 0.0f)) return 0;  // also NaN
        return v >= static_cast<float>(limit) ? limit : static_cast<int>(v);
    };
    return {clampTo(std::floor(min.x) - 1.0f, width), clampTo(std::floor(min.y) - 1.0f, height),
            clampTo(std::ceil(max.x) + 1.0f, width), clampTo(std::ceil(max.y) + 1.0f, height)};
}

// Even-odd test of a point against a closed polygon.
bool Inside(Vector2 p, std::span<const Vector2> points) {
    bool inside = false;
    // Starting j at the last point includes the closing edge. A horizontal edge fails the first
    // comparison, so the division never sees equal heights.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Vector2 a = points[i];
        const Vector2 b = points[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

}  // namespace

IconCanvas::IconCanvas(int width, int height) : _width(width), _height(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("IconCanvas: width and height must be positive");
    _pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

std::shared_ptr<Platform::Texture> IconCanvas::CardSprite(int width, int height, float radius,
                                                          std::string name) {
    IconCanvas canvas(width, height);
    canvas.FillRoundedRect({0.0f, 0.0f}, {static_cast<float>(width), static_cast<float>(height)}, radius,
                           Vector4(1.0f));
    return canvas.ToTexture(std::move(name));
}

void IconCanvas::Clear(Vector4 rgba) {
    const std::uint8_t bytes[4] = {ToByte(rgba.x), ToByte(rgba.y), ToByte(rgba.z), ToByte(rgba.w)};
    for (std::size_t i = 0; i < _pixels.size(); i += 4) std::copy(bytes, bytes + 4, _pixels.begin() + i);
}

void IconCanvas::Blend(int x, int y, Vector4 rgba, float coverage) {
    const float sourceAlpha = std::clamp(rgba.w, 0.0f, 1.0f) * coverage;
    // Besides saving work, this keeps the division below valid: outAlpha is at least sourceAlpha,
    // so it is above zero from here on.
    if (sourceAlpha <= 0.0f) return;
    // There is no bounds check; callers must stay within the canvas, as the boxes from BoxOf do.
    std::uint8_t* pixel = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    const float destAlpha = pixel[3] / 255.0f;
    const float outAlpha = sourceAlpha + destAlpha * (1.0f - sourceAlpha);
    // Straight alpha: colours are weighted by their alphas and divided back out.
    for (int c = 0; c < 3; ++c) {
        const float source = std::clamp(rgba[c], 0.0f, 1.0f);
        const float dest = pixel[c] / 255.0f;
        // Half-transparent white over opaque black gives (1 × 0.5 + 0) / 1, stored as 128, and the
        // alpha stays 255.
        pixel[c] = ToByte((source * sourceAlpha + dest * destAlpha * (1.0f - sourceAlpha)) / outAlpha);
    }
    pixel[3] = ToByte(outAlpha);
}

void IconCanvas::FillCircle(Vector2 centre, float radius, Vector4 rgba) {
    const PixelBox box = BoxOf(centre - Vector2(radius), centre + Vector2(radius), _width, _height);
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x) {
            const Vector2 p(x + 0.5f, y + 0.5f);
            Blend(x, y, rgba, CoverageOf(glm::length(p - centre) - radius));
        }
}

void IconCanvas::StrokeCircle(Vector2 centre, float radius, float width, Vector4 rgba) {
    // The box must reach the outer rim: radius 20 and width 4 cover 18 to 22, and a box of radius
    // 20 would cut the ring.
    const float outer = radius + width * 0.5f;
    const PixelBox box = BoxOf(centre - Vector2(outer), centre + Vector2(outer), _width, _height);
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x) {
            const Vector2 p(x + 0.5f, y + 0.5f);
            Blend(x, y, rgba, CoverageOf(std::abs(glm::length(p - centre) - radius) - width * 0.5f));
        }
}

void IconCanvas::FillRoundedRect(Vector2 min, Vector2 max, float radius, Vector4 rgba) {
    const Vector2 lo = glm::min(min, max);
    const Vector2 hi = glm::max(min, max);
    const Vector2 centre = (lo + hi) * 0.5f;
    const Vector2 half = (hi - lo) * 0.5f;
    // No more than half the shorter side, so an oversized radius gives a capsule or circle.
    const float r = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    const PixelBox box = BoxOf(lo, hi, _width, _height);
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x) {
            // Folds the four corners into one: q is the offset from the centre of the nearest
            // corner's arc, and both parts are positive only within a corner.
            const Vector2 q = glm::abs(Vector2(x + 0.5f, y + 0.5f) - centre) - (half - Vector2(r));
            const float distance = glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
            Blend(x, y, rgba, CoverageOf(distance));
        }
}

void IconCanvas::FillPolygon(std::span<const Vector2> points, Vector4 rgba) {
    if (points.size() < 3) return;
    Vector2 lo = points[0];
    Vector2 hi = points[0];
    for (const Vector2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Coverage comes from a 4 by 4 grid of points in each pixel; 8 of the 16 inside gives 0.5.
    constexpr int SAMPLES = 4;
    const PixelBox box = BoxOf(lo, hi, _width, _height);
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx)
                    if (Inside(Vector2(x + (sx + 0.5f) / SAMPLES, y + (sy + 0.5f) / SAMPLES), points)) ++hits;
            Blend(x, y, rgba, static_cast<float>(hits) / (SAMPLES * SAMPLES));
        }
}

void IconCanvas::StrokeLine(Vector2 a, Vector2 b, float width, Vector4 rgba) {
    const Vector2 ends[2] = {a, b};
    StrokePolyline(ends, width, rgba, false);
}

void IconCanvas::StrokePolyline(std::span<const Vector2> points, float width, Vector4 rgba, bool closed) {
    if (points.empty()) return;
    const float half = width * 0.5f;
    Vector2 lo = points[0];
    Vector2 hi = points[0];
    for (const Vector2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // A single point counts as one segment from itself to itself and draws a dot. Three points
    // make two segments when open and three when closed, the last wrapping round to the first.
    const std::size_t segments = points.size() == 1 ? 1 : (closed ? points.size() : points.size() - 1);
    const PixelBox box = BoxOf(lo - Vector2(half), hi + Vector2(half), _width, _height);
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x) {
            const Vector2 p(x + 0.5f, y + 0.5f);
            float distance = INFINITY;
            for (std::size_t i = 0; i < segments; ++i)
                distance = std::min(distance, DistanceToSegment(p, points[i], points[(i + 1) % points.size()]));
            // Blending once with the nearest segment's distance is what keeps overlapping joints
            // from being painted twice.
            Blend(x, y, rgba, CoverageOf(distance - half));
        }
}

std::shared_ptr<Platform::Texture> IconCanvas::ToTexture(std::string name) const {
    return std::make_shared<Platform::Texture>(_width, _height, _pixels, std::move(name));
}

}  // namespace Kelvo3D::UI
