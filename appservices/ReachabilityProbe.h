#pragma once
// Whether the outside world can be reached, the way the connectivity watcher and the save flows
// ask it: a TCP connection to one configured address ("host:port"), attempted with a short
// time-out on a background thread so that the frame never waits for the network.
//
// The address is a deployment setting (environment or settings file), KELVO_REACHABILITY_ADDRESS, defaulting to
// DEFAULT_ADDRESS. Port 0 means "no probe": the device counts as online, which is right for the
// default set-up where the cloud and room services run in-process. Point it at the cloud
// service's host and port when the services run elsewhere.
//
// Not an HTTP client and not a measure of quality: one accepted connection is "reachable".
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/tasks/Task.h"

namespace Kelvo3D::AppServices {

class ReachabilityProbe {
public:
    static constexpr const char* ADDRESS_VARIABLE = "KELVO_REACHABILITY_ADDRESS";
    static constexpr std::string_view DEFAULT_ADDRESS = "127.0.0.1:0";
    static constexpr std::chrono::milliseconds CONNECT_TIMEOUT{3000};

    // One reachability check. It must not block: it answers through `done`, exactly once, from
    // any thread (now or later).
    using Check = std::function<void(std::function<void(bool reachable)> done)>;

    // KELVO_REACHABILITY_ADDRESS when set and not empty, else DEFAULT_ADDRESS.
    static std::string ConfiguredAddress();

    // Blocking: true when a TCP connection to `address` is accepted within `timeout`, or when
    // the port is 0. A malformed address or an unknown host is unreachable.
    static bool TryConnect(std::string_view address, std::chrono::milliseconds timeout);

    // TryConnect on a thread of its own for each check.
    static Check TcpCheck(std::string address, std::chrono::milliseconds timeout = CONNECT_TIMEOUT);

    // Replaces the check for the whole process (tests inject their own); an empty one restores
    // TcpCheck(ConfiguredAddress()).
    static void SetCheck(Check check);

    // Runs the current check and completes on the frame thread once it has answered. A check
    // that throws counts as unreachable.
    static Platform::Task<bool> IsReachableAsync();
};

}  // namespace Kelvo3D::AppServices
