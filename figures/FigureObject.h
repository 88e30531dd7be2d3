#pragma once
// Making the scene object of a figure rebuilt from a record: the object is named by the figure's
// id, `build` adds the components and constructs the actor. A construction that fails (a record
// whose mesh cannot become one) takes the object with it, so a bad record leaves nothing behind.

#include <string>

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

template <typename Build>
auto& BuildFigureObject(const std::string& id, Build build) {
    auto& object = Platform::SceneObject::Create(id);
    try {
        return build(object);
    } catch (...) {
        Platform::SceneObject::DestroyImmediate(object);
        throw;
    }
}

}  // namespace Kelvo3D::Figures
