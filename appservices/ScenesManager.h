#pragma once
// The application's host scenes and the operations that load, unload and activate them.
// Every awaitable operation carries the failure of its first failing step to the awaiting caller.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "appservices/SceneType.h"
#include "document/KelvoScene.h"
#include "platform/host/Component.h"
#include "platform/host/Host.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::AppServices {

// What the designer scene's root object "DesignerInit" carries so that a load can hand it the
// document to open; the composition root supplies the component.
class DesignerSceneInitializer : public Platform::Component {
public:
    static constexpr std::string_view OBJECT_NAME = "DesignerInit";
    virtual void InitKelvoScene(const std::optional<Document::KelvoScene>& kelvoScene) = 0;
};

class ScenesManager {
public:
    static Platform::Task<void> LoadOnboardingScene();
    static Platform::Task<void> UnloadOnboardingScene();
    // Completes after the designer's initialiser has run on `kelvoScene` (or on no document).
    static Platform::Task<void> LoadDesignerScene(std::optional<Document::KelvoScene> kelvoScene);
    // Starts the load and completes at once; a failure of the load reaches only the log.
    static Platform::Task<void> LoadEmptyDesignerScene();
    static Platform::Task<void> LoadViewerMenu();
    static Platform::Task<void> LoadViewerDesigner();
    static Platform::Task<void> UnloadDesignerScene();
    static bool IsLoaded(SceneType sceneType);

    static const std::string& GetSceneName(SceneType sceneType);

private:
    static Platform::Task<void> LoadScene(SceneType sceneType, Platform::LoadSceneMode mode);
    static Platform::Task<void> UnloadScene(SceneType sceneType);
    static void SetActiveScene(SceneType sceneType);
    static void InitDesignerScene(const std::optional<Document::KelvoScene>& kelvoScene);
    static const std::map<SceneType, std::string>& ScenesData();
};

}  // namespace Kelvo3D::AppServices
