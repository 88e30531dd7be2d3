#pragma once
// The connectivity watcher: while the user is outside the Designer it probes the network every
// DELAY ms (ReachabilityProbe) and shows the no-connection window for an outage, once, hiding
// it again when the network is back. While the network stays down the pause between probes
// doubles after each failed one, up to MAX_OUTAGE_DELAY, and is DELAY again once a probe passes. It keeps to the window it showed itself: a window someone
// else opened is left alone. In the Designer it does not probe at all (the designer menu has
// its own offline dialogs), and looks again every BIG_DELAY ms.
//
// Once created it survives scene changes and runs until the application ends.
#include <string_view>

#include "platform/host/Component.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::UI {

class InternetReachabilityVerifier : public Platform::Component {
public:
    static constexpr int DELAY = 100;       // ms
    static constexpr int BIG_DELAY = 5000;  // ms
    static constexpr int MAX_OUTAGE_DELAY = 3200;  // ms, the longest an outage's end goes unseen

    // Whether this watcher is showing the no-connection window.
    bool IsDisplayed() const { return _isDisplayed; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Platform::Task<void> Watch(Platform::CancellationToken token);

    bool _isDisplayed = false;
    Platform::CancellationSource _stop;
};

}  // namespace Kelvo3D::UI
