#include "platform/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Transform.h"
#include "platform/physics/ColliderRegistry.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SlabRay.h"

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


bool EntersBox(const Vector3& min, const Vector3& max, const SlabRay& ray, float limit, float& entry) {
    return ray.Enters(min, max, limit, entry);
}

// One collider as the last rebuild found it.
struct Entry {
    Vector3 Min, Max;  // world box
    MeshCollider* Collider;
    Matrix4 WorldToLocal;
    std::uint64_t Pose = 0;  // the PoseVersion the matrix was taken at
    bool Solid = false;      // false: scaled to nothing, never hit
};

// Takes the collider's matrix and world box as they are now.
void Refresh(Entry& entry, const Bounds& local) {
    const Matrix4 localToWorld = entry.Collider->GetTransform().LocalToWorldMatrix();
    // An object scaled to nothing along an axis has no surface to hit.
    const float determinant = glm::determinant(glm::mat3(localToWorld));
    entry.Solid = std::abs(determinant) > 1e-30f && std::isfinite(determinant);
    if (entry.Solid) {
        entry.WorldToLocal = glm::inverse(localToWorld);
        WorldBox(local, localToWorld, entry.Min, entry.Max);
    } else {
        entry.Min = entry.Max = Vector3(0.0f);
    }
}

// The latest change up the transform's parent chain.
std::uint64_t ChainChangedAt(const Transform& transform) {
    std::uint64_t latest = transform.ChangedAt();
    for (const Transform* t = transform.Parent(); t; t = t->Parent()) latest = std::max(latest, t->ChangedAt());
    return latest;
}

struct Node {
    Vector3 Min;
    std::int32_t LeftOrFirst;  // first child (the second follows it), or first entry of a leaf
    Vector3 Max;
    std::int32_t Count;  // entries in a leaf; 0 for an inner node
};

constexpr std::int32_t LEAF_SIZE = 2;
constexpr int STACK_SIZE = 64;

// The colliders' world boxes and inverse matrices in a small hierarchy, per host. Taking a
// collider's world matrix walks its parents and composes their matrices; a raycast per tap and
// per drag step, against hundreds of figures, did that for every collider every time. Rebuilt
// on the first raycast after a collider enters, leaves or bakes again; after a transform changes,
// the colliders under it are taken again and the hierarchy refitted. Layers, activity and
// destruction are still checked on every raycast.
struct ColliderWorld {
    std::uint64_t PoseVersion = ~std::uint64_t{0};
    std::uint64_t RegistryVersion = ~std::uint64_t{0};
    std::vector<Entry> Entries;
    std::vector<Node> Nodes;

    // After the entries are in: their hierarchy.
    void Build();
    // After some entries' boxes changed: the same hierarchy around the new boxes.
    void Refit();
    void Split(std::int32_t node, std::int32_t first, std::int32_t count, int depth);
    void Bound(Node& node, std::int32_t first, std::int32_t count) const;
};

void ColliderWorld::Refit() {
    // Children always come after their parent, so one pass from the end sees them first.
    for (std::size_t n = Nodes.size(); n-- > 0;) {
        Node& node = Nodes[n];
        if (node.Count > 0) {
            Bound(node, node.LeftOrFirst, node.Count);
            continue;
        }
        const Node& left = Nodes[static_cast<std::size_t>(node.LeftOrFirst)];
        const Node& right = Nodes[static_cast<std::size_t>(node.LeftOrFirst + 1)];
        node.Min = glm::min(left.Min, right.Min);
        node.Max = glm::max(left.Max, right.Max);
    }
}

void ColliderWorld::Build() {
    Nodes.clear();
    if (Entries.empty()) return;
    Nodes.reserve(2 * Entries.size());
    Nodes.push_back({});
    Split(0, 0, static_cast<std::int32_t>(Entries.size()), 0);
}

void ColliderWorld::Bound(Node& node, std::int32_t first, std::int32_t count) const {
    node.Min = Entries[static_cast<std::size_t>(first)].Min;
    node.Max = Entries[static_cast<std::size_t>(first)].Max;
    for (std::int32_t i = first + 1; i < first + count; ++i) {
        node.Min = glm::min(node.Min, Entries[static_cast<std::size_t>(i)].Min);
        node.Max = glm::max(node.Max, Entries[static_cast<std::size_t>(i)].Max);
    }
}

// Halves by count along the widest spread of box centres: a few hundred boxes, rebuilt often.
void ColliderWorld::Split(std::int32_t node, std::int32_t first, std::int32_t count, int depth) {
    Bound(Nodes[static_cast<std::size_t>(node)], first, count);
    if (count <= LEAF_SIZE || depth >= STACK_SIZE / 2 - 1) {
        Nodes[static_cast<std::size_t>(node)].LeftOrFirst = first;
        Nodes[static_cast<std::size_t>(node)].Count = count;
        return;
    }
    Vector3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (std::int32_t i = first; i < first + count; ++i) {
        const Entry& e = Entries[static_cast<std::size_t>(i)];
        low = glm::min(low, e.Min + e.Max), high = glm::max(high, e.Min + e.Max);
    }
    const Vector3 spread = high - low;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
    auto* begin = Entries.data() + first;
    std::nth_element(begin, begin + count / 2, begin + count, [axis](const Entry& a, const Entry& b) {
        return a.Min[axis] + a.Max[axis] < b.Min[axis] + b.Max[axis];
    });
    const auto left = static_cast<std::int32_t>(Nodes.size());
    Nodes.push_back({});
    Nodes.push_back({});
    Nodes[static_cast<std::size_t>(node)].LeftOrFirst = left;
    Nodes[static_cast<std::size_t>(node)].Count = 0;
    Split(left, first, count / 2, depth + 1);
    Split(left + 1, first + count / 2, count - count / 2, depth + 1);
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    Host* host = Host::TryCurrent();
    if (!host || !(maxDistance >= 0.0f)) return std::nullopt;
    const float length = glm::length(ray.Direction);
    if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
    const Ray unit(ray.Origin, ray.Direction / length);
    // As a collider's own Raycast takes it, so that both give the same hit to the bit.
    const float unitLength = glm::length(unit.Direction);
    if (!(unitLength > 0.0f) || !std::isfinite(unitLength)) return std::nullopt;
    const Vector3 direction = unit.Direction / unitLength;

    ColliderWorld& world = host->State<ColliderWorld>();
    if (world.RegistryVersion != ColliderRegistry::Version()) {
        // Colliders came, went or baked again: everything anew.
        world.PoseVersion = Transform::PoseVersion();
        world.RegistryVersion = ColliderRegistry::Version();
        world.Entries.clear();
        for (MeshCollider* collider : ColliderRegistry::Colliders(*host)) {
            const Bounds* local = collider->BakedBounds();
            if (!local) continue;
            Entry entry{{}, {}, collider, Matrix4(1.0f), world.PoseVersion};
            Refresh(entry, *local);
            world.Entries.push_back(entry);
        }
        world.Build();
    } else if (world.PoseVersion != Transform::PoseVersion()) {
        // Something moved: only the colliders below a changed transform take their matrices again
        // (a drag moves one pivot), and the hierarchy is refitted around the new boxes.
        const std::uint64_t now = Transform::PoseVersion();
        bool moved = false;
        for (Entry& entry : world.Entries) {
            if (ChainChangedAt(entry.Collider->GetTransform()) <= entry.Pose) continue;
            Refresh(entry, *entry.Collider->BakedBounds());
            entry.Pose = now;
            moved = true;
        }
        world.PoseVersion = now;
        if (moved) world.Refit();
    }
    if (world.Nodes.empty()) return std::nullopt;

    const SlabRay boxRay(unit.Origin, unit.Direction, 1e-12f);
    std::optional<RaycastHit> best;
    auto limit = [&] { return best ? best->Distance : maxDistance; };
    std::array<std::int32_t, STACK_SIZE> stack{};
    int top = 0;
    float entry = 0.0f;
    if (!EntersBox(world.Nodes[0].Min, world.Nodes[0].Max, boxRay, maxDistance, entry)) return std::nullopt;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = world.Nodes[static_cast<std::size_t>(stack[--top])];
        if (node.Count > 0) {
            for (std::int32_t i = node.LeftOrFirst; i < node.LeftOrFirst + node.Count; ++i) {
                const Entry& candidate = world.Entries[static_cast<std::size_t>(i)];
                if (!EntersBox(candidate.Min, candidate.Max, boxRay, limit(), entry)) continue;
                if (!candidate.Solid) continue;
                const MeshCollider& collider = *candidate.Collider;
                const SceneObject& object = collider.Object();
                if ((layerMask & (1 << object.Layer())) == 0 || object.IsDestroying() || !collider.IsActiveAndEnabled() ||
                    collider.Standby.Applies())
                    continue;
                if (auto hit = collider.RaycastWithInverse(unit.Origin, direction, limit(), candidate.WorldToLocal))
                    if (!best || hit->Distance < best->Distance) best = hit;
            }
            continue;
        }
        const std::int32_t leftIndex = node.LeftOrFirst;
        const Node& left = world.Nodes[static_cast<std::size_t>(leftIndex)];
        const Node& right = world.Nodes[static_cast<std::size_t>(leftIndex + 1)];
        float leftEntry = 0.0f, rightEntry = 0.0f;
        const bool hitsLeft = EntersBox(left.Min, left.Max, boxRay, limit(), leftEntry);
        const bool hitsRight = EntersBox(right.Min, right.Max, boxRay, limit(), rightEntry);
        PushNearerOnTop(stack.data(), top, leftIndex, hitsLeft, leftEntry, hitsRight, rightEntry);
    }
    return best;
}

}  // namespace Kelvo3D::Platform
