/*
 * Counts the pointers over and pressing the widget, derives one state from those counts and
 * interactability, and writes the matching colour to the target graphic. Pointer events apply the
 * tint at once; the late update repeats it because interactability can change without an event.
 */
#include "platform/ui/Selectable.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/CanvasGroup.h"

namespace Kelvo3D::Platform {

bool Selectable::IsInteractable() const {
    return Interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(Object());
}

SelectionState Selectable::CurrentState() const {
    // The order sets priority: disabled hides a press, and a press hides hovering.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (IsPressed()) return SelectionState::Pressed;
    if (IsHovered()) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::OnPointerEnter(const PointerEventData&) {
    ++_hovered;
    ApplyTint();
}

void Selectable::OnPointerExit(const PointerEventData&) {
    // OnDisable zeroes the counts, so an exit may arrive with none left; going to -1 would make
    // the next enter read as not hovered.
    if (_hovered > 0) --_hovered;
    ApplyTint();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    ++_pressed;
    ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    if (_pressed > 0) --_pressed;
    ApplyTint();
}

void Selectable::OnSelect() { _selected = true; }
void Selectable::OnDeselect() { _selected = false; }

void Selectable::OnDisable() {
    _hovered = 0;
    _pressed = 0;
    ApplyTint();
}

Graphic* Selectable::ResolvedTarget() const {
    if (Graphic* target = TargetGraphic.Get()) return target;
    return GetComponent<Graphic>();
}

void Selectable::ApplyTint() {
    Graphic* target = ResolvedTarget();
    if (!target) return;
    switch (CurrentState()) {
        case SelectionState::Normal: target->Tint = NormalColor; break;
        case SelectionState::Highlighted: target->Tint = HighlightedColor; break;
        case SelectionState::Pressed: target->Tint = PressedColor; break;
        case SelectionState::Disabled: target->Tint = DisabledColor; break;
    }
}

}  // namespace Kelvo3D::Platform
