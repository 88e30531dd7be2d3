#pragma once
// An image widget: a coloured (later textured) rectangle of the UI tree. `RaycastTarget`
// decides whether it receives touches.

#include "platform/host/Component.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class Image : public Component {
public:
    bool RaycastTarget = true;
    Vector4 Color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace Kelvo3D::Platform
