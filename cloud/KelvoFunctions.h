#pragma once
// The backend's callable functions ("signIn", "signOut"), called as the signed-in user.

#include <string>

#include "platform/net/CloudChannel.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Cloud {

class KelvoFunctions {
public:
    static void Initialize();
    static bool IsInitialized();
    // The function's reply; a failed reply (never a throw) when it could not be called.
    static Platform::Task<Platform::CloudReply> Call(std::string name, std::string requestJson);
};

}  // namespace Kelvo3D::Cloud
