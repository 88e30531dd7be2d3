/*
 * Generates solid shapes by checking the arguments, filling a local MeshBuilder and returning its
 * built mesh. The round shapes take their directions from one angle helper, so side and cap rims
 * land on the same positions. Caps, the sphere and the cylinder side address vertices by index
 * arithmetic, so the order in which vertices are added must not change without those formulas.
 */
#include "platform/mesh/PrimitiveMeshes.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/mesh/MeshBuilder.h"

namespace Kelvo3D::Platform {
namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

void RequireSize(float value, const char* what) {
    // The finiteness test catches NaN, which would pass a plain value < 0.0f check. Zero is
    // accepted and gives a collapsed shape.
    if (!std::isfinite(value) || value < 0.0f)
        throw std::invalid_argument(std::string("PrimitiveMeshes: ") + what + " must be finite and not negative");
}

void RequireCount(int value, int minimum, const char* what) {
    if (value < minimum)
        throw std::invalid_argument(std::string("PrimitiveMeshes: ") + what + " must be at least " +
                                    std::to_string(minimum));
}

// A square face around `center` spanned by ±u and ±v, with cross(u, v) pointing out of it.
void AddFace(MeshBuilder& builder, const Vector3& center, const Vector3& u, const Vector3& v) {
    // Going round from -u-v through +u-v makes the computed normal follow cross(u, v), and the
    // default texture coordinates run along u and then v.
    builder.AddQuad(center - u - v, center + u - v, center + u + v, center - u + v);
}

// Angle j of n around the y axis; the last equals the first exactly, so seams close.
Vector3 Around(int j, int n) {
    // The sine of a float 2π is a tiny non-zero number, so j = n would otherwise miss the start by
    // a hair.
    if (j == n) j = 0;
    const float angle = TWO_PI * static_cast<float>(j) / static_cast<float>(n);
    return {std::cos(angle), 0.0f, std::sin(angle)};
}

// A flat fan at height y facing up or down; rim vertices are its own.
void AddCap(MeshBuilder& builder, float radius, float y, int segments, bool up) {
    const Vector3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
    const int center = builder.AddVertex(Vector3(0.0f, y, 0.0f), normal, Vector2(0.5f));
    for (int j = 0; j < segments; ++j) {
        const Vector3 d = Around(j, segments);
        builder.AddVertex(Vector3(d.x * radius, y, d.z * radius), normal, Vector2(0.5f + 0.5f * d.x, 0.5f + 0.5f * d.z));
    }
    for (int j = 0; j < segments; ++j) {
        const int a = center + 1 + j;
        // The modulo closes the fan on the first rim vertex: with centre 10 and 4 segments, j = 3
        // gives a = 14 and b = 11.
        const int b = center + 1 + (j + 1) % segments;
        // Counter-clockwise angles seen from above: (centre, next, this) faces up.
        if (up)
            builder.AddTriangle(center, b, a);
        else
            builder.AddTriangle(center, a, b);
    }
}

}  // namespace

std::shared_ptr<Mesh> PrimitiveMeshes::Cube(float size) {
    RequireSize(size, "size");
    const float h = size * 0.5f;
    const Vector3 x(h, 0, 0), y(0, h, 0), z(0, 0, h);
    MeshBuilder builder;
    // For size 2 this face has centre (1,0,0), u = (0,0,-1) and v = (0,1,0), and cross(u, v) is
    // +x. The four side faces take v = +y so that their textures stand upright.
    AddFace(builder, x, -z, y);   // +x
    AddFace(builder, -x, z, y);   // -x
    AddFace(builder, y, x, -z);   // +y
    AddFace(builder, -y, x, z);   // -y
    AddFace(builder, z, x, y);    // +z
    AddFace(builder, -z, -x, y);  // -z
    return builder.Build("Cube");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Sphere(float radius, int horizontalSegments, int verticalSegments) {
    RequireSize(radius, "radius");
    RequireCount(horizontalSegments, 3, "horizontal segments");
    RequireCount(verticalSegments, 2, "vertical segments");
    MeshBuilder builder;
    // The seam column is stored twice, with texture u = 0 and u = 1, so the last strip does not
    // run backwards through the whole texture.
    const int columns = horizontalSegments + 1;
    for (int i = 0; i <= verticalSegments; ++i) {
        // Exact poles: cos(pi) in floats is not quite -1.
        const float polar = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(verticalSegments);
        const float ringY = i == 0 ? 1.0f : i == verticalSegments ? -1.0f : std::cos(polar);
        const float ringRadius = i == 0 || i == verticalSegments ? 0.0f : std::sin(polar);
        for (int j = 0; j <= horizontalSegments; ++j) {
            const Vector3 d = Around(j, horizontalSegments);
            // Ring height and radius are the cosine and sine of one angle, so this is already a
            // unit vector, and it stays valid at radius 0.
            const Vector3 normal(d.x * ringRadius, ringY, d.z * ringRadius);
            builder.AddVertex(normal * radius, normal,
                              Vector2(static_cast<float>(j) / static_cast<float>(horizontalSegments),
                                      1.0f - static_cast<float>(i) / static_cast<float>(verticalSegments)));
        }
    }
    for (int i = 0; i < verticalSegments; ++i)
        for (int j = 0; j < horizontalSegments; ++j) {
            // b is the next column and c the row below: with 4 horizontal segments, i = 1 and j =
            // 2 give a = 7, b = 8, c = 12, d = 13.
            const int a = i * columns + j, b = a + 1, c = a + columns, d = c + 1;
            // The pole rows collapse to a point: only one triangle of each quad there has area.
            if (i != 0) builder.AddTriangle(a, b, c);
            if (i != verticalSegments - 1) builder.AddTriangle(b, d, c);
        }
    return builder.Build("Sphere");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Cylinder(float radius, float height, int segments) {
    RequireSize(radius, "radius");
    RequireSize(height, "height");
    RequireCount(segments, 3, "segments");
    const float top = height * 0.5f, bottom = -height * 0.5f;
    MeshBuilder builder;
    // Bottom and top vertices alternate, so column j starts at index 2j: the quad at j = 2 uses 4,
    // 5, 6 and 7. The extra column at j = segments repeats the seam for the texture.
    for (int j = 0; j <= segments; ++j) {
        const Vector3 d = Around(j, segments);
        const float u = static_cast<float>(j) / static_cast<float>(segments);
        builder.AddVertex(Vector3(d.x * radius, bottom, d.z * radius), d, Vector2(u, 0.0f));
        builder.AddVertex(Vector3(d.x * radius, top, d.z * radius), d, Vector2(u, 1.0f));
    }
    for (int j = 0; j < segments; ++j) {
        const int lower = 2 * j, upper = lower + 1, nextLower = lower + 2, nextUpper = lower + 3;
        builder.AddTriangle(lower, upper, nextLower);
        builder.AddTriangle(upper, nextUpper, nextLower);
    }
    // Caps bring their own vertices because the rim needs vertical normals here and horizontal
    // ones on the side.
    AddCap(builder, radius, top, segments, true);
    AddCap(builder, radius, bottom, segments, false);
    return builder.Build("Cylinder");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Cone(float radius, float height, int sides) {
    RequireSize(radius, "radius");
    RequireSize(height, "height");
    RequireCount(sides, 3, "sides");
    const Vector3 apex(0.0f, height, 0.0f);
    MeshBuilder builder;
    for (int j = 0; j < sides; ++j) {
        const Vector3 here = Around(j, sides) * radius;
        const Vector3 next = Around(j + 1, sides) * radius;
        const float u0 = static_cast<float>(j) / static_cast<float>(sides);
        const float u1 = static_cast<float>(j + 1) / static_cast<float>(sides);
        // Apex, next, here winds outwards. The apex takes the middle of its side's texture strip:
        // with 4 sides, j = 1 spans 0.25 to 0.5 and the apex gets 0.375.
        builder.AddFlatTriangle(apex, next, here, {Vector2(0.5f * (u0 + u1), 1.0f), Vector2(u1, 0.0f), Vector2(u0, 0.0f)});
    }
    AddCap(builder, radius, 0.0f, sides, false);
    return builder.Build("Cone");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Quad(float width, float depth) {
    RequireSize(width, "width");
    RequireSize(depth, "depth");
    MeshBuilder builder;
    // cross(+x, -z) is +y, so the quad faces up; with +z it would face down.
    AddFace(builder, Vector3(0.0f), Vector3(width * 0.5f, 0, 0), Vector3(0, 0, -depth * 0.5f));
    return builder.Build("Quad");
}

}  // namespace Kelvo3D::Platform
