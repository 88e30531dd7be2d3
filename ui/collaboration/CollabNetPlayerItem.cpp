/*
 * Fills a bound text with a player's name, made safe, and a colour chosen by Id; unbound, it does
 * nothing.
 */
#include "ui/collaboration/CollabNetPlayerItem.h"

#include "figures/FigureColors.h"
#include "ui/collaboration/PeerText.h"

namespace Kelvo3D::UI {

void CollabNetPlayerItem::Construct(const Collab::NetPlayer& netPlayer) {
    auto* text = _text.Get();
    if (!text) return;
    text->Content = SafePeerText(netPlayer.Name);
    text->Color = Figures::FigureColors::GetSelectionColor(netPlayer.Id);
}

}  // namespace Kelvo3D::UI
