/*
 * Hands enabling changes to Lifecycle; IsActiveAndEnabled reads the state the hooks have reached,
 * which can differ from the requested flag in _enabled.
 */
#include "platform/host/Component.h"

#include "platform/host/Lifecycle.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {

Transform& Component::GetTransform() const { return _object->GetTransform(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    Lifecycle::RefreshEnabled(*this);
}

bool Component::IsActiveAndEnabled() const { return _enabledNow && !_destroying; }

}  // namespace Kelvo3D::Platform
