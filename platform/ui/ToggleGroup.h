#pragma once
// Keeps at most one of its toggles on; with AllowSwitchOff false it also keeps one on once any
// has been switched on. Toggles join through Toggle::SetGroup.

#include <vector>

#include "platform/host/Component.h"
#include "platform/host/Ref.h"

namespace Kelvo3D::Platform {

class Toggle;

class ToggleGroup : public Component {
public:
    bool AllowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;  // the ones on
    std::vector<Toggle*> Toggles() const;
    // Switches every member off, even when switching off is not allowed.
    void SetAllTogglesOff(bool notify = true);

private:
    friend class Toggle;
    void Register(Toggle& toggle);
    void Unregister(Toggle& toggle);
    // Switches the others off after `toggle` went on.
    void NotifyToggleOn(Toggle& toggle, bool notify);
    // Whether `toggle`, currently on, may go off.
    bool MaySwitchOff(const Toggle& toggle) const;

    std::vector<Ref<Toggle>> _toggles;
    bool _forcingOff = false;
};

}  // namespace Kelvo3D::Platform
