#pragma once
// A bounding-volume hierarchy over one mesh's triangles, for ray queries in the mesh's own
// space. It is static after it is built: a collider builds a new one whenever it is given a
// mesh again. Not meant for geometry that moves or deforms between queries, and it knows
// nothing of transforms, layers or scenes (MeshCollider and Physics do).
//
// Rays hit front faces only. With the host's clockwise-front winding, the front of triangle
// (a, b, c) is the side its face normal normalize(cross(b - a, c - a)) points to; a ray meets
// the front when its direction points against that normal. A ray that starts inside a closed
// mesh therefore does not hit it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math/Geometry.h"

namespace Kelvo3D::Platform {

class Bvh {
public:
    struct Hit {
        float Distance = 0.0f;  // in units of the query direction's length
        int Triangle = -1;      // position of the triangle in the index list, first index / 3
        Vector3 Barycentric{0.0f};  // weights of the triangle's first, second and third vertex
        Vector3 Normal{0.0f};       // unit face normal, in the mesh's space
    };

    Bvh() = default;
    // `indices` holds three vertex indices per triangle. Triangles that name a missing vertex,
    // have a non-finite corner or no area can never be hit and are left out; the others keep
    // their numbering. A trailing partial triangle is ignored.
    Bvh(const std::vector<Vector3>& vertices, const std::vector<int>& indices);

    bool Empty() const { return _triangles.empty(); }
    std::size_t TriangleCount() const { return _triangles.size(); }
    std::size_t NodeCount() const { return _nodes.size(); }
    // The box around every kept triangle; all zero when empty.
    const Bounds& GetBounds() const { return _bounds; }

    // The nearest front-face hit at origin + t × direction with 0 ≤ t ≤ maxDistance. The
    // direction need not be a unit vector (a collider passes a world ray taken into the mesh's
    // space, so that t stays a world distance).
    std::optional<Hit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance) const;

    // Every front-face test without the hierarchy: the reference the hierarchy must agree with.
    std::optional<Hit> RaycastBruteForce(const Vector3& origin, const Vector3& direction, float maxDistance) const;

private:
    struct Triangle {
        Vector3 A;
        Vector3 EdgeB;  // b - a
        Vector3 EdgeC;  // c - a
        int Index;
    };
    struct Node {
        Vector3 Min;
        std::int32_t LeftOrFirst;  // first child (the second follows it), or first triangle of a leaf
        Vector3 Max;
        std::int32_t Count;  // triangles in a leaf; 0 for an inner node
    };

    void Build();
    // Tests one triangle; on a nearer hit updates `best` and `hit`.
    static bool Intersect(const Triangle& triangle, const Vector3& origin, const Vector3& direction, float& best,
                          Hit& hit);

    std::vector<Triangle> _triangles;  // in leaf order once built
    std::vector<Node> _nodes;
    Bounds _bounds;
};

}  // namespace Kelvo3D::Platform
