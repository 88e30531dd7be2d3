#pragma once
// What kelvo3d runs: the scenes, their content, the windows and the start-up steps of every
// subsystem that exists, registered with one host. A new subsystem (the cloud, Teams) adds its
// steps here, beside the others, in the place its start-up takes.

#include "platform/host/Host.h"

namespace Kelvo3D::Shell {

// Registers the scenes, their content, the windows and the start-up steps with `host`, which
// must be the current host.
void InstallApplication(Platform::Host& host);

}  // namespace Kelvo3D::Shell
