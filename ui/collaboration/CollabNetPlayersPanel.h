#pragma once
// The players of the Team, one row each, in the Designer window while it runs in a Team. Rows
// are keyed by player number: a second report about a player updates the row in place.

#include <cstdint>
#include <functional>
#include <map>

#include "collab/net/NetRecords.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "ui/collaboration/CollabNetPlayerItem.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class CollabNetPlayersPanel : public PanelBase {
public:
    // Makes one row under the container; the layout supplies it.
    using ItemTemplate = std::function<CollabNetPlayerItem&(Platform::SceneObject& container)>;

    // Rows are stacked downwards from the container's top, `rowHeight` apart.
    void SetParts(ItemTemplate itemTemplate, Platform::SceneObject& container, float rowHeight);

    void AddCollabPlayerItem(const Collab::NetPlayer& player);
    void RemoveCollabPlayerItem(const Collab::NetPlayer& player);

    std::size_t ItemCount() const { return _items.size(); }

protected:
    // Rows stay in the order players arrived, whatever their numbers; a removed row's gap closes
    // once its object is gone.
    void OnLateUpdate() override;

private:

    ItemTemplate _collabNetPlayerItemTemplate;
    Platform::Ref<Platform::SceneObject> _container;
    std::map<std::int32_t, Platform::Ref<CollabNetPlayerItem>> _items;
    float _rowHeight = 0.0f;
};

}  // namespace Kelvo3D::UI
