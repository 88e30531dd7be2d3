/*
 * Works on a list of toggle references that can go null, which Toggles() filters out for the other
 * methods. Both bulk switch-offs raise _forcingOff while they call Toggle::Set, and MaySwitchOff
 * grants every request as long as that flag is up.
 */
#include "platform/ui/ToggleGroup.h"

#include <algorithm>

#include "platform/ui/Toggle.h"

namespace Kelvo3D::Platform {

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> toggles;
    for (const auto& ref : _toggles)
        if (Toggle* toggle = ref.Get()) toggles.push_back(toggle);
    return toggles;
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on = Toggles();
    std::erase_if(on, [](const Toggle* t) { return !t->IsOn(); });
    return on;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    // Restored afterwards rather than cleared, so a bulk switch-off nested inside another leaves
    // the flag raised for the outer loop.
    const bool previous = _forcingOff;
    _forcingOff = true;
    for (Toggle* toggle : Toggles()) toggle->Set(false, notify);
    _forcingOff = previous;
}

void ToggleGroup::Register(Toggle& toggle) {
    if (std::none_of(_toggles.begin(), _toggles.end(), [&](const Ref<Toggle>& r) { return r.Get() == &toggle; }))
        _toggles.emplace_back(&toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
    // Sweeps out references that have gone null along with the toggle itself.
    std::erase_if(_toggles, [&](const Ref<Toggle>& r) { return !r || r.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& on, bool notify) {
    const bool previous = _forcingOff;
    _forcingOff = true;
    for (Toggle* toggle : Toggles())
        if (toggle != &on) toggle->Set(false, notify);
    _forcingOff = previous;
}

bool ToggleGroup::MaySwitchOff(const Toggle& toggle) const {
    if (_forcingOff || AllowSwitchOff || !IsActiveAndEnabled()) return true;
    const auto on = ActiveToggles();
    // With A alone on, A may not go off; with B on as well, it may.
    return std::any_of(on.begin(), on.end(), [&](const Toggle* t) { return t != &toggle; });
}

}  // namespace Kelvo3D::Platform
