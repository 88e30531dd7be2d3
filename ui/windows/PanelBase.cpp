/*
 * Switches a panel's root object on and off and tells listeners and subclass hooks about it,
 * checking each request against a remembered shown state.
 */
#include "ui/windows/PanelBase.h"

#include <functional>

#include "platform/ui/Image.h"

namespace Kelvo3D::UI {

void PanelBase::OnCreate() {
    // A panel built without an explicit root shows and hides its own object.
    if (!_root) _root = &Object();
    // Starting from the root's actual state means that showing an already visible root runs no
    // EnableRoot.
    _isRootEnabled = _root->ActiveSelf();
}

void PanelBase::SetActive(bool active) {
    if (Platform::SceneObject* root = _root.Get()) root->SetActive(active);
    CallActivation(active);
    if (active && !_isRootEnabled) {
        // Set before the hook, so a nested SetActive(true) cannot run it again.
        _isRootEnabled = true;
        EnableRoot();
    } else if (!active && _isRootEnabled) {
        _isRootEnabled = false;
        DisableRoot();
    }
}

void PanelBase::SetButtonsEnable(bool active) {
    Platform::SceneObject* root = _root.Get();
    if (!root) return;
    std::function<void(Platform::SceneObject&)> visit = [&](Platform::SceneObject& object) {
        // Hidden subtrees are skipped whole, so their images keep the flag they had.
        if (!object.ActiveInHierarchy()) return;
        for (auto* image : object.GetComponents<Platform::Image>()) image->RaycastTarget = active;
        for (std::size_t i = 0; i < object.ChildCount(); ++i) visit(object.Child(i));
    };
    visit(*root);
}

}  // namespace Kelvo3D::UI
