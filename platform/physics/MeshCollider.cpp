/*
 * Answers world-space ray queries against one object's mesh. Setting a mesh stores a copy of its
 * triangles, which the first query turns into a tree. A ray is checked, normalised, taken into
 * mesh space by the inverse matrix and run through that tree, and its hit is expressed in world
 * space again. Physics::Raycast joins at the last step with an inverse it has kept.
 */
#include "platform/physics/MeshCollider.h"

#include <cmath>

#include "platform/host/SceneObject.h"
#include "platform/host/Transform.h"
#include "platform/physics/Bvh.h"

namespace Kelvo3D::Platform {

MeshCollider::MeshCollider() = default;

MeshCollider::~MeshCollider() {
    // Destruction normally runs OnDisable first; this covers a collider torn down without it.
    if (_registeredIn) ColliderRegistry::Remove(*_registeredIn, *this);
}

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    // Tree() builds only when there is no tree, so one left here would go on answering for the
    // previous mesh.
    _bvh.reset();
    if (_mesh) {
        _bakedVertices = _mesh->Vertices();
        _bakedIndices = _mesh->AllTriangles();
    } else {
        _bakedVertices.clear();
        _bakedIndices.clear();
    }
    // Physics::Raycast keeps boxes taken from the old tree and leaves out colliders with nothing
    // to hit; the raised version makes it gather them again.
    ColliderRegistry::NoteBake();
}

void MeshCollider::OnEnable() {
    if (_registeredIn) return;
    _registeredIn = ColliderRegistry::Add(*this);
}

void MeshCollider::OnDisable() {
    if (!_registeredIn) return;
    ColliderRegistry::Remove(*_registeredIn, *this);
    _registeredIn.reset();
}

const Bvh& MeshCollider::Tree() const {
    if (!_bvh) {
        _bvh = std::make_unique<Bvh>(_bakedVertices, _bakedIndices);
        std::vector<Vector3>().swap(_bakedVertices);
        std::vector<int>().swap(_bakedIndices);
    }
    return *_bvh;
}

// The pointer leads into the tree, so it must not be kept past the next SetSharedMesh.
const Bounds* MeshCollider::BakedBounds() const { return Tree().Empty() ? nullptr : &Tree().GetBounds(); }

Bounds MeshCollider::WorldBounds() const {
    const Transform& transform = GetTransform();
    if (Tree().Empty()) return Bounds(transform.Position(), Vector3(0.0f));
    return Tree().GetBounds().Transformed(transform.LocalToWorldMatrix());
}

std::optional<RaycastHit> MeshCollider::Raycast(const Ray& worldRay, float maxDistance) const {
    if (Tree().Empty()) return std::nullopt;
    return RaycastWithMatrix(worldRay, maxDistance, GetTransform().LocalToWorldMatrix());
}

std::optional<RaycastHit> MeshCollider::RaycastWithMatrix(const Ray& worldRay, float maxDistance,
                                                          const Matrix4& localToWorld) const {
    // The negated comparison refuses a NaN distance too.
    if (Tree().Empty() || !(maxDistance >= 0.0f)) return std::nullopt;
    const float length = glm::length(worldRay.Direction);
    if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
    const Vector3 direction = worldRay.Direction / length;

    // An object scaled to nothing along an axis has no surface to hit.
    const glm::mat3 linear(localToWorld);
    const float determinant = glm::determinant(linear);
    // A uniform scale of 1e-11 gives about 1e-33 and is refused. Refresh in Physics uses the same
    // threshold, so both paths agree on what can be hit.
    if (!(std::abs(determinant) > 1e-30f) || !std::isfinite(determinant)) return std::nullopt;
    return RaycastWithInverse(worldRay.Origin, direction, maxDistance, glm::inverse(localToWorld));
}

std::optional<RaycastHit> MeshCollider::RaycastWithInverse(const Vector3& origin, const Vector3& direction,
                                                           float maxDistance, const Matrix4& worldToLocal) const {
    const glm::mat3 inverseLinear(worldToLocal);

    // The local direction keeps the length the map gives it, so the hit parameter is the world
    // distance; the front-face test reads the same in both spaces because
    // dot(M^-T n, M d) = dot(n, d).
    const Vector3 localOrigin(worldToLocal * Vector4(origin, 1.0f));
    // Under a scale of 2, (0, 0, 1) becomes (0, 0, 0.5): a surface 6 world units off lies 3 local
    // units away, and 3 / 0.5 gives 6 again.
    const Vector3 localDirection = inverseLinear * direction;
    const auto hit = Tree().Raycast(localOrigin, localDirection, maxDistance);
    if (!hit) return std::nullopt;

    RaycastHit result;
    result.Distance = hit->Distance;
    result.Point = origin + direction * hit->Distance;
    // The inverse transpose keeps the normal perpendicular to the face under uneven scale, but not
    // its length.
    result.Normal = glm::normalize(glm::transpose(inverseLinear) * hit->Normal);
    result.TriangleIndex = hit->Triangle;
    result.Barycentric = hit->Barycentric;
    result.Collider = const_cast<MeshCollider*>(this);
    return result;
}

}  // namespace Kelvo3D::Platform
