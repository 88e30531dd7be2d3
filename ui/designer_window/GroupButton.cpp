#include "ui/designer_window/GroupButton.h"

#include "platform/ui/RectTransform.h"

namespace Kelvo3D::UI {

void GroupButton::OnPointerDown(const Platform::PointerEventData& event) { _pressedBy = event.PointerId; }

void GroupButton::OnPointerUp(const Platform::PointerEventData& event) {
    if (_pressedBy != event.PointerId) return;
    _pressedBy = NO_POINTER;
    // Up reaches the pressed object wherever the finger is: only a release over the button counts.
    const auto* rect = GetComponent<Platform::RectTransform>();
    if (rect && !rect->ContainsScreenPoint(event.Position)) return;
    OnClickUp.Raise();
}

}  // namespace Kelvo3D::UI
