#pragma once
// Brings the designer's postponed save back when the network returns. The designer menu, after
// telling the user there is no connection, sets CheckingForConnection(true); from then on this
// single-instance component probes (ReachabilityProbe, at most once per PROBE_INTERVAL seconds)
// and, at the first answer "reachable", clears the flag and raises OnConnectionRestored once —
// the designer menu answers it by prompting to save. It knows nothing of that menu.
//
// The flag belongs to the run (a new host starts with it cleared), like the instance.
#include <memory>
#include <string_view>

#include "platform/events/Event.h"
#include "platform/host/Singleton.h"

namespace Kelvo3D::AppServices {

class NetworkUtility : public Platform::Singleton<NetworkUtility> {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Utility.NetworkUtility";
    static constexpr double PROBE_INTERVAL = 1.0;  // seconds of real time between probes

    // Setting the flag also makes sure the instance exists, so that someone is watching.
    static void CheckingForConnection(bool check);
    static bool IsCheckingForConnection();

    Platform::Event<> OnConnectionRestored;

protected:
    void OnUpdate() override;

private:
    struct PendingProbe {
        bool Done = false;
        bool Reachable = false;
    };
    std::shared_ptr<PendingProbe> _probe;
    double _nextProbeTime = 0.0;
};

}  // namespace Kelvo3D::AppServices
