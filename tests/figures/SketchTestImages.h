#pragma once
// Polygons for the sketch tests (stars, rectangles, area, inside) and small synthetic screen
// pictures for the recognition tests: white RGB canvases, rows from the bottom up like the
// recognition library reads them, with dark shapes painted in pixel coordinates (origin
// bottom-left).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

namespace Kelvo3D::Figures::Testing {

// Even-odd rule: whether `p` lies inside the closed polygon.
inline bool Inside(const std::vector<Platform::Vector2>& polygon, const Platform::Vector2& p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto& a = polygon[i];
        const auto& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

struct RgbCanvas {
    int Width;
    int Height;
    std::vector<std::uint8_t> Pixels;

    RgbCanvas(int width, int height)
        : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height * 3, 255) {}

    void Set(int x, int y, std::uint8_t value) {
        auto* p = &Pixels[(static_cast<std::size_t>(y) * Width + x) * 3];
        p[0] = p[1] = p[2] = value;
    }

    static float DistanceToOutline(const std::vector<Platform::Vector2>& polygon, const Platform::Vector2& p) {
        float best = 1e30f;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            const auto ab = b - a;
            const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            best = std::min(best, glm::length(p - (a + ab * t)));
        }
        return best;
    }

    // Pixel centres inside the polygon turn dark.
    void Fill(const std::vector<Platform::Vector2>& polygon, std::uint8_t value = 20) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (Inside(polygon, {x + 0.5f, y + 0.5f})) Set(x, y, value);
    }

    // A drawn line of `thickness` pixels along the closed polygon.
    void Stroke(const std::vector<Platform::Vector2>& polygon, float thickness, std::uint8_t value = 20) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (DistanceToOutline(polygon, {x + 0.5f, y + 0.5f}) <= thickness * 0.5f) Set(x, y, value);
    }
};

inline std::vector<Platform::Vector2> RegularPolygon(Platform::Vector2 centre, float radius, int sides,
                                                     float innerRadius = 0.0f) {
    std::vector<Platform::Vector2> points;
    const int count = innerRadius > 0.0f ? sides * 2 : sides;
    for (int i = 0; i < count; ++i) {
        const float angle = 2.0f * glm::pi<float>() * static_cast<float>(i) / static_cast<float>(count);
        const float r = innerRadius > 0.0f && i % 2 == 1 ? innerRadius : radius;
        points.push_back(centre + Platform::Vector2(std::cos(angle), std::sin(angle)) * r);
    }
    return points;
}

inline std::vector<Platform::Vector2> Rectangle(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline double PolygonArea(const std::vector<Platform::Vector2>& polygon) {
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::abs(twice) * 0.5;
}

}  // namespace Kelvo3D::Figures::Testing
