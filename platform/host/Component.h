#pragma once
// Base of every behaviour attached to a scene object.
//
// The host calls the hooks, always on the frame thread, in this order over a component's life:
// OnCreate (when added, or when the scene or resource it belongs to has been built),
// OnEnable, OnStart (before the first update it takes part in), OnUpdate / OnLateUpdate each
// frame while enabled and active in the hierarchy, OnDisable, OnDestroy. OnApplicationPause
// and OnApplicationQuit reach every live component. Destruction is deferred to the end of the
// frame; the memory goes with the object.

#include "platform/host/Ref.h"

namespace Kelvo3D::Platform {

class SceneObject;
class Transform;

class Component : public HostObject {
public:
    ~Component() override = default;

    SceneObject& Object() const { return *_object; }
    Transform& GetTransform() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <typename T>
    T* GetComponent() const;

protected:
    Component() = default;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class SceneObject;
    friend class Host;
    friend class Lifecycle;

    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _created = false;      // OnCreate delivered
    bool _enabledNow = false;   // OnEnable delivered and not yet matched by OnDisable
    bool _started = false;
    bool _destroying = false;
};

}  // namespace Kelvo3D::Platform
