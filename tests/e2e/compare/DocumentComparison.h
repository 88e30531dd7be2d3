#pragma once
// Whether the documents several players captured of one Team hold the same figures: the same
// ids, each of the same kind and primitive type, material and group, its transform within a
// tolerance (angles modulo a full turn), its mesh with the same triangles and its vertices, uvs
// and normals within the tolerance. Which player held a figure and the scene's own id and title
// are each player's own and are not compared.

#include <optional>
#include <string>

#include "document/KelvoScene.h"

namespace Kelvo3D::Tests {

struct ComparisonTolerance {
    float Length = 1e-3f;   // metres, and for mesh coordinates and scale
    float Degrees = 0.05f;  // Euler angles
    float Normal = 1e-2f;   // normal components, recomputed by each player
};

// The first difference of `other` from `reference`, in words, or none when they agree.
std::optional<std::string> FirstDifference(const Document::KelvoScene& reference, const Document::KelvoScene& other,
                                           const ComparisonTolerance& tolerance = {});

}  // namespace Kelvo3D::Tests
