#pragma once
// The one round button that groups the selected figures or ungroups the selected group. Which
// of the two it does is set with SetActive(active, group); two flags record which click handler
// is attached, so at most one is at any time and neither twice, whatever order the designer's
// controllers call in. The flags outlive hiding and showing.

#include <memory>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "ui/designer_window/GroupButton.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class GroupPanel : public UI::PanelBase {
public:
    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        Platform::Ref<GroupButton> BtnGroup;
        Platform::Ref<Platform::Image> ImgIcon;  // shows one of the two sprites
        std::shared_ptr<Platform::Texture> SprGroup;
        std::shared_ptr<Platform::Texture> SprUngroup;
    };

    Platform::Event<Platform::Vector3> OnGroup;
    Platform::Event<Platform::Vector3> OnUngroup;

    void SetParts(Parts parts) { _parts = std::move(parts); }

    using PanelBase::SetActive;
    // Shows or hides the panel; shown, the button groups (`group`) or ungroups.
    void SetActive(bool active, bool group);
    // Whether the button shows the group sprite.
    bool ShowsGroup() const;

private:
    void HandleGroupClick();
    void HandleUngroupClick();
    Platform::Vector3 ButtonPosition() const;

    Parts _parts;
    Platform::Subscription _groupSubscription{};
    Platform::Subscription _ungroupSubscription{};
    bool _isSubscribeOnGroup = false;
    bool _isSubscribeOnUngroup = false;
};

}  // namespace Kelvo3D::UI
