#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Transform.h"
#include "platform/physics/ColliderRegistry.h"
#include "platform/physics/MeshCollider.h"

namespace Kelvo3D::Platform {
namespace {

// The box around `local` after `matrix`, from the centre and the absolute linear part: the same
// box as transforming the eight corners, at a fraction of the cost. It is padded by a few float
// steps because it only decides whether to look closer: a flat plane's box has no thickness,
// and rounding must not make it miss a ray that the triangles themselves would catch.
void WorldBox(const Bounds& local, const Matrix4& matrix, Vector3& min, Vector3& max) {
    const Vector3 center(matrix * Vector4(local.Center, 1.0f));
    const glm::mat3 linear(matrix);
    Vector3 extents(0.0f);
    for (int column = 0; column < 3; ++column) extents += glm::abs(linear[column]) * local.Extents[column];
    const Vector3 magnitude = glm::abs(center) + extents;
    const float pad = 1e-6f * std::max(std::max(magnitude.x, magnitude.y), magnitude.z) + 1e-30f;
    min = center - extents - pad;
    max = center + extents + pad;
}

// Entry distance of the ray into [min, max] within `limit`, if it meets it.
bool EntersBox(const Vector3& min, const Vector3& max, const Vector3& origin, const Vector3& direction, float limit,
               float& entry) {
    float tNear = 0.0f, tFar = limit;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) < 1e-12f) {
            if (origin[axis] < min[axis] || origin[axis] > max[axis]) return false;
            continue;
        }
        const float inverse = 1.0f / direction[axis];
        float t0 = (min[axis] - origin[axis]) * inverse;
        float t1 = (max[axis] - origin[axis]) * inverse;
        if (t0 > t1) std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    entry = tNear;
    return true;
}

struct Candidate {
    float Entry;
    MeshCollider* Collider;
    Matrix4 LocalToWorld;
};

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    Host* host = Host::TryCurrent();
    if (!host || !(maxDistance >= 0.0f)) return std::nullopt;
    const float length = glm::length(ray.Direction);
    if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
    const Ray unit(ray.Origin, ray.Direction / length);

    thread_local std::vector<MeshCollider*> colliders;
    thread_local std::vector<Candidate> candidates;
    ColliderRegistry::CopyInto(*host, colliders);
    candidates.clear();
    for (MeshCollider* collider : colliders) {
        const SceneObject& object = collider->Object();
        if ((layerMask & (1 << object.Layer())) == 0 || object.IsDestroying() || !collider->IsActiveAndEnabled())
            continue;
        const Bounds* local = collider->BakedBounds();
        if (!local) continue;
        const Matrix4 localToWorld = collider->GetTransform().LocalToWorldMatrix();
        Vector3 min, max;
        WorldBox(*local, localToWorld, min, max);
        float entry = 0.0f;
        if (EntersBox(min, max, unit.Origin, unit.Direction, maxDistance, entry))
            candidates.push_back({entry, collider, localToWorld});
    }
    // Nearest boxes first: once a hit is nearer than the next box, nothing behind it can win.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.Entry < b.Entry; });

    std::optional<RaycastHit> best;
    for (const Candidate& candidate : candidates) {
        const float limit = best ? best->Distance : maxDistance;
        if (candidate.Entry > limit) break;
        if (auto hit = candidate.Collider->RaycastWithMatrix(unit, limit, candidate.LocalToWorld))
            if (!best || hit->Distance < best->Distance) best = hit;
    }
    return best;
}

}  // namespace Kelvo3D::Platform
