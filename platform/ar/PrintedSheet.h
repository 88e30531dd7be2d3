#pragma once
// A sheet of paper lying on one of the environment's surfaces with a few shapes printed on it in
// black outline: something to tap inside of without drawing first. The environment file lists the
// sheets ("prints"); this header says what a sheet is, where its points are in the world, and
// what its printed picture looks like.
//
// It is a description and a picture, not a scene object: BuildEnvironmentScene lays the sheets in
// the room, and nothing tracks them (the tracker sees the surface under the sheet).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

struct EnvironmentPlane;
class Texture;

enum class PrintedShapeKind { Circle, Square, Triangle, Star, Heart };

std::string_view ToString(PrintedShapeKind kind);

struct PrintedShape {
    PrintedShapeKind Kind = PrintedShapeKind::Circle;
    Vector2 Center{0.0f};  // metres on the sheet from its centre: x to its right, y to its top
    // Metres across the outline's centre line: the circle's diameter, the square's side, the
    // width of the triangle (its side), the star and the heart.
    float Size = 0.05f;
    float LineWidth = 0.003f;      // metres, the printed line's full width
    float RotationDegrees = 0.0f;  // counter-clockwise seen from the front of the sheet
};

struct PrintedSheet {
    std::string Name;
    std::string PlaneId;          // the surface it lies on
    Vector2 Center{0.0f};         // in the plane's local x/z
    Vector2 Size{0.297f, 0.21f};  // metres along the sheet's x and y
    // The sheet's x axis against the plane's local x, counter-clockwise seen from the front.
    float RotationDegrees = 0.0f;
    std::vector<PrintedShape> Shapes;

    // A sheet point (metres from the sheet's centre) in the plane's local x/z, and in the world
    // on the plane's surface itself (no lift).
    Vector2 ToPlane(const Vector2& sheetPoint) const;
    Vector3 ToWorld(const EnvironmentPlane& plane, const Vector2& sheetPoint) const;
    // The four corners in sheet coordinates, counter-clockwise from the bottom-left.
    std::vector<Vector2> Corners() const;
};

// Pixels per metre of the printed picture (a pixel is half a millimetre) unless the sheet is so
// large that its longer side would pass MAX_PRINT_TEXTURE_SIDE.
inline constexpr float PRINT_PIXELS_PER_METRE = 2000.0f;
inline constexpr int MAX_PRINT_TEXTURE_SIDE = 2048;

// The outline's centre line as a closed polygon (the last point does not repeat the first), in
// sheet coordinates: shape position, size and rotation applied.
std::vector<Vector2> PrintedShapeOutline(const PrintedShape& shape);

// The sheet's picture: white paper with every shape's outline in black, antialiased. Rows run from
// the sheet's top (+y) to its bottom, columns from its left (-x); uv (0, 0) is the bottom-left
// corner, as the renderer maps textures.
std::shared_ptr<Texture> PrintedSheetTexture(const PrintedSheet& sheet);

}  // namespace Kelvo3D::Platform
