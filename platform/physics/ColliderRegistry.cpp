#include "platform/physics/ColliderRegistry.h"

#include <algorithm>
#include <atomic>

#include "platform/host/Host.h"

namespace Kelvo3D::Platform {
namespace {

// Shared so that colliders can hold it weakly; goes with its host.
struct HostColliders {
    std::shared_ptr<ColliderRegistry::List> Colliders = std::make_shared<ColliderRegistry::List>();
};

std::atomic<std::uint64_t> version{0};

void Bump() { version.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

std::optional<std::weak_ptr<ColliderRegistry::List>> ColliderRegistry::Add(MeshCollider& collider) {
    Host* host = Host::TryCurrent();
    if (!host) return std::nullopt;
    const std::shared_ptr<List>& colliders = host->State<HostColliders>().Colliders;
    if (std::find(colliders->begin(), colliders->end(), &collider) == colliders->end())
        colliders->push_back(&collider);
    Bump();
    return colliders;
}

void ColliderRegistry::Remove(const std::weak_ptr<List>& list, MeshCollider& collider) {
    if (const std::shared_ptr<List> colliders = list.lock()) std::erase(*colliders, &collider);
    Bump();
}

void ColliderRegistry::CopyInto(Host& host, List& colliders) {
    colliders = *host.State<HostColliders>().Colliders;
}

const ColliderRegistry::List& ColliderRegistry::Colliders(Host& host) { return *host.State<HostColliders>().Colliders; }

std::uint64_t ColliderRegistry::Version() { return version.load(std::memory_order_relaxed); }

void ColliderRegistry::NoteBake() { Bump(); }

}  // namespace Kelvo3D::Platform
