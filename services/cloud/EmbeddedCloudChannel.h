#pragma once
// The embedded backend's face: the core in this process, reached through the same channel the
// HTTP client speaks. Calls run on a few worker threads of the channel; their completions and
// the first value of a subscription arrive there, later changes on the writing thread.

#include <memory>

#include "platform/net/CloudChannel.h"
#include "services/cloud/CloudCore.h"

namespace Kelvo3D::Cloud {

std::unique_ptr<Platform::CloudChannel> MakeEmbeddedCloudChannel(std::shared_ptr<CloudCore> core, int workers = 2);

}  // namespace Kelvo3D::Cloud
