#pragma once
// One visible Team in the collaboration panel's join list: a toggle in the panel's toggle group
// with the room's name. The name is shown as a peer gave it, made safe (PeerText.h), but
// RoomName answers the name the lobby reported, so a join asks for the room that exists.

#include <string>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class RoomItem : public UIBase {
public:
    // Raised on every change of the toggle, on and off, while the entry is active.
    Platform::Event<> OnClick;

    void Bind(Platform::Toggle& toggle, Platform::Text& text);
    void Initialize(const std::string& roomName, Platform::ToggleGroup* toggleGroup);
    // Switches the entry off; OnClick only when `sendCallback`.
    void Deselect(bool sendCallback);

    const std::string& RoomName() const { return _roomName; }
    bool IsSelected() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Platform::Ref<Platform::Toggle> _toggle;
    Platform::Ref<Platform::Text> _text;
    std::string _roomName;
    Platform::ScopedSubscription _toggleChanged;
};

}  // namespace Kelvo3D::UI
