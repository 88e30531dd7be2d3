#include "platform/host/OwnedObjects.h"

#include <stdexcept>
#include <string>

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {

OwnedObjects::OwnedObjects() = default;

OwnedObjects::~OwnedObjects() = default;

void OwnedObjects::Add(std::unique_ptr<SceneObject> object) {
    // A list that is only ever added to and taken from (never read) would otherwise grow
    // without bound; closing the gaps once they are half of it keeps adds amortised constant.
    if (_gaps > 0 && _gaps * 2 >= _slots.size()) CloseGaps();
    object->_ownerSlot = _slots.size();
    _slots.push_back(std::move(object));
}

std::unique_ptr<SceneObject> OwnedObjects::Remove(SceneObject& object) {
    const std::size_t slot = object._ownerSlot;
    if (slot >= _slots.size() || _slots[slot].get() != &object) return nullptr;
    std::unique_ptr<SceneObject> owned = std::move(_slots[slot]);
    _gaps += 1;
    if (slot + 1 == _slots.size()) {
        // Taking from the end leaves no gap to close later.
        while (!_slots.empty() && !_slots.back()) {
            _slots.pop_back();
            _gaps -= 1;
        }
    }
    return owned;
}

const std::vector<std::unique_ptr<SceneObject>>& OwnedObjects::Items() const {
    CloseGaps();
    return _slots;
}

SceneObject& OwnedObjects::At(std::size_t index) const {
    const auto& items = Items();
    if (index >= items.size())
        throw std::out_of_range("OwnedObjects::At(): index " + std::to_string(index) + " is past " +
                                std::to_string(items.size()) + " objects");
    return *items[index];
}

void OwnedObjects::Clear() {
    _slots.clear();
    _gaps = 0;
}

void OwnedObjects::CloseGaps() const {
    if (_gaps == 0) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (!_slots[i]) continue;
        if (kept != i) _slots[kept] = std::move(_slots[i]);
        _slots[kept]->_ownerSlot = kept;
        kept += 1;
    }
    _slots.resize(kept);
    _gaps = 0;
}

}  // namespace Kelvo3D::Platform
