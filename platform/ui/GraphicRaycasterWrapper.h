#pragma once
// "What is under the pointer?" for one canvas: the raycast-target widgets below the object that
// carries this component (its canvas), top-most first, at the current pointer position.
#include <optional>
#include <vector>

#include "platform/host/Component.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {
class SceneObject;
}

namespace Kelvo3D::Platform {

class GraphicRaycasterWrapper : public Platform::Component {
public:
    // Where the pointer is: the UI's pointer 0, else the mouse, else the first touch; none when
    // no pointer is known.
    static std::optional<Platform::Vector2> CurrentPointerPosition();

    // Empty when there is no pointer or nothing of this canvas is under it.
    void Raycast(std::vector<Platform::SceneObject*>& results) const;
};

}  // namespace Kelvo3D::Platform
