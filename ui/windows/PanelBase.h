#pragma once
// Bases of the user interface: `UIBase` for every element, `PanelBase` for windows and panels.
// A panel shows and hides its root object; `OnActive` reports every request, while the
// EnableRoot/DisableRoot hooks run only when the shown state really changes.

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::UI {

class UIBase : public Platform::Component {};

class PanelBase : public UIBase {
public:
    Platform::Event<bool> OnActive;

    // The panel's root object; set by whoever builds the panel, before its creation hook runs.
    void SetRoot(Platform::SceneObject* root) { _root = root; }
    Platform::SceneObject* Root() const { return _root.Get(); }
    bool RootEnabled() const { return _isRootEnabled; }

    virtual void SetActive(bool active);
    // Every image currently active under the root receives touches (true) or ignores them.
    virtual void SetButtonsEnable(bool active);
    virtual void EnableRoot() {}
    virtual void DisableRoot() {}

protected:
    void OnCreate() override;
    void CallActivation(bool active) { OnActive.Raise(active); }

private:
    Platform::Ref<Platform::SceneObject> _root;
    bool _isRootEnabled = false;
};

}  // namespace Kelvo3D::UI
