/*
 * Keeps one row object per player Id and stacks the rows every frame. Adding and removing go
 * through _items, which also decides when the panel is shown or hidden, while the layout walks the
 * container's children, so the map's key order has no effect on it. SetParts must come first,
 * since rows need its template and container.
 */
#include "ui/collaboration/CollabNetPlayersPanel.h"

#include "platform/ui/RectTransform.h"

namespace Kelvo3D::UI {

void CollabNetPlayersPanel::SetParts(ItemTemplate itemTemplate, Platform::SceneObject& container, float rowHeight) {
    _collabNetPlayerItemTemplate = std::move(itemTemplate);
    _container = &container;
    _rowHeight = rowHeight;
}

void CollabNetPlayersPanel::AddCollabPlayerItem(const Collab::NetPlayer& player) {
    Platform::Ref<CollabNetPlayerItem>& slot = _items[player.Id];
    if (!slot) {
        Platform::SceneObject* container = _container.Get();
        if (!container || !_collabNetPlayerItemTemplate) {
            // The lookup above has already inserted an empty slot; left in, it would count as a
            // player and keep the panel shown.
            _items.erase(player.Id);
            return;
        }
        slot = &_collabNetPlayerItemTemplate(*container);
    }
    slot->Construct(player);
    Object().SetActive(true);
}

void CollabNetPlayersPanel::RemoveCollabPlayerItem(const Collab::NetPlayer& player) {
    auto it = _items.find(player.Id);
    if (it == _items.end()) return;
    if (CollabNetPlayerItem* item = it->second.Get()) Platform::SceneObject::Destroy(item->Object());
    _items.erase(it);
    // Outside a Team, and alone in none, there is no list to show.
    if (_items.empty()) Object().SetActive(false);
}

void CollabNetPlayersPanel::OnLateUpdate() {
    Platform::SceneObject* container = _container.Get();
    if (!container) return;
    float top = 0.0f;
    for (std::size_t i = 0; i < container->ChildCount(); ++i) {
        Platform::SceneObject& row = container->Child(i);
        if (row.IsDestroying()) continue;
        // With a row height of 40, three rows land at 0, -40 and -80.
        if (auto* rect = row.GetComponent<Platform::RectTransform>()) rect->AnchoredPosition.y = -top;
        top += _rowHeight;
    }
}

}  // namespace Kelvo3D::UI
