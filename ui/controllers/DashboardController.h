#pragma once
// The dashboard's flows: every showing refills it from the user's cloud list; a tile opens its
// scene in the Designer, the "new scene" tile an empty one; rename goes to the cloud at once,
// delete after the user confirms. Created once at start-up with the main controllers.

#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::UI {

class DashboardController {
public:
    DashboardController();
    DashboardController(const DashboardController&) = delete;
    DashboardController& operator=(const DashboardController&) = delete;

    // Awaitable for tests; the view's events start them without waiting.
    Platform::Task<void> HandleOnActiveDashboardPanel(bool active);
    Platform::Task<void> HandleOnCreateNewKelvoScene();
    Platform::Task<void> HandleOnSelectKelvoScene(std::string sceneId, std::string sceneName);
    void HandleOnRenameKelvoScene(std::string sceneId, std::string sceneName);
    void HandleOnDeleteKelvoScene(std::vector<std::string> sceneIds);

private:
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::UI
