#include "platform/physics/ColliderRegistry.h"

#include <atomic>

#include "platform/host/Host.h"
#include "platform/physics/MeshCollider.h"

namespace Kelvo3D::Platform {

// A collider that leaves only clears its slot (each collider knows its own); the list closes the
// gaps, keeping the order, the next time it is read, which a raycast does far less often than
// figures are enabled and disabled, or once the gaps are half of it, so that a list never read
// does not grow with every round of disabling and enabling.
class ColliderRegistry::Members {
public:
    void Add(MeshCollider& collider) {
        if (Holds(collider)) return;
        if (_gaps > 0 && _gaps * 2 >= _list.size()) CloseGaps();
        collider._registrySlot = _list.size();
        _list.push_back(&collider);
    }

    void Remove(MeshCollider& collider) {
        if (!Holds(collider)) return;
        _list[collider._registrySlot] = nullptr;
        ++_gaps;
        while (!_list.empty() && !_list.back()) {
            _list.pop_back();
            --_gaps;
        }
    }

    const List& Colliders() {
        CloseGaps();
        return _list;
    }

private:
    bool Holds(const MeshCollider& collider) const {
        return collider._registrySlot < _list.size() && _list[collider._registrySlot] == &collider;
    }

    void CloseGaps() {
        if (_gaps == 0) return;
        std::size_t kept = 0;
        for (MeshCollider* collider : _list) {
            if (!collider) continue;
            collider->_registrySlot = kept;
            _list[kept++] = collider;
        }
        _list.resize(kept);
        _gaps = 0;
    }

    List _list;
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
