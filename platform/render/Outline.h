#pragma once
// A per-object outline: the renderer draws the silhouette of the object's meshes (this object
// and its children) in `Color`, `Width` pixels wide, when the component is enabled and does not
// stand by.

#include "platform/host/Component.h"
#include "platform/host/Standby.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class Outline : public Component {
public:
    Vector4 Color{1.0f, 0.7f, 0.0f, 1.0f};
    float Width = 5.0f;
    StandbyLink Standby;

    bool Shown() const { return Enabled() && !Standby.Applies(); }
};

}  // namespace Kelvo3D::Platform
