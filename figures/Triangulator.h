#pragma once
// Fills one simple closed polygon with triangles whose corners are the polygon's own points
// (a constrained Delaunay triangulation, nothing inserted), keeping only the inside. For sketch
// outlines; not a general mesher (no holes, no several outlines, no refinement).

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace Kelvo3D::Figures {

struct Triangulation {
    // Index triples into the input, counter-clockwise in the input's (x, y) axes whatever way the
    // outline runs; a simple polygon of n points gives n − 2 of them.
    std::vector<std::array<int, 3>> Triangles;
    // Why there are no triangles: fewer than three points, a non-finite or repeated point, an
    // outline that crosses or touches itself, or one with no area.
    std::string Error;

    bool Ok() const { return Error.empty(); }
};

class Triangulator {
public:
    // `outline` in order, closed implicitly from the last point back to the first.
    static Triangulation Triangulate(std::span<const Platform::Vector2> outline);
};

}  // namespace Kelvo3D::Figures
