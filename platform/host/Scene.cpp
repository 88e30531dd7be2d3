/*
 * Moves root objects in and out of the scene's ownership and lists those not yet marked as
 * destroying.
 */
#include "platform/host/Scene.h"

namespace Kelvo3D::Platform {

Scene::~Scene() = default;

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> roots;
    for (const auto& root : _roots.Items())
        if (!root->IsDestroying()) roots.push_back(root.get());
    return roots;
}

void Scene::AddRoot(std::unique_ptr<SceneObject> object) {
    object->_scene = this;
    _roots.Add(std::move(object));
}

// The object's scene pointer stays as it was.
std::unique_ptr<SceneObject> Scene::RemoveRoot(SceneObject& object) {
    return _roots.Remove(object);
}

}  // namespace Kelvo3D::Platform
