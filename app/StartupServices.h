#pragma once
// Where the start-up sequence and the scene initialisers reach the subsystems they wire
// together. The application shell installs one implementation for the whole run; until a
// subsystem exists its operation here completes at once, and tests install recorders.

#include <memory>
#include <optional>

#include "document/KelvoScene.h"
#include "platform/host/Component.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::App {

class StartupServices {
public:
    virtual ~StartupServices() = default;

    // Main scene, in start-up order.
    virtual Platform::Task<void> InitializeBackend() = 0;    // cloud services start-up
    virtual Platform::Task<void> InitializeMaterials() = 0;  // the material catalogue
    virtual void InitializeAnalytics() = 0;
    // The dashboard, user menu, authentication and collaboration controllers, in that order;
    // owned by the implementation for the rest of the run.
    virtual void CreateMainControllers() = 0;
    virtual void RemoveAuthListeners() = 0;  // the main scene's initialiser is destroyed

    // Designer scene, in initialiser order. `figuresManager` is the scene's figures manager.
    // A fresh figure storage, figure creator and undo history (recording when `useUndo`) go to it.
    virtual void ConstructFigures(Platform::Component* figuresManager, bool useUndo) = 0;
    // The designer's controllers; the figures controller hands `scene` to the figures manager.
    virtual void CreateDesignerControllers(const std::optional<Document::KelvoScene>& scene) = 0;
    virtual bool IsInTeamRoom() = 0;
    // Hands storage and creator to the sync client, asks the master client for the player
    // colours and the scene, and creates the room-side controller.
    virtual void JoinTeamScene() = 0;
    virtual bool IsCurrentSceneSaved() = 0;
    virtual void SaveCurrentScene() = 0;  // upload under the current name, no preview

    // Viewer flow.
    virtual void StartViewerMenu(Platform::Component* collaborationConnectionPanel) = 0;
    virtual void StartViewerDesigner() = 0;  // no document: the figures arrive from the room

    static StartupServices& Current();
    static void Install(std::shared_ptr<StartupServices> services);
};

// What runs until the subsystems exist: every step completes at once and says so in the log.
class PendingStartupServices : public StartupServices {
public:
    Platform::Task<void> InitializeBackend() override;
    Platform::Task<void> InitializeMaterials() override;
    void InitializeAnalytics() override;
    void CreateMainControllers() override;
    void RemoveAuthListeners() override {}
    void ConstructFigures(Platform::Component* figuresManager, bool useUndo) override;
    void CreateDesignerControllers(const std::optional<Document::KelvoScene>& scene) override;
    bool IsInTeamRoom() override { return false; }
    void JoinTeamScene() override {}
    bool IsCurrentSceneSaved() override { return false; }
    void SaveCurrentScene() override {}
    void StartViewerMenu(Platform::Component* collaborationConnectionPanel) override;
    void StartViewerDesigner() override;
};

}  // namespace Kelvo3D::App
