#pragma once
// A loaded scene: a name and the root objects it owns. Scenes are loaded, activated and
// unloaded through `SceneManager`; the content of a scene comes from its registered builder.

#include <memory>
#include <string>
#include <vector>

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {

class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return _name; }
    bool IsLoaded() const { return _loaded; }
    std::vector<SceneObject*> RootObjects() const;

private:
    friend class SceneObject;
    friend class Host;

    void AddRoot(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> RemoveRoot(SceneObject& object);

    std::string _name;
    bool _loaded = false;
    OwnedObjects _roots;
};

}  // namespace Kelvo3D::Platform
