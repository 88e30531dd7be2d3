#pragma once
// Generators of the default solid shapes. Every mesh has normals, uv0, triangles in the host's
// clockwise-front winding (face normal = normalize(cross(b - a, c - a))) and recalculated
// bounds. Which vertices are shared decides what a face edit picks, so it is part of the
// contract:
//
// - Cube: flat-shaded, four vertices per face with the face normal (24 in all), 12 triangles.
// - Sphere: smooth, one grid of (horizontal + 1) × (vertical + 1) vertices from the top pole
//   (+y) to the bottom pole, the seam and the poles repeated for the texture; no triangles of
//   zero area at the poles. So the top row's first vertex and the bottom row's last are used
//   by no triangle; they stay, because face edits, their undo and their messages name vertices
//   by index and documents hold meshes made with this grid.
// - Cylinder: smooth side of 2 × (segments + 1) vertices; each cap a flat fan of its own centre
//   and `segments` rim vertices, co-located with the side's rim but not shared with it.
// - Cone: a pyramid of `sides` flat side triangles (three vertices each) and a flat base fan
//   (centre + `sides` rim vertices).
// - Quad: horizontal, facing up (+y), four vertices.
//
// Cube, sphere, cylinder and quad are centred on the origin; callers that stand them on the
// ground lift them by half their height. The cone alone is generated standing: its base lies
// at y = 0 and its apex at (0, height, 0).
//
// Invalid sizes or counts (non-finite or negative sizes; fewer than 3 segments or sides, or
// fewer than 2 vertical segments) throw std::invalid_argument.

#include <memory>

#include "platform/mesh/Mesh.h"

namespace Kelvo3D::Platform {

class PrimitiveMeshes {
public:
    static std::shared_ptr<Mesh> Cube(float size);
    static std::shared_ptr<Mesh> Sphere(float radius, int horizontalSegments, int verticalSegments);
    static std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments);
    static std::shared_ptr<Mesh> Cone(float radius, float height, int sides);
    static std::shared_ptr<Mesh> Quad(float width, float depth);
};

}  // namespace Kelvo3D::Platform
