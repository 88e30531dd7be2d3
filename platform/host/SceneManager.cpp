/*
 * Forwards scene lookups to the current host and wraps its immediate load and unload in tasks.
 * Both tasks check the name first, wait for the next frame and only then act.
 */
#include "platform/host/SceneManager.h"

#include <stdexcept>

#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Platform {

Task<void> SceneManager::LoadSceneAsync(std::string name, LoadSceneMode mode) {
    Host& host = Host::Current();
    if (!host.IsSceneRegistered(name))
        throw std::runtime_error("scene '" + name + "' is not in the host's scene registry");
    co_await NextFrame();
    host.LoadSceneNow(name, mode);
}

Task<void> SceneManager::UnloadSceneAsync(std::string name) {
    Host& host = Host::Current();
    if (!host.FindScene(name)) throw std::runtime_error("scene '" + name + "' is not loaded");
    co_await NextFrame();
    // Looked up again because the scene may have gone during the wait, which would leave a pointer
    // taken before it dangling. The first lookup only serves to fail early.
    Scene* scene = host.FindScene(name);
    if (!scene) throw std::runtime_error("scene '" + name + "' was unloaded before its unload ran");
    host.UnloadSceneNow(*scene);
}

Scene* SceneManager::GetSceneByName(std::string_view name) { return Host::Current().FindScene(name); }

Scene* SceneManager::GetActiveScene() { return Host::Current().ActiveScene(); }

bool SceneManager::SetActiveScene(std::string_view name) {
    Scene* scene = Host::Current().FindScene(name);
    return scene && Host::Current().SetActiveScene(*scene);
}

std::vector<Scene*> SceneManager::LoadedScenes() { return Host::Current().LoadedScenes(); }

}  // namespace Kelvo3D::Platform
