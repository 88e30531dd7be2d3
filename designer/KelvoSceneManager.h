#pragma once
// The scene open in (or about to open in) the Designer: its id and name, and the create, load,
// save and rename operations against the user's scene storage. The state outlives the Designer
// scene; it is replaced by the next create or load.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/KelvoSceneApi.h"
#include "document/KelvoScene.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Designer {

class KelvoSceneManager {
public:
    using KelvoSceneData = Document::KelvoSceneData;

    static void CreateEmptyKelvoScene();
    static Platform::Task<std::vector<KelvoSceneData>> GetAllKelvoScenes();
    // `data` given: those container bytes instead of the storage's. A load that fails or finds no
    // document leaves a fresh, unnamed scene current, so nothing later saves an empty scene over
    // the stored one.
    static Platform::Task<std::optional<Document::KelvoScene>> LoadKelvoScene(
        std::string sceneId, std::string sceneName, std::optional<std::vector<std::uint8_t>> data);
    static Platform::Task<void> RenameKelvoScene(std::string sceneId, std::string sceneName);
    // A never-saved scene takes `sceneName`; a saved one keeps its name. Waits until an opened
    // scene's figures are all built; fails, saving nothing, when the scene it was asked for is
    // no longer current by then (a failed build leaves a new, unnamed scene current).
    static Platform::Task<void> SaveKelvoScene(std::optional<std::string> sceneName,
                                               std::optional<std::vector<std::uint8_t>> previewImageData);
    static bool IsCurrentSceneSaved();
    // The live figures of the Designer captured under the current id and name. Throws
    // std::runtime_error outside the Designer.
    static Document::KelvoScene GetKelvoScene();

    static const std::string& CurrentSceneId();
    static const std::string& CurrentSceneName();
};

}  // namespace Kelvo3D::Designer
