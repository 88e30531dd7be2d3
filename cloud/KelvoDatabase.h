#pragma once
// The scene index of the signed-in user in the realtime database: "scenes/<uid>/<sceneId>" =
// {"id", "name", "dateChanged"}. Writes and removals fail (throw std::runtime_error) with a
// message naming the operation; a listing skips malformed entries one by one with a log line.

#include <string>
#include <vector>

#include "document/KelvoSceneApi.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Cloud {

struct ResponseBase {
    bool Error = false;
    std::string Message;
};

struct GetKelvoScenesResponse : ResponseBase {
    std::vector<Document::KelvoSceneData> KelvoSceneData;
};

class KelvoDatabase {
public:
    static constexpr const char* LOG_PREFIX = "[Database] ";

    static void Initialize();
    static bool IsInitialized();

    static Platform::Task<void> SaveKelvoScene(std::string sceneId, std::string sceneName);
    static Platform::Task<void> UpdateKelvoSceneName(std::string sceneId, std::string sceneName);
    static Platform::Task<void> DeleteKelvoScene(std::string sceneId);
    // Newest first; equal times keep ascending key order; entries without a date (or with one
    // no known form reads) come last.
    static Platform::Task<GetKelvoScenesResponse> GetKelvoScenes();
};

}  // namespace Kelvo3D::Cloud
