#pragma once
// An on/off switch: a click flips it (while interactable), OnValueChanged reports every change.
// In a ToggleGroup at most one member is on; when the group does not allow switching off, its
// last toggle on cannot be switched off (by a click or by SetIsOn).
// The checkmark graphic is enabled exactly while the toggle is on.

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/Selectable.h"

namespace Kelvo3D::Platform {

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler {
public:
    Ref<Graphic> Checkmark;
    Event<bool> OnValueChanged;

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* Group() const { return _group.Get(); }
    // Null leaves the current group. Joining a group while on switches the group's other toggles off.
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(const PointerEventData& event) override;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ApplyCheckmark();

    bool _isOn = false;
    Ref<ToggleGroup> _group;
};

}  // namespace Kelvo3D::Platform
