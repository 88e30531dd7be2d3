#pragma once
// Rays, planes and axis-aligned bounds, with the host's conventions: a plane is
// dot(normal, p) + distance = 0, its positive side is where the normal points.

#include <optional>

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

struct Ray {
    Vector3 Origin{0.0f};
    Vector3 Direction{0.0f, 0.0f, 1.0f};  // unit length when made by the constructor

    Ray() = default;
    Ray(const Vector3& origin, const Vector3& direction);
    Vector3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

struct Plane {
    Vector3 Normal{0.0f};
    float Distance = 0.0f;

    Plane() = default;
    Plane(const Vector3& normal, float distance) : Normal(normal), Distance(distance) {}
    // Through `point`; `normal` is normalised, a zero normal gives the all-zero plane.
    static Plane FromNormalAndPoint(const Vector3& normal, const Vector3& point);

    float GetDistanceToPoint(const Vector3& point) const { return glm::dot(Normal, point) + Distance; }
    bool GetSide(const Vector3& point) const { return GetDistanceToPoint(point) > 0.0f; }
    Vector3 ClosestPointOnPlane(const Vector3& point) const { return point - Normal * GetDistanceToPoint(point); }
    // The distance along the ray to the plane when the ray meets it in front of its origin.
    // A ray parallel to the plane, or a plane with a zero normal, never meets it.
    std::optional<float> Raycast(const Ray& ray) const;
};

struct Bounds {
    Vector3 Center{0.0f};
    Vector3 Extents{0.0f};

    Bounds() = default;
    Bounds(const Vector3& center, const Vector3& size) : Center(center), Extents(size * 0.5f) {}
    static Bounds FromMinMax(const Vector3& min, const Vector3& max);

    Vector3 Min() const { return Center - Extents; }
    Vector3 Max() const { return Center + Extents; }
    Vector3 Size() const { return Extents * 2.0f; }
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
    bool Contains(const Vector3& point) const;
    // Entry distance of the ray into the box (0 when it starts inside), if it meets it.
    std::optional<float> IntersectRay(const Ray& ray) const;
    // The bounds of this box after `matrix` (a box around the eight transformed corners).
    Bounds Transformed(const Matrix4& matrix) const;

    bool operator==(const Bounds&) const = default;
};

}  // namespace Kelvo3D::Platform
