#include "platform/physics/ColliderRegistry.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Kelvo3D::Platform {
namespace {

// Hosts live on their own threads (one current host per thread), hence the lock; keys are run
// ids, not host addresses, because a new host may reuse a destroyed one's memory.
struct Registry {
    std::mutex Lock;
    std::unordered_map<std::uint64_t, std::vector<MeshCollider*>> ByHost;
};

Registry& Instance() {
    static Registry registry;
    return registry;
}

}  // namespace

void ColliderRegistry::Add(std::uint64_t hostRun, MeshCollider& collider) {
    Registry& registry = Instance();
    std::lock_guard lock(registry.Lock);
    auto& colliders = registry.ByHost[hostRun];
    if (std::find(colliders.begin(), colliders.end(), &collider) == colliders.end()) colliders.push_back(&collider);
}

void ColliderRegistry::Remove(std::uint64_t hostRun, MeshCollider& collider) {
    Registry& registry = Instance();
    std::lock_guard lock(registry.Lock);
    const auto found = registry.ByHost.find(hostRun);
    if (found == registry.ByHost.end()) return;
    std::erase(found->second, &collider);
    if (found->second.empty()) registry.ByHost.erase(found);
}

void ColliderRegistry::CopyInto(std::uint64_t hostRun, std::vector<MeshCollider*>& colliders) {
    colliders.clear();
    Registry& registry = Instance();
    std::lock_guard lock(registry.Lock);
    const auto found = registry.ByHost.find(hostRun);
    if (found != registry.ByHost.end()) colliders = found->second;
}

}  // namespace Kelvo3D::Platform
