/*
 * Creates a disabled Platform::Outline, then switches it on in the holder's or the group colour
 * and off again.
 */
#include "figures/FigureActorOutline.h"

#include "figures/FigureColors.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

void FigureActorOutline::OnCreate() {
    _outline = &Object().AddComponent<Platform::Outline>();
    _outline->Width = OUTLINE_WIDTH;
    _outline->SetEnabled(false);
    // A group set before the outline existed was only kept in _standby, so it is applied here;
    // without this the new outline would not follow it.
    if (_standby) _outline->Standby.Follow(_standby);
}

void FigureActorOutline::FollowStandby(std::shared_ptr<const Platform::StandbyGroup> group) {
    _standby = std::move(group);
    if (!_outline) return;
    if (_standby) {
        _outline->Standby.Follow(_standby);
    } else {
        _outline->Standby.Leave();
    }
}

void FigureActorOutline::SetActiveOutline(bool active, int playerId, bool grouped) {
    if (!_outline) return;
    if (active) _outline->Color = grouped ? GROUPED_COLOR : FigureColors::GetSelectionColor(playerId);
    _outline->SetEnabled(active);
}

}  // namespace Kelvo3D::Figures
