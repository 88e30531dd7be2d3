#pragma once
// Push messages to this device: once the backend has let the device in, its message stream is
// watched and every message is written to the log (nothing else is done with them). The
// registration token is acknowledged in the log but never written there.

#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Cloud {

class KelvoMessaging {
public:
    static void Initialize();
    // The log lines of one message (docs/cloud-api.md, "Push messages"), in order.
    static std::vector<std::string> MessageLines(std::string_view messageJson);
};

}  // namespace Kelvo3D::Cloud
