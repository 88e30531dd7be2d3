/*
 * Keeps the commands in a plain list searched by name from the front, with both registration
 * checks made before an entry is stored, so a refused one leaves the table unchanged.
 */
#include "shell/script/ScriptCommandTable.h"

#include <stdexcept>

namespace Kelvo3D::Shell {

std::string ScriptCommandEntry::Usage() const {
    std::string usage = Name;
    for (const auto& p : Required) usage += " " + p.Name;
    for (const auto& p : Optional) usage += " [" + p.Name + "]";
    if (PointList) usage += " X1 Y1 X2 Y2 ...";
    return usage;
}

void ScriptCommandTable::Add(ScriptCommandEntry entry) {
    if (Find(entry.Name)) throw std::logic_error("script command '" + entry.Name + "' is registered twice");
    if (!entry.Handler) throw std::logic_error("script command '" + entry.Name + "' has no handler");
    _entries.push_back(std::move(entry));
}

// The pointer leads into the vector, so a later Add may invalidate it.
const ScriptCommandEntry* ScriptCommandTable::Find(std::string_view name) const {
    for (const auto& entry : _entries)
        if (entry.Name == name) return &entry;
    return nullptr;
}

}  // namespace Kelvo3D::Shell
