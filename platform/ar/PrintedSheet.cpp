/*
 * Turns the description of a printed sheet into outline points, plane or world positions, and a
 * grey picture. A shape's polygon is built about the origin, then turned and shifted into sheet
 * coordinates; a sheet point goes on to the plane by the same turn-then-shift, using the sheet's
 * own angle and centre. The picture is made in sheet coordinates from those same outlines, so the
 * sheet's place on its plane has no effect on it. Nothing is kept between calls.
 */
#include "platform/ar/PrintedSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/ar/Environment.h"
#include "platform/render/Texture.h"

// Shapes are polygons of their centre line; the picture is drawn by the distance of each pixel's
// centre to that polygon, so every shape kind is printed by the same few lines and the line width
// is exact to a fraction of a pixel. Only the pixels around a shape's bounds are visited.

namespace Kelvo3D::Platform {
namespace {

// The chords of a 96-gon stray from the true circle by about 0.05% of the radius: for a 5 cm
// circle some 0.013 mm, far below a half-millimetre pixel.
constexpr int ROUND_SEGMENTS = 96;
constexpr float STAR_INNER_RATIO = 0.45f;
constexpr float PAPER_SHADE = 0.96f;
constexpr float PRINT_SHADE = 0.06f;

// Positive angles turn x towards y: 90 degrees takes (1, 0) to (0, 1).
Vector2 Rotate(const Vector2& v, float degrees) {
    const float radians = glm::radians(degrees);
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Unit-free outline about the origin before size, rotation and position.
std::vector<Vector2> BaseOutline(PrintedShapeKind kind, float size) {
    std::vector<Vector2> points;
    const float half = size * 0.5f;
    constexpr float PI = std::numbers::pi_v<float>;
    switch (kind) {
        case PrintedShapeKind::Circle:
            for (int i = 0; i < ROUND_SEGMENTS; ++i) {
                const float a = 2.0f * PI * static_cast<float>(i) / ROUND_SEGMENTS;
                points.emplace_back(half * std::cos(a), half * std::sin(a));
            }
            break;
        case PrintedShapeKind::Square:
            points = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
            break;
        case PrintedShapeKind::Triangle: {
            // Equilateral with side `size`, point up, centred on its centroid.
            const float height = size * std::sqrt(3.0f) * 0.5f;
            // The centroid lies a third of the height above the base, so the corner y values sum
            // to zero and rotation turns the triangle about it. Size 0.06 gives a height of 0.052,
            // the base at -0.0173 and the tip at 0.0346.
            points = {{-half, -height / 3.0f}, {half, -height / 3.0f}, {0.0f, 2.0f * height / 3.0f}};
            break;
        }
        case PrintedShapeKind::Star: {
            // Five points, one up; the width across is then the outer radius times 2 sin 72°.
            const float outer = half / std::sin(2.0f * PI / 5.0f);
            // Steps of 36 degrees from straight up: even steps are tips, odd ones the notches
            // between them. Step 2, at 162 degrees, lands on x = -half, which makes the star
            // exactly `size` wide.
            for (int i = 0; i < 10; ++i) {
                const float a = PI * 0.5f + PI * static_cast<float>(i) / 5.0f;
                const float r = i % 2 == 0 ? outer : outer * STAR_INNER_RATIO;
                points.emplace_back(r * std::cos(a), r * std::sin(a));
            }
            break;
        }
        case PrintedShapeKind::Heart: {
            // The classic trigonometric heart; x spans ±16 before scaling.
            std::vector<Vector2> raw;
            float minY = 1e9f, maxY = -1e9f;
            for (int i = 0; i < ROUND_SEGMENTS; ++i) {
                const float t = 2.0f * PI * static_cast<float>(i) / ROUND_SEGMENTS;
                const float s = std::sin(t);
                const float y =
                    13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
                raw.emplace_back(16.0f * s * s * s, y);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            // The raw curve is 32 units wide, so size 0.05 scales by 0.0015625. Subtracting the
            // middle of the sampled y range centres the heart's bounding box, not its centroid, on
            // the origin.
            const float scale = size / 32.0f;
            const float middle = (minY + maxY) * 0.5f;
            for (const Vector2& p : raw) points.emplace_back(p.x * scale, (p.y - middle) * scale);
            break;
        }
    }
    return points;
}

float DistanceToSegment(const Vector2& p, const Vector2& a, const Vector2& b) {
    const Vector2 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    // Clamping keeps the nearest point on the segment: with a = (0, 0), b = (4, 0) and p = (6, 0),
    // t is 1.5, held to 1, and the distance is 2. Coinciding ends, as in a shape of size 0, would
    // divide by zero, so t stays 0 and the distance is to a.
    const float t = length2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + t * ab);
}

}  // namespace

std::string_view ToString(PrintedShapeKind kind) {
    switch (kind) {
        case PrintedShapeKind::Circle:
            return "circle";
        case PrintedShapeKind::Square:
            return "square";
        case PrintedShapeKind::Triangle:
            return "triangle";
        case PrintedShapeKind::Star:
            return "star";
        case PrintedShapeKind::Heart:
            return "heart";
    }
    return "circle";
}

Vector2 PrintedSheet::ToPlane(const Vector2& sheetPoint) const {
    // Turning comes before shifting, so the sheet's centre stays on Center at any angle. With
    // Center (1, 2) and 90 degrees, (0.1, 0) becomes (1, 2.1).
    return Center + Rotate(sheetPoint, RotationDegrees);
}

Vector3 PrintedSheet::ToWorld(const EnvironmentPlane& plane, const Vector2& sheetPoint) const {
    return plane.ToWorld(ToPlane(sheetPoint));
}

std::vector<Vector2> PrintedSheet::Corners() const {
    const Vector2 h = Size * 0.5f;
    return {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
}

std::vector<Vector2> PrintedShapeOutline(const PrintedShape& shape) {
    std::vector<Vector2> points = BaseOutline(shape.Kind, shape.Size);
    for (Vector2& p : points) p = shape.Center + Rotate(p, shape.RotationDegrees);
    return points;
}

std::shared_ptr<Texture> PrintedSheetTexture(const PrintedSheet& sheet) {
    // One density serves both axes, which keeps the proportions. The default 0.297 by 0.21 sheet
    // gets 594 by 420 pixels; a sheet 2 m long drops to 1024 pixels per metre to fit 2048.
    const float longer = std::max(sheet.Size.x, sheet.Size.y);
    const float density =
        std::min(PRINT_PIXELS_PER_METRE, static_cast<float>(MAX_PRINT_TEXTURE_SIDE) / longer);
    const int width =
        std::clamp(static_cast<int>(std::lround(sheet.Size.x * density)), 1, MAX_PRINT_TEXTURE_SIDE);
    const int height =
        std::clamp(static_cast<int>(std::lround(sheet.Size.y * density)), 1, MAX_PRINT_TEXTURE_SIDE);
    // Taken from the rounded counts, so the grid spans the sheet exactly; the two sides of a pixel
    // may therefore differ slightly.
    const float pixelX = sheet.Size.x / static_cast<float>(width);
    const float pixelY = sheet.Size.y / static_cast<float>(height);
    const float pixel = std::max(pixelX, pixelY);

    // How much of each pixel the print covers; shapes may overlap, the darker wins.
    std::vector<float> coverage(static_cast<std::size_t>(width) * height, 0.0f);
    for (const PrintedShape& shape : sheet.Shapes) {
        const std::vector<Vector2> outline = PrintedShapeOutline(shape);
        Vector2 low(1e9f), high(-1e9f);
        for (const Vector2& p : outline) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        // Coverage reaches zero half a pixel beyond the line's edge, so a whole pixel of margin
        // leaves no tinted pixel outside the visited box.
        const float reach = shape.LineWidth * 0.5f + pixel;
        low -= Vector2(reach);
        high += Vector2(reach);
        // Sheet x grows with the column, sheet y shrinks with the row (rows run top down).
        const auto column = [&](float x) { return (x + sheet.Size.x * 0.5f) / pixelX; };
        const auto row = [&](float y) { return (sheet.Size.y * 0.5f - y) / pixelY; };
        const int c0 = std::clamp(static_cast<int>(std::floor(column(low.x))), 0, width - 1);
        const int c1 = std::clamp(static_cast<int>(std::ceil(column(high.x))), 0, width - 1);
        // The upper bound in y gives the first row because rows run downwards. Clamping cuts off
        // what hangs over the sheet's edge and keeps the indices inside the buffer.
        const int r0 = std::clamp(static_cast<int>(std::floor(row(high.y))), 0, height - 1);
        const int r1 = std::clamp(static_cast<int>(std::ceil(row(low.y))), 0, height - 1);
        const float halfLine = shape.LineWidth * 0.5f;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const Vector2 p(-sheet.Size.x * 0.5f + (static_cast<float>(c) + 0.5f) * pixelX,
                                sheet.Size.y * 0.5f - (static_cast<float>(r) + 0.5f) * pixelY);
                float distance = 1e9f;
                for (std::size_t i = 0; i < outline.size(); ++i)
                    distance = std::min(distance,
                                        DistanceToSegment(p, outline[i], outline[(i + 1) % outline.size()]));
                // A ramp one pixel wide, centred on the line's edge. With a half line of 0.0015
                // and a pixel of 0.0005, a distance of 0.00125 gives 1, 0.0015 gives 0.5 and
                // 0.00175 gives 0. A line thinner than a pixel never reaches 1, so it prints grey.
                const float covered = std::clamp((halfLine - distance) / pixel + 0.5f, 0.0f, 1.0f);
                float& cell = coverage[static_cast<std::size_t>(r) * width + c];
                cell = std::max(cell, covered);
            }
    }

    std::vector<std::uint8_t> rgba(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        // Blends from paper to print: coverage 0 gives byte 245, 0.5 gives 130 and 1 gives 15.
        const float shade = PAPER_SHADE + (PRINT_SHADE - PAPER_SHADE) * coverage[i];
        const auto value = static_cast<std::uint8_t>(std::clamp(shade, 0.0f, 1.0f) * 255.0f + 0.5f);
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = value;
        rgba[i * 4 + 3] = 255;
    }
    return std::make_shared<Texture>(width, height, std::move(rgba), "Print/" + sheet.Name);
}

}  // namespace Kelvo3D::Platform
