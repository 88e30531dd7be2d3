/*
 * Generates a torus lying flat around the y axis, as a grid of rings and tube points. It fills
 * positions, normals and texture coordinates, joins neighbouring rings with quads and finally
 * moves the result so that its bounds are centred on the origin.
 */
#include "figures/Primitives.h"

#include <cmath>
#include <stdexcept>

namespace Kelvo3D::Figures {

using Platform::Vector2;
using Platform::Vector3;

Platform::Mesh& Primitives::Torus(Platform::Mesh& mesh, float radius1, float radius2, int radialSegments, int sides) {
    if (radialSegments < 1 || sides < 1)
        throw std::invalid_argument("Primitives::Torus(): needs at least one segment and one side");
    mesh.Clear();
    const int S = radialSegments;
    const int N = sides;
    constexpr float TWO_PI = 6.2831855f;

    const std::size_t vertexCount = static_cast<std::size_t>(S + 1) * static_cast<std::size_t>(N + 1);
    std::vector<Vector3> vertices(vertexCount);
    std::vector<Vector3> normals(vertexCount);
    std::vector<Vector2> uvs(vertexCount);
    for (int i = 0; i <= S; ++i) {
        // The closing ring reuses angle 0 exactly, so its positions match the first ring without
        // rounding error, while its u is 1 instead of 0.
        const float theta = i == S ? 0.0f : TWO_PI * static_cast<float>(i) / static_cast<float>(S);
        const Vector3 centre(radius1 * std::cos(theta), 0.0f, radius1 * std::sin(theta));
        for (int j = 0; j <= N; ++j) {
            const float phi = j == N ? 0.0f : TWO_PI * static_cast<float>(j) / static_cast<float>(N);
            // At phi 0 the point is on top of the tube, and a quarter turn later it is outermost:
            // radii 0.05 and 0.01 give 0.06.
            const float ring = radius1 + radius2 * std::sin(phi);
            const std::size_t v = static_cast<std::size_t>(i * (N + 1) + j);
            vertices[v] = Vector3(ring * std::cos(theta), radius2 * std::cos(phi), ring * std::sin(theta));
            const Vector3 outward = vertices[v] - centre;
            const float length = glm::length(outward);
            normals[v] = length > 0.0f ? outward / length : Vector3(0.0f, 1.0f, 0.0f);
            uvs[v] = Vector2(static_cast<float>(i) / static_cast<float>(S), static_cast<float>(j) / static_cast<float>(N));
        }
    }

    // With 24 segments and 18 sides there are 25 × 19 = 475 vertices and 2850 indices. The loops
    // write 25 × 18 quads, 2700 indices, and leave 150 at 0. The last row joins the closing ring
    // to the first, which coincide, so its quads have no area.
    const std::size_t indexCount = 6 * vertexCount;
    std::vector<int> triangles(indexCount, 0);
    std::size_t written = 0;
    for (int j = 0; j <= S; ++j)
        for (int k = 0; k < N && written < indexCount - 6; ++k) {
            const int b = k + (N + 1) * j;
            const int c = j < S ? k + (N + 1) * (j + 1) : k;
            const int quad[6] = {b, c, c + 1, b, c + 1, b + 1};
            for (int q : quad) triangles[written++] = q;
        }

    mesh.SetVertices(std::move(vertices));
    mesh.SetNormals(std::move(normals));
    mesh.SetUv0(std::move(uvs));
    mesh.SetTriangles(std::move(triangles));
    mesh.RecalculateBounds();
    // An odd number of sides is not symmetric in height: with three, y runs from radius2 down to
    // -radius2 / 2, so the shift is radius2 / 4. Moving the points leaves the normals valid.
    const Vector3 centre = mesh.GetBounds().Center;
    std::vector<Vector3> moved = mesh.Vertices();
    for (Vector3& v : moved) v -= centre;
    mesh.SetVertices(std::move(moved));
    mesh.RecalculateBounds();
    return mesh;
}

}  // namespace Kelvo3D::Figures
