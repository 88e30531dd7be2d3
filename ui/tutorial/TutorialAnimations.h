#pragma once
// The tutorial card's animation area: one step object per tutorial step under a box (shown one
// at a time) and the label naming the shown step. It only shows and hides; the clips that move
// the step objects belong to the panel's animator (see TutorialPanel).

#include <array>
#include <string>
#include <vector>

#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Text.h"
#include "ui/tutorial/TutorialType.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

class TutorialAnimations : public Platform::Component {
public:
    // A child of the constraint box with this name is furniture, not a step.
    static constexpr const char* ANIMATION_BOX_NAME = "Animation Box";

    // Wired by the layout.
    struct Parts {
        Platform::Ref<Platform::SceneObject> ConstraintBox;  // parent of the step objects, in step order
        Platform::Ref<Platform::Text> AnimationName;
        Platform::Ref<Platform::SceneObject> AnimationBox;
    };
    void SetParts(Parts parts) { _parts = std::move(parts); }

    // Collects the step objects and hides them all.
    void Init();
    void SetAllAnimatoinsInactive();
    // Shows only the step object at `index` and names it in the label; an index without an
    // object hides them all.
    void SetAnimationActive(int index);
    void SetAnimationName(int index);
    // Throws std::out_of_range outside 0 … GetTutorialCount() − 1.
    std::string GetAnimationName(int index) const;
    int GetTutorialCount() const { return static_cast<int>(_tutorialAnimationNames.size()); }
    // Forgets the step objects (they stay as they are).
    void Deactivate() { _animationObjects.clear(); }
    void SetAnimationBoxInactive();

    const std::vector<Platform::Ref<Platform::SceneObject>>& AnimationObjects() const { return _animationObjects; }

private:
    Parts _parts;
    std::array<std::string, TUTORIAL_STEP_COUNT> _tutorialAnimationNames = [] {
        std::array<std::string, TUTORIAL_STEP_COUNT> names;
        for (int i = 0; i < TUTORIAL_STEP_COUNT; ++i) names[static_cast<std::size_t>(i)] = TUTORIAL_LABELS[static_cast<std::size_t>(i)];
        return names;
    }();
    std::vector<Platform::Ref<Platform::SceneObject>> _animationObjects;
};

}  // namespace Kelvo3D::UI::DesignerWindowComponent
