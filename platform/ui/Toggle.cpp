/*
 * Holds the on/off value and keeps the checkmark and the group in step with it. Clicks and setters
 * pass through Set, which ignores unchanged values and lets the group refuse switching off.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/ToggleGroup.h"

namespace Kelvo3D::Platform {

void Toggle::SetGroup(ToggleGroup* group) {
    if (_group.Get() == group) return;
    if (ToggleGroup* old = _group.Get()) old->Unregister(*this);
    _group = group;
    if (group) {
        group->Register(*this);
        if (_isOn) group->NotifyToggleOn(*this, true);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on) return;
    ToggleGroup* group = _group.Get();
    if (!on && group && !group->MaySwitchOff(*this)) return;
    _isOn = on;
    ApplyCheckmark();
    // The value and checkmark are already updated here, and the group hears of it before this
    // toggle's listeners.
    if (on && group) group->NotifyToggleOn(*this, notify);
    if (notify) OnValueChanged.Raise(_isOn);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) SetIsOn(!_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ApplyCheckmark();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* group = _group.Get()) group->Unregister(*this);
}

void Toggle::ApplyCheckmark() {
    if (Graphic* mark = Checkmark.Get()) mark->SetEnabled(_isOn);
}

}  // namespace Kelvo3D::Platform
