#pragma once
// The start-up seams filled with the subsystems that exist: the material catalogue, the
// Designer's figures, storage, creator and history, and the document a scene opens with.
// Cloud services, analytics, the main controllers and Team rooms report themselves as not
// built yet.

#include "app/StartupServices.h"
#include "platform/host/Host.h"

namespace Kelvo3D::Shell {

class KelvoStartupServices : public App::PendingStartupServices {
public:
    Platform::Task<void> InitializeMaterials() override;
    void ConstructFigures(Platform::Component* figuresManager, bool useUndo) override;
    void CreateDesignerControllers(const std::optional<Document::KelvoScene>& scene) override;
    void CreateMainControllers() override;
    void StartViewerDesigner() override;
    bool IsCurrentSceneSaved() override;
    void SaveCurrentScene() override;
};

// Registers the scenes, their content and these services with `host`: what kelvo3d runs.
void InstallApplication(Platform::Host& host);

}  // namespace Kelvo3D::Shell
