/*
 * Shows one step object at a time and writes its name to a label. Init must run first, since it
 * collects the objects that SetAnimationActive later picks by index.
 */
#include "ui/tutorial/TutorialAnimations.h"

#include <stdexcept>

namespace Kelvo3D::UI::DesignerWindowComponent {

void TutorialAnimations::Init() {
    _animationObjects.clear();
    if (Platform::SceneObject* box = _parts.ConstraintBox.Get())
        for (std::size_t i = 0; i < box->ChildCount(); ++i) {
            Platform::SceneObject& child = box->Child(i);
            // Skipped children take no index, so the steps after them stay aligned with their
            // names. A child already being destroyed is left out too.
            if (child.Name() == ANIMATION_BOX_NAME || child.IsDestroying()) continue;
            _animationObjects.emplace_back(&child);
        }
    SetAllAnimatoinsInactive();
}

void TutorialAnimations::SetAllAnimatoinsInactive() {
    for (auto& object : _animationObjects)
        if (object) object->SetActive(false);
}

void TutorialAnimations::SetAnimationActive(int index) {
    SetAllAnimatoinsInactive();
    if (index >= 0 && static_cast<std::size_t>(index) < _animationObjects.size())
        if (auto* object = _animationObjects[static_cast<std::size_t>(index)].Get()) object->SetActive(true);
    // Objects and names are bounded separately: a named step without an object still gets its
    // label, while an index beyond the names leaves the old text and avoids the exception from
    // GetAnimationName.
    if (index >= 0 && index < GetTutorialCount()) SetAnimationName(index);
}

void TutorialAnimations::SetAnimationName(int index) {
    if (auto* label = _parts.AnimationName.Get()) label->Content = GetAnimationName(index);
}

std::string TutorialAnimations::GetAnimationName(int index) const {
    if (index < 0 || index >= GetTutorialCount())
        throw std::out_of_range("TutorialAnimations: no step " + std::to_string(index));
    return _tutorialAnimationNames[static_cast<std::size_t>(index)];
}

void TutorialAnimations::SetAnimationBoxInactive() {
    if (auto* box = _parts.AnimationBox.Get()) box->SetActive(false);
}

}  // namespace Kelvo3D::UI::DesignerWindowComponent
