#pragma once
// A named object in a scene: a transform, a layer, an own active flag and a list of components.
// Scenes own their root objects, objects own their children and their components. Objects are
// created with `SceneObject::Create` into the host's active scene (or the scene being built).

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/Component.h"
#include "platform/host/OwnedObjects.h"
#include "platform/host/Transform.h"

namespace Kelvo3D::Platform {

class Scene;

class SceneObject final : public HostObject {
public:
    static constexpr int LAYER_COUNT = 32;

    // Creates an object in the active scene of the current host (under `parent` when given).
    static SceneObject& Create(std::string name, SceneObject* parent = nullptr);
    // Deferred to the end of the frame; OnDisable and OnDestroy run now.
    static void Destroy(SceneObject& object);
    static void Destroy(Component& component);
    // Destroys at once: for scene unloading and shut-down, never while iterating an object's components.
    static void DestroyImmediate(SceneObject& object);
    // Moves a root object (or the root of the given object) out of its scene so that it survives scene changes.
    static void DontDestroyOnLoad(SceneObject& object);

    ~SceneObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int Layer() const { return _layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    bool IsDestroying() const { return _destroying; }

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    Scene* GetScene() const { return _scene; }

    SceneObject* Parent() const { return _parent; }
    std::size_t ChildCount() const { return _children.Size(); }
    SceneObject& Child(std::size_t index) const { return _children.At(index); }
    // Re-parents; keeps the world pose unless `worldPositionStays` is false. Null makes it a root.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    // Descendant by a "child/grandchild" path of names, or null.
    SceneObject* Find(std::string_view path) const;

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *component;
        Attach(std::move(component));
        return result;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& component : _components)
            if (!component->_destroying)
                if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
        return nullptr;
    }

    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> result;
        for (const auto& component : _components)
            if (!component->_destroying)
                if (auto* typed = dynamic_cast<T*>(component.get())) result.push_back(typed);
        return result;
    }

    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* own = GetComponent<T>()) return own;
        for (const auto& child : _children.Items())
            if (auto* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class Scene;
    friend class Host;
    friend class Lifecycle;
    friend class OwnedObjects;

    SceneObject(std::string name, Scene& scene);
    void Attach(std::unique_ptr<Component> component);
    std::unique_ptr<SceneObject> DetachFromOwner();
    void SetSceneRecursive(Scene* scene);

    std::string _name;
    int _layer = 0;
    bool _activeSelf = true;
    bool _destroying = false;
    Transform _transform{*this};
    Scene* _scene = nullptr;
    SceneObject* _parent = nullptr;
    // Where this object sits in its owner's list (its parent's children or its scene's roots).
    std::size_t _ownerSlot = 0;
    OwnedObjects _children;
    std::vector<std::unique_ptr<Component>> _components;
};

template <typename T>
T* Component::GetComponent() const {
    return _object->GetComponent<T>();
}

}  // namespace Kelvo3D::Platform
