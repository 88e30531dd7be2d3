#pragma once
// One player of the Team in the Designer's player list: the player's name in the player's
// selection colour. The name comes from the player's device and is shown made safe (PeerText.h).

#include "collab/net/NetRecords.h"
#include "platform/host/Ref.h"
#include "platform/ui/Text.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class CollabNetPlayerItem : public UIBase {
public:
    void Bind(Platform::Text& text) { _text = &text; }
    void Construct(const Collab::NetPlayer& netPlayer);

private:
    Platform::Ref<Platform::Text> _text;
};

}  // namespace Kelvo3D::UI
