#pragma once
// Clips the object's subtree to its rect, for drawing and for touches alike (a ScrollRect's
// viewport carries one). Nested masks clip to their intersection.

#include "platform/host/Component.h"

namespace Kelvo3D::Platform {

class RectMask : public Component {};

}  // namespace Kelvo3D::Platform
