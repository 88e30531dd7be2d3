/*
 * Watches for the network's return while the host-wide flag is set. OnUpdate first collects a
 * finished probe, then decides whether to start another. The probe is a forgotten coroutine
 * sharing its PendingProbe with the component; while _probe is held, no second one starts.
 */
#include "appservices/NetworkUtility.h"

#include <cstdint>

#include "appservices/ReachabilityProbe.h"
#include "platform/host/Host.h"

namespace Kelvo3D::AppServices {
namespace {

struct RunFlag {
    bool Checking = false;
};

bool& CheckingFlag() { return Platform::Host::Current().State<RunFlag>().Checking; }

}  // namespace

void NetworkUtility::CheckingForConnection(bool check) {
    CheckingFlag() = check;
    if (check) Instance();
}

bool NetworkUtility::IsCheckingForConnection() {
    return CheckingFlag();
}

void NetworkUtility::OnUpdate() {
    bool& checking = CheckingFlag();
    if (_probe && _probe->Done) {
        const bool reachable = _probe->Reachable;
        _probe.reset();
        if (checking && reachable) {
            // Cleared before the raise, so a handler that sets the flag again is not overwritten.
            checking = false;
            OnConnectionRestored.Raise();
            return;
        }
    }
    if (!checking || _probe) return;
    const double now = Platform::Host::Current().RealtimeSinceStartup();
    if (now < _nextProbeTime) return;
    // Counted from the start: after a probe begun at 10.0, another may start from 11.0, once the
    // first is collected.
    _nextProbeTime = now + PROBE_INTERVAL;
    auto probe = std::make_shared<PendingProbe>();
    _probe = probe;
    Platform::Forget(
        [](std::shared_ptr<PendingProbe> pending) -> Platform::Task<void> {
            pending->Reachable = co_await ReachabilityProbe::IsReachableAsync();
            pending->Done = true;
        }(probe),
        "NetworkUtility probe");
}

}  // namespace Kelvo3D::AppServices
