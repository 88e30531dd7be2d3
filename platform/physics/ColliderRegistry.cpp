#include "platform/physics/ColliderRegistry.h"

#include <atomic>
#include <unordered_map>

#include "platform/host/Host.h"

namespace Kelvo3D::Platform {

// A collider that leaves only clears its slot; the list closes the gaps the next time it is read,
// which a raycast does far less often than figures are enabled and disabled.
class ColliderRegistry::Members {
public:
    void Add(MeshCollider& collider) {
        if (_slots.try_emplace(&collider, _list.size()).second) _list.push_back(&collider);
    }

    void Remove(MeshCollider& collider) {
        const auto it = _slots.find(&collider);
        if (it == _slots.end()) return;
        _list[it->second] = nullptr;
        _slots.erase(it);
        ++_gaps;
    }

    const List& Colliders() {
        if (_gaps > 0) {
            std::size_t kept = 0;
            for (MeshCollider* collider : _list) {
                if (!collider) continue;
                _slots[collider] = kept;
                _list[kept++] = collider;
            }
            _list.resize(kept);
            _gaps = 0;
        }
        return _list;
    }

private:
    List _list;
    std::unordered_map<MeshCollider*, std::size_t> _slots;
    std::size_t _gaps = 0;
};

namespace {

// Shared so that colliders can hold it weakly; goes with its host.
struct HostColliders {
    std::shared_ptr<ColliderRegistry::Members> Colliders = std::make_shared<ColliderRegistry::Members>();
};

std::atomic<std::uint64_t> version{0};

void Bump() { version.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

std::optional<std::weak_ptr<ColliderRegistry::Members>> ColliderRegistry::Add(MeshCollider& collider) {
    Host* host = Host::TryCurrent();
    if (!host) return std::nullopt;
    const std::shared_ptr<Members>& colliders = host->State<HostColliders>().Colliders;
    colliders->Add(collider);
    Bump();
    return colliders;
}

void ColliderRegistry::Remove(const std::weak_ptr<Members>& list, MeshCollider& collider) {
    if (const std::shared_ptr<Members> colliders = list.lock()) colliders->Remove(collider);
    Bump();
}

void ColliderRegistry::CopyInto(Host& host, List& colliders) {
    colliders = host.State<HostColliders>().Colliders->Colliders();
}

const ColliderRegistry::List& ColliderRegistry::Colliders(Host& host) {
    return host.State<HostColliders>().Colliders->Colliders();
}

std::uint64_t ColliderRegistry::Version() { return version.load(std::memory_order_relaxed); }

void ColliderRegistry::NoteBake() { Bump(); }

}  // namespace Kelvo3D::Platform
