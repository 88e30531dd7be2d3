#pragma once
// Delivery of component hooks. Internal to the host: product code never calls these.

namespace Kelvo3D::Platform {

class Component;
class SceneObject;

class Lifecycle {
public:
    // OnCreate; then, unless `refresh` is false, OnEnable when due.
    static void Create(Component& component, bool refresh = true);
    // Brings OnEnable/OnDisable in line with enabled flag, active state and destruction.
    static void RefreshEnabled(Component& component);
    static void RefreshEnabledRecursive(SceneObject& object);
    // OnDisable (if enabled) then OnDestroy, for the object's components and its children's.
    static void BeginDestroy(SceneObject& object);
    static void BeginDestroy(Component& component);
    static bool ShouldUpdate(const Component& component);
    static void Start(Component& component);
    static void Update(Component& component);
    static void LateUpdate(Component& component);
    static void Pause(Component& component, bool paused);
    static void Quit(Component& component);
};

}  // namespace Kelvo3D::Platform
