#pragma once
// The torus generator. Its vertex, index and triangle layout is part of what peers and saved
// scenes hold, so it is fixed down to the unwritten tail of the index array.

#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Figures {

class Primitives {
public:
    // Clears `mesh` and fills it with a torus of ring radius `radius1` and tube radius `radius2`:
    // (radialSegments + 1) × (sides + 1) vertices, 6 × that many indices of which the quads of
    // every ring are written (the rest stay 0), centred on the origin.
    static Platform::Mesh& Torus(Platform::Mesh& mesh, float radius1, float radius2, int radialSegments, int sides);
};

}  // namespace Kelvo3D::Figures
