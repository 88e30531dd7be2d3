#include "platform/host/Scene.h"

#include <algorithm>

namespace Kelvo3D::Platform {

Scene::~Scene() = default;

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> roots;
    for (const auto& root : _roots)
        if (!root->IsDestroying()) roots.push_back(root.get());
    return roots;
}

void Scene::AddRoot(std::unique_ptr<SceneObject> object) {
    object->_scene = this;
    _roots.push_back(std::move(object));
}

std::unique_ptr<SceneObject> Scene::RemoveRoot(SceneObject& object) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](const auto& r) { return r.get() == &object; });
    if (it == _roots.end()) return nullptr;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    _roots.erase(it);
    return owned;
}

}  // namespace Kelvo3D::Platform
