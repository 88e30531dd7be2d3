#pragma once
// The round close button of the product's cards and drawers: a white cross on a dark disc.
// Placing it is the caller's.

#include <string>

#include "platform/ui/Button.h"

namespace Kelvo3D::Platform {
class SceneObject;
}

namespace Kelvo3D::UI {

// `texturePrefix` names the two textures ("<prefix>-close", "<prefix>-cross").
Platform::Button& AddCloseButton(std::string name, Platform::SceneObject& parent, float size,
                                 const std::string& texturePrefix);

}  // namespace Kelvo3D::UI
