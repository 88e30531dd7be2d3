/*
 * Gives each host object a numbered slot and tells whether a handle still names the object it was
 * made for. HostObject acquires its slot on construction and releases it on destruction; IsLive
 * checks the handle against the slot's current state. All of them share one table, which has no
 * lock.
 */
#include "platform/host/Ref.h"

#include <vector>

namespace Kelvo3D::Platform {
namespace {

struct Slot {
    std::uint32_t Generation = 0;
    bool Live = false;
};

struct Table {
    std::vector<Slot> Slots{Slot{}};  // slot 0 is never handed out
    std::vector<std::uint32_t> Free;
};

Table& TheTable() {
    static Table table;
    return table;
}

Handle Acquire() {
    auto& table = TheTable();
    std::uint32_t index;
    if (!table.Free.empty()) {
        index = table.Free.back();
        table.Free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(table.Slots.size());
        table.Slots.emplace_back();
    }
    // Taken only after emplace_back, which may move the slots.
    auto& slot = table.Slots[index];
    // The generation grows on reuse, not on release: slot 5 freed at generation 1 returns as 2, so
    // an old {5, 1} no longer matches.
    slot.Generation += 1;
    if (slot.Generation == 0) slot.Generation = 1;
    slot.Live = true;
    return {index, slot.Generation};
}

void Release(Handle handle) {
    auto& table = TheTable();
    if (handle.Index == 0 || handle.Index >= table.Slots.size()) return;
    auto& slot = table.Slots[handle.Index];
    if (!slot.Live || slot.Generation != handle.Generation) return;
    slot.Live = false;
    table.Free.push_back(handle.Index);
}

}  // namespace

bool HandleTable::IsLive(Handle handle) {
    const auto& table = TheTable();
    if (handle.Index == 0 || handle.Index >= table.Slots.size()) return false;
    const auto& slot = table.Slots[handle.Index];
    return slot.Live && slot.Generation == handle.Generation;
}

HostObject::HostObject() : _handle(Acquire()) {}
HostObject::~HostObject() { Release(_handle); }

bool HostObject::IsAlive() const { return HandleTable::IsLive(_handle); }

}  // namespace Kelvo3D::Platform
