#pragma once
// The simulated AR tracker's run state. Its enabled flag is whether tracking runs: while it is
// disabled (the application is paused, or the product stopped it) nothing is detected and AR
// raycasts miss. Reset() throws away everything tracked so far (the plane managers bound to the
// session drop their planes) and starts over on the next frame.
//
// The session does not move the camera: the device pose is the main camera's pose (see
// SimulatedDevice). It holds the environment the tracker pretends to see; without one it tracks
// an empty world.

#include <memory>

#include "platform/ar/Environment.h"
#include "platform/events/Event.h"
#include "platform/host/Component.h"

namespace Kelvo3D::Platform {

enum class ARSessionState { NotTracking, Tracking };

class ARSession : public Component {
public:
    void SetEnvironment(std::shared_ptr<const Environment> environment);
    const std::shared_ptr<const Environment>& GetEnvironment() const { return _environment; }

    // Tracking once the enabled session has run a frame since it was enabled or reset.
    ARSessionState State() const;
    bool IsTracking() const { return State() == ARSessionState::Tracking; }

    // Raised by Reset() and by SetEnvironment(), before tracking restarts.
    Event<> OnSessionReset;
    void Reset();

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    std::shared_ptr<const Environment> _environment;
    bool _running = false;
};

}  // namespace Kelvo3D::Platform
