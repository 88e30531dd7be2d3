#pragma once
// The little pictures the tutorial and the guide animate: for each step a stage of icon shapes
// (fingers, cubes, buttons) and the clip that acts the step out on it, plus the check mark.
// Drawn here from vector shapes; the clips are plain Animator states.
//
// Not a layout of panels: TutorialPart places the stages on the cards.

#include <memory>
#include <string>

#include "platform/host/SceneObject.h"
#include "platform/render/Texture.h"
#include "platform/ui/Animator.h"
#include "ui/tutorial/TutorialType.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

// Side of the square stage a step scene is drawn on, in canvas units.
inline constexpr float STAGE_SIZE = 300.0f;

// The icons, drawn once per window.
struct TutorialSprites {
    std::shared_ptr<Platform::Texture> Disc, Finger, Cube, Ring, Square, Trash, Check, Group, Pen, Frame;

    static TutorialSprites Draw();
};

// Builds the scene of `type` under `stage` (a STAGE_SIZE square) and answers its clip: named
// after the step's label, looping, its tracks addressed as `pathPrefix` + element name, where
// `pathPrefix` leads from the animator's object to `stage` ("ConstraintBox/Move/", or "").
Platform::AnimationClip BuildStepScene(TutorialType type, Platform::SceneObject& stage, const std::string& pathPrefix,
                                       const TutorialSprites& sprites);

// The check mark under `root` (which fills the card); its one-shot clip, named `state`, is
// addressed from `root` itself.
Platform::AnimationClip BuildValidationScene(Platform::SceneObject& root, const std::string& state,
                                             const TutorialSprites& sprites);

}  // namespace Kelvo3D::UI::DesignerWindowComponent
