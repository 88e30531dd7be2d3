/*
 * Switches one button between grouping and ungrouping. SetActive picks the sprite and attaches the
 * matching click handler to the button's OnClickUp, and a click is then passed on as OnGroup or
 * OnUngroup with the button's screen centre. The subscription tokens and their two flags carry the
 * state from one call to the next.
 */
#include "ui/designer_window/GroupPanel.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::UI {

void GroupPanel::SetActive(bool active, bool group) {
    PanelBase::SetActive(active);
    GroupButton* button = _parts.BtnGroup.Get();
    // Both lambdas do nothing when their flag is off, so a repeated hide or mode change is
    // harmless.
    auto detachGroup = [&] {
        if (!_isSubscribeOnGroup) return;
        if (button) button->OnClickUp.Unsubscribe(_groupSubscription);
        _isSubscribeOnGroup = false;
    };
    auto detachUngroup = [&] {
        if (!_isSubscribeOnUngroup) return;
        if (button) button->OnClickUp.Unsubscribe(_ungroupSubscription);
        _isSubscribeOnUngroup = false;
    };
    if (!active) {
        detachGroup();
        detachUngroup();
        return;
    }
    if (group) {
        if (auto* icon = _parts.ImgIcon.Get()) icon->Sprite = _parts.SprGroup;
        // Asking for the same mode twice finds the flag set and keeps the one subscription, so a
        // click raises OnGroup once.
        if (!_isSubscribeOnGroup && button) {
            _groupSubscription = button->OnClickUp.Subscribe([this] { HandleGroupClick(); });
            _isSubscribeOnGroup = true;
        }
        detachUngroup();
    } else {
        if (auto* icon = _parts.ImgIcon.Get()) icon->Sprite = _parts.SprUngroup;
        if (!_isSubscribeOnUngroup && button) {
            _ungroupSubscription = button->OnClickUp.Subscribe([this] { HandleUngroupClick(); });
            _isSubscribeOnUngroup = true;
        }
        detachGroup();
    }
}

bool GroupPanel::ShowsGroup() const {
    const auto* icon = _parts.ImgIcon.Get();
    // Without the null test, a missing sprite on both sides would compare equal and count as the
    // group look.
    return icon && icon->Sprite && icon->Sprite == _parts.SprGroup;
}

Platform::Vector3 GroupPanel::ButtonPosition() const {
    const GroupButton* button = _parts.BtnGroup.Get();
    const auto* rect = button ? button->GetComponent<Platform::RectTransform>() : nullptr;
    return rect ? Platform::Vector3(rect->ScreenCenter(), 0.0f) : Platform::Vector3(0.0f);
}

void GroupPanel::HandleGroupClick() { OnGroup.Raise(ButtonPosition()); }

void GroupPanel::HandleUngroupClick() { OnUngroup.Raise(ButtonPosition()); }

}  // namespace Kelvo3D::UI
