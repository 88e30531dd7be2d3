/*
 * Passes a pointer click on as OnClick, but only while the button is interactable.
 */
#include "platform/ui/Button.h"

namespace Kelvo3D::Platform {

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) OnClick.Raise();
}

}  // namespace Kelvo3D::Platform
