/*
 * Answers the geometric questions behind picking and bounding: where a ray meets a plane or a box,
 * and which box encloses points or other boxes. Bounds stores a centre and half-sizes, so
 * operations that work on corners go through Min, Max and FromMinMax.
 */
#include "platform/math/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kelvo3D::Platform {

Ray::Ray(const Vector3& origin, const Vector3& direction) : Origin(origin) {
    const float length = glm::length(direction);
    // A zero direction stays zero instead of becoming NaN, and Plane::Raycast then reports no hit.
    Direction = length > 0.0f ? direction / length : Vector3(0.0f);
}

Plane Plane::FromNormalAndPoint(const Vector3& normal, const Vector3& point) {
    const float length = glm::length(normal);
    // Written as a negation so that a NaN length is refused too.
    if (!(length > 0.0f) || !std::isfinite(length)) return Plane{};
    const Vector3 n = normal / length;
    return Plane(n, -glm::dot(n, point));
}

std::optional<float> Plane::Raycast(const Ray& ray) const {
    const float denominator = glm::dot(ray.Direction, Normal);
    if (std::abs(denominator) < std::numeric_limits<float>::epsilon()) return std::nullopt;
    const float enter = -(glm::dot(ray.Origin, Normal) + Distance) / denominator;
    // Strict, so an origin on the plane itself is no hit. For the plane y = 2 (Distance -2) and a
    // ray from y = 5 straight down, enter is -(5 - 2) / -1 = 3.
    if (!(enter > 0.0f) || !std::isfinite(enter)) return std::nullopt;
    return enter;
}

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) {
    Bounds b;
    b.Center = (min + max) * 0.5f;
    b.Extents = (max - min) * 0.5f;
    return b;
}

// A default Bounds is a point at the origin, not an empty box, so growing one from it takes in the
// origin; start from the first point instead.
void Bounds::Encapsulate(const Vector3& point) { *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

bool Bounds::Contains(const Vector3& point) const {
    const Vector3 lo = Min(), hi = Max();
    return point.x >= lo.x && point.y >= lo.y && point.z >= lo.z && point.x <= hi.x && point.y <= hi.y &&
           point.z <= hi.z;
}

std::optional<float> Bounds::IntersectRay(const Ray& ray) const {
    const Vector3 lo = Min(), hi = Max();
    // Starting at 0 rules out boxes behind the ray and gives 0 for an origin inside. From z = -5
    // along +z, a box from -1 to 1 gives 4 and 6, so the result is 4.
    float tMin = 0.0f;
    float tMax = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float origin = ray.Origin[axis];
        const float direction = ray.Direction[axis];
        // Avoids dividing by almost zero: a ray parallel to these two faces either lies between
        // them throughout or misses.
        if (std::abs(direction) < 1e-12f) {
            if (origin < lo[axis] || origin > hi[axis]) return std::nullopt;
            continue;
        }
        float t0 = (lo[axis] - origin) / direction;
        float t1 = (hi[axis] - origin) / direction;
        if (t0 > t1) std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return std::nullopt;
    }
    return tMin;
}

Bounds Bounds::Transformed(const Matrix4& matrix) const {
    const Vector3 lo = Min(), hi = Max();
    Vector3 newMin(std::numeric_limits<float>::infinity());
    Vector3 newMax(-std::numeric_limits<float>::infinity());
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of `corner` choose the side per axis: 5 takes hi.x, lo.y and hi.z.
        const Vector3 p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        // Drops w without dividing by it, so the matrix must be affine, not a projection.
        const Vector3 q(matrix * Vector4(p, 1.0f));
        newMin = glm::min(newMin, q);
        newMax = glm::max(newMax, q);
    }
    return FromMinMax(newMin, newMax);
}

}  // namespace Kelvo3D::Platform
