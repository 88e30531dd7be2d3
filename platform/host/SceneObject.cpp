/*
 * Keeps the ownership tree of scene objects in order. An object sits in its parent's child list or
 * its scene's root list, and moves between them as a unique_ptr that DetachFromOwner gives out and
 * the new list takes in. SetActive and SetParent end by refreshing the enabled state of the
 * subtree, since either can change whether its objects are active in the hierarchy.
 */
#include "platform/host/SceneObject.h"

#include <stdexcept>

#include "platform/host/Host.h"
#include "platform/host/Lifecycle.h"
#include "platform/host/Scene.h"

namespace Kelvo3D::Platform {

SceneObject::SceneObject(std::string name, Scene& scene) : _name(std::move(name)), _scene(&scene) {}

SceneObject::~SceneObject() {
    // Children first, then components, so that a component's destructor may still look at its object.
    _children.Clear();
    _components.clear();
}

SceneObject& SceneObject::Create(std::string name, SceneObject* parent) {
    Host& host = Host::Current();
    // A child joins its parent's scene, even when the host is creating objects in another one.
    Scene& scene = parent ? *parent->_scene : host.CreationScene();
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), scene));
    SceneObject& result = *object;
    if (parent) {
        object->_parent = parent;
        parent->_children.Add(std::move(object));
    } else {
        scene.AddRoot(std::move(object));
    }
    return result;
}

void SceneObject::Destroy(SceneObject& object) { Host::Current().ScheduleDestruction(object); }

void SceneObject::Destroy(Component& component) { Host::Current().ScheduleDestruction(component); }

void SceneObject::DestroyImmediate(SceneObject& object) {
    Lifecycle::BeginDestroy(object);
    // Holding the detached object keeps it alive to the end of this scope, where it is freed with
    // its children and components. The caller's reference dangles after the return.
    auto owned = object.DetachFromOwner();
}

void SceneObject::DontDestroyOnLoad(SceneObject& object) {
    SceneObject* root = &object;
    while (root->_parent) root = root->_parent;
    Scene& kept = Host::Current().DontDestroyOnLoadScene();
    if (root->_scene == &kept) return;
    // Detach before changing the scene pointer: a root is removed through `_scene`, so the old
    // value is still needed here.
    auto owned = root->DetachFromOwner();
    // AddRoot sets the scene of the root alone; the descendants get theirs here.
    root->SetSceneRecursive(&kept);
    kept.AddRoot(std::move(owned));
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer >= LAYER_COUNT)
        throw std::out_of_range("SceneObject::SetLayer(): layer " + std::to_string(layer) + " is not in 0..31");
    _layer = layer;
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    Lifecycle::RefreshEnabledRecursive(*this);
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // Starting at the new parent itself also catches an object made its own parent. The check
    // throws before anything has moved.
    for (const SceneObject* p = parent; p; p = p->_parent)
        if (p == this) throw std::logic_error("SceneObject::SetParent(): '" + _name + "' cannot become its own descendant");

    // World values are computed from the parent chain, so they must be read before the object
    // leaves its old parent.
    const Vector3 position = _transform.Position();
    const Quaternion rotation = _transform.Rotation();
    const Vector3 scale = _transform.LossyScale();

    auto owned = DetachFromOwner();
    if (parent) {
        _parent = parent;
        SetSceneRecursive(parent->_scene);
        parent->_children.Add(std::move(owned));
    } else {
        // Detaching left `_scene` unchanged, so the object becomes a root of the scene it was
        // already in.
        _scene->AddRoot(std::move(owned));
    }

    if (worldPositionStays) {
        _transform.SetPosition(position);
        _transform.SetRotation(rotation);
        const Vector3 parentScale = parent ? parent->_transform.LossyScale() : Vector3(1.0f);
        // Divides out the new parent's scale: a world scale of 6 under a parent scale of 2 gives a
        // local 3. On an axis where the parent's scale is 0, the world value is used as it is.
        _transform.SetLocalScale(Vector3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                                         parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                                         parentScale.z != 0 ? scale.z / parentScale.z : scale.z));
    }
    Lifecycle::RefreshEnabledRecursive(*this);
}

// Takes one name per pass: "a/b" looks for child "a", then for "b" below it. An empty path yields
// this object. The first match at each level is final, so with two children named "a" a "b" under
// the second is not found.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& child : current->_children.Items())
            if (child->_name == name && !child->_destroying) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(current);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->_object = this;
    Component& added = *component;
    _components.push_back(std::move(component));
    // Told last, when the component is in the list and knows its object.
    Host::Current().ComponentAdded(added);
}

std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
    // Every move between parents and scenes comes through here: world poses and the order
    // objects are found in may both change.
    _transform.NoteParentChange();
    if (_parent) {
        std::unique_ptr<SceneObject> owned = _parent->_children.Remove(*this);
        _parent = nullptr;
        return owned;
    }
    return _scene->RemoveRoot(*this);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (const auto& child : _children.Items()) child->SetSceneRecursive(scene);
}

}  // namespace Kelvo3D::Platform
