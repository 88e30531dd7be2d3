#include "platform/ar/ARSession.h"

namespace Kelvo3D::Platform {

void ARSession::SetEnvironment(std::shared_ptr<const Environment> environment) {
    _environment = std::move(environment);
    // Planes of the old room have no meaning in the new one.
    Reset();
}

ARSessionState ARSession::State() const {
    return _running && IsActiveAndEnabled() ? ARSessionState::Tracking : ARSessionState::NotTracking;
}

void ARSession::Reset() {
    _running = false;
    OnSessionReset.Raise();
}

void ARSession::OnUpdate() {
    _running = true;
}

void ARSession::OnDisable() {
    _running = false;
}

}  // namespace Kelvo3D::Platform
