/*
 * Moves a component through its hooks by checking and setting flags on it, so that each hook runs
 * only when the state allows. Creation comes first, then enabling, a single start, and updates
 * while enabled; destruction disables before its final hook. OnEnable and OnDisable are raised in
 * RefreshEnabled alone, so creation and destruction set their flag and then call it.
 */
#include "platform/host/Lifecycle.h"

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {

void Lifecycle::Create(Component& component, bool refresh) {
    if (component._created || component._destroying) return;
    // Set before the hook, so a nested Create from inside OnCreate returns at once.
    component._created = true;
    component.OnCreate();
    if (refresh) RefreshEnabled(component);
}

void Lifecycle::RefreshEnabled(Component& component) {
    const bool should = component._created && !component._destroying && component._enabled &&
                        component._object->ActiveInHierarchy();
    if (should == component._enabledNow) return;
    // Recorded before the hook runs, so a refresh triggered inside it compares against the new
    // state.
    component._enabledNow = should;
    if (should)
        component.OnEnable();
    else
        component.OnDisable();
}

void Lifecycle::RefreshEnabledRecursive(SceneObject& object) {
    // Index loops: a hook may add components or children while we walk.
    for (std::size_t i = 0; i < object._components.size(); ++i) RefreshEnabled(*object._components[i]);
    for (std::size_t i = 0; i < object._children.SlotCount(); ++i)
        if (SceneObject* child = object._children.Slot(i)) RefreshEnabledRecursive(*child);
}

void Lifecycle::BeginDestroy(Component& component) {
    if (component._destroying) return;
    const bool wasCreated = component._created;
    // With this set, the refresh below computes false and raises OnDisable if the component was
    // enabled; one never created gets neither hook.
    component._destroying = true;
    RefreshEnabled(component);
    if (wasCreated) component.OnDestroy();
}

void Lifecycle::BeginDestroy(SceneObject& object) {
    if (object._destroying) return;
    object._destroying = true;
    // Children go before the object's own components.
    for (std::size_t i = 0; i < object._children.SlotCount(); ++i)
        if (SceneObject* child = object._children.Slot(i)) BeginDestroy(*child);
    for (std::size_t i = 0; i < object._components.size(); ++i) BeginDestroy(*object._components[i]);
}

bool Lifecycle::ShouldUpdate(const Component& component) {
    return component._enabledNow && !component._destroying;
}

void Lifecycle::Start(Component& component) {
    // A component disabled before its first start keeps waiting; re-enabling it later does not
    // start it twice.
    if (component._started || !ShouldUpdate(component)) return;
    component._started = true;
    component.OnStart();
}

void Lifecycle::Update(Component& component) {
    if (component._started && ShouldUpdate(component)) component.OnUpdate();
}

void Lifecycle::LateUpdate(Component& component) {
    if (component._started && ShouldUpdate(component)) component.OnLateUpdate();
}

void Lifecycle::Pause(Component& component, bool paused) {
    if (component._created && !component._destroying) component.OnApplicationPause(paused);
}

void Lifecycle::Quit(Component& component) {
    if (component._created && !component._destroying) component.OnApplicationQuit();
}

}  // namespace Kelvo3D::Platform
