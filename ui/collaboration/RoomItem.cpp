/*
 * Ties a list row's toggle and label together: while the row is enabled, each change of the toggle
 * is passed on as OnClick, and Initialize sets the room name and group.
 */
#include "ui/collaboration/RoomItem.h"

#include "ui/collaboration/PeerText.h"

namespace Kelvo3D::UI {

void RoomItem::Bind(Platform::Toggle& toggle, Platform::Text& text) {
    _toggle = &toggle;
    _text = &text;
    // The layout binds after adding the component, whose enabling already ran.
    if (IsActiveAndEnabled()) OnEnable();
}

void RoomItem::Initialize(const std::string& roomName, Platform::ToggleGroup* toggleGroup) {
    // Kept unfiltered; only the label gets the shortened text.
    _roomName = roomName;
    if (auto* text = _text.Get()) text->Content = SafePeerText(roomName);
    if (auto* toggle = _toggle.Get()) toggle->SetGroup(toggleGroup);
}

void RoomItem::Deselect(bool sendCallback) {
    auto* toggle = _toggle.Get();
    if (!toggle) return;
    // SetIsOn fires OnValueChanged and so OnClick; the other call changes the state silently.
    if (sendCallback)
        toggle->SetIsOn(false);
    else
        toggle->SetIsOnWithoutNotify(false);
}

bool RoomItem::IsSelected() const {
    // A row without a toggle counts as not selected.
    const auto* toggle = _toggle.Get();
    return toggle && toggle->IsOn();
}

void RoomItem::OnEnable() {
    if (auto* toggle = _toggle.Get())
        _toggleChanged = toggle->OnValueChanged.SubscribeScoped([this](bool) { OnClick.Raise(); });
}

void RoomItem::OnDisable() { _toggleChanged.Reset(); }

}  // namespace Kelvo3D::UI
