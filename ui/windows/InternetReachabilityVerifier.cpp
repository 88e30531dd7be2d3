#include "ui/windows/InternetReachabilityVerifier.h"

#include <algorithm>

#include "appservices/ReachabilityProbe.h"
#include "appservices/ScenesManager.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

void InternetReachabilityVerifier::OnCreate() {
    Platform::SceneObject::DontDestroyOnLoad(Object());
    Platform::Forget(Watch(_stop.Token()), "InternetReachabilityVerifier");
}

void InternetReachabilityVerifier::OnDestroy() {
    _stop.Cancel();
}

Platform::Task<void> InternetReachabilityVerifier::Watch(Platform::CancellationToken token) {
    // The loop ends by cancellation (this component destroyed, or the scheduler shut down at
    // quit), which unwinds the coroutine without touching `this` again.
    // The waits are named rather than temporaries of the co_await expressions: g++ 12 can destroy
    // a temporary argument with a destructor (the token) twice across the suspension.
    int interval = DELAY;
    while (true) {
        auto pause = Platform::Delay(interval / 1000.0, token);
        co_await pause;
        if (AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer)) {
            auto longPause = Platform::Delay(BIG_DELAY / 1000.0, token);
            co_await longPause;
            continue;
        }
        const bool reachable = co_await AppServices::ReachabilityProbe::IsReachableAsync();
        token.ThrowIfCancellationRequested();
        // A refused connection answers at once: without backing off, an outage would be probed
        // ten times a second for as long as it lasts.
        interval = reachable ? DELAY : std::min(interval * 2, MAX_OUTAGE_DELAY);
        if (AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer)) continue;
        if (!reachable && !_isDisplayed) {
            UiManager::NoConnectionWindow().SetActive(true);
            _isDisplayed = true;
        } else if (reachable && _isDisplayed) {
            UiManager::NoConnectionWindow().SetActive(false);
            _isDisplayed = false;
        }
    }
}

}  // namespace Kelvo3D::UI
