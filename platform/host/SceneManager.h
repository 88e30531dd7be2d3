#pragma once
// Static facade over the current host's scenes, with the asynchronous load and unload the
// product awaits. A load or unload completes on a later frame, never inside the call.

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Host.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Platform {

class SceneManager {
public:
    // Fails (in the task) when the name is not in the host's scene registry or the builder throws.
    static Task<void> LoadSceneAsync(std::string name, LoadSceneMode mode);
    // Fails (in the task) when no loaded scene has that name.
    static Task<void> UnloadSceneAsync(std::string name);

    static Scene* GetSceneByName(std::string_view name);
    static Scene* GetActiveScene();
    // False when no loaded scene has that name.
    static bool SetActiveScene(std::string_view name);
    static std::vector<Scene*> LoadedScenes();
};

// Static facade over the current host's clock.
class Time {
public:
    static double DeltaTime() { return Host::Current().DeltaTime(); }
    static double CurrentTime() { return Host::Current().Time(); }
    static double RealtimeSinceStartup() { return Host::Current().RealtimeSinceStartup(); }
    static std::uint64_t FrameCount() { return Host::Current().FrameCount(); }
};

}  // namespace Kelvo3D::Platform
