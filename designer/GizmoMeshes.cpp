/*
 * Builds the flat shapes by walking around a circle in equal angular steps and adding one or two
 * triangles per step. At turns an angle into a direction, the callers scale it by a radius, and
 * AddTwoSided emits both faces into the builder. Each call uses its own builder, so no state is
 * shared between meshes.
 */
#include "designer/GizmoMeshes.h"

#include <algorithm>
#include <cmath>

#include "platform/mesh/MeshBuilder.h"

namespace Kelvo3D::Designer {

using Platform::Vector3;

namespace {

// About 5° per segment keeps the arcs round on a phone without many triangles.
constexpr float DEGREES_PER_SEGMENT = 5.0f;

// 0 degrees gives a and 90 gives b; the path is a circle only if the two are perpendicular and of
// equal length.
Vector3 At(const Vector3& a, const Vector3& b, float degrees) {
    const float t = glm::radians(degrees);
    return std::cos(t) * a + std::sin(t) * b;
}

// Adds the triangle on both faces, each face with its own vertices and normal.
void AddTwoSided(Platform::MeshBuilder& builder, const Vector3& p, const Vector3& q, const Vector3& r) {
    const Vector3 cross = glm::cross(q - p, r - p);
    // A triangle without area has no normal, and normalizing its zero cross product would give
    // NaN. This happens when inner equals outer, for example.
    if (glm::dot(cross, cross) <= 0.0f) return;
    const Vector3 normal = glm::normalize(cross);
    const int front = builder.AddVertex(p, normal);
    builder.AddVertex(q, normal);
    builder.AddVertex(r, normal);
    builder.AddTriangle(front, front + 1, front + 2);
    // Swapping q and r reverses the winding so that it agrees with the negated normal.
    const int back = builder.AddVertex(p, -normal);
    builder.AddVertex(r, -normal);
    builder.AddVertex(q, -normal);
    builder.AddTriangle(back, back + 1, back + 2);
}

}  // namespace

std::shared_ptr<Platform::Mesh> GizmoMeshes::Sector(const Vector3& a, const Vector3& b, float inner,
                                                    float outer, float startDegrees, float sweepDegrees) {
    Platform::MeshBuilder builder;
    // Rounding up keeps each step at or below the limit: a sweep of 92 degrees gives 19 segments
    // of about 4.8 degrees. The sign only sets the direction of travel.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(sweepDegrees) / DEGREES_PER_SEGMENT)));
    for (int i = 0; i < segments && sweepDegrees != 0.0f; ++i) {
        // Both edges come from the index rather than a running sum, so one segment's end is
        // exactly the next one's start and no cracks open.
        const float t0 = startDegrees + sweepDegrees * static_cast<float>(i) / static_cast<float>(segments);
        const float t1 =
            startDegrees + sweepDegrees * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 outer0 = At(a, b, t0) * outer;
        const Vector3 outer1 = At(a, b, t1) * outer;
        // The inner corners coincide at the origin here, so one triangle per step is enough.
        if (inner <= 0.0f) {
            AddTwoSided(builder, Vector3(0.0f), outer0, outer1);
            continue;
        }
        const Vector3 inner0 = At(a, b, t0) * inner;
        const Vector3 inner1 = At(a, b, t1) * inner;
        AddTwoSided(builder, inner0, outer0, outer1);
        AddTwoSided(builder, inner0, outer1, inner1);
    }
    return builder.Build("GizmoSector");
}

std::shared_ptr<Platform::Mesh> GizmoMeshes::Disc(const Vector3& centre, const Vector3& a, const Vector3& b,
                                                  float radius) {
    Platform::MeshBuilder builder;
    constexpr int SEGMENTS = 16;
    for (int i = 0; i < SEGMENTS; ++i) {
        const float t0 = 360.0f * static_cast<float>(i) / SEGMENTS;
        const float t1 = 360.0f * static_cast<float>(i + 1) / SEGMENTS;
        AddTwoSided(builder, centre, centre + At(a, b, t0) * radius, centre + At(a, b, t1) * radius);
    }
    return builder.Build("GizmoDisc");
}

}  // namespace Kelvo3D::Designer
