#include "figures/FigureActorOutline.h"

#include "figures/FigureColors.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

void FigureActorOutline::OnCreate() {
    _outline = &Object().AddComponent<Platform::Outline>();
    _outline->Width = OUTLINE_WIDTH;
    _outline->SetEnabled(false);
}

void FigureActorOutline::SetActiveOutline(bool active, int playerId, bool grouped) {
    if (!_outline) return;
    if (active) _outline->Color = grouped ? GROUPED_COLOR : FigureColors::GetSelectionColor(playerId);
    _outline->SetEnabled(active);
}

}  // namespace Kelvo3D::Figures
