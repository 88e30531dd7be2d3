#pragma once

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class MeshCollider;

struct RaycastHit {
    Vector3 Point{0.0f};
    Vector3 Normal{0.0f};          // world space, of the hit triangle's face
    float Distance = 0.0f;         // world units along the ray
    int TriangleIndex = -1;        // index of the triangle (first index / 3) in the collider's mesh
    Vector3 Barycentric{0.0f};
    MeshCollider* Collider = nullptr;
};

}  // namespace Kelvo3D::Platform
