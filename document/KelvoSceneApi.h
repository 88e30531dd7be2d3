#pragma once
// Where the user's scenes are stored: the index of saved scenes, the scene files and their
// previews. The port both the Designer (saving the open scene) and the dashboard (listing,
// opening, renaming) reach; the cloud layer implements it and start-up installs it. Until one is
// installed every operation fails with a clear error (no scene is lost or half written).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Texture2DUtility.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Document {

struct KelvoSceneData {
    std::string Id;
    std::string Name;
};

class KelvoSceneApi {
public:
    virtual ~KelvoSceneApi() = default;
    // Most recently changed first.
    virtual Platform::Task<std::vector<KelvoSceneData>> GetAllKelvoScenes() = 0;
    virtual Platform::Task<void> SaveKelvoScene(std::string sceneId, std::string sceneName,
                                                std::vector<std::uint8_t> sceneData,
                                                std::optional<std::vector<std::uint8_t>> previewImageData) = 0;
    virtual Platform::Task<std::vector<std::uint8_t>> LoadKelvoScene(std::string sceneId) = 0;
    virtual Platform::Task<void> RenameKelvoScene(std::string sceneId, std::string sceneName) = 0;
    // The scene's entry and its files go; a later list does not show it.
    virtual Platform::Task<void> DeleteKelvoScene(std::string sceneId) = 0;
    // The picture saved with the scene, or none (no preview, unreadable bytes, a failed
    // download). Fails only by cancellation.
    virtual Platform::Task<std::optional<Platform::Sprite>> LoadKelvoScenePreview(
        std::string sceneId, Platform::CancellationToken cancellation) = 0;

    static KelvoSceneApi& Current();
    // Null goes back to "no storage".
    static void Install(std::shared_ptr<KelvoSceneApi> api);
};

}  // namespace Kelvo3D::Document
