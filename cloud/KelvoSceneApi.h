#pragma once
// The user's scenes in the cloud, behind the scene-storage port: the index entry, the scene
// file and its preview of each scene of the signed-in user.
//
// A save writes the entry and the scene file in one step (the backend switches both together,
// so an entry never points at a missing or older file) while the preview goes up beside it; a
// delete removes the entry, the file and the preview in one step. Every failure ends the task
// with std::runtime_error after one log line; nothing is kept on the device.

#include "document/KelvoSceneApi.h"

namespace Kelvo3D::Cloud {

class KelvoSceneApi final : public Document::KelvoSceneApi {
public:
    Platform::Task<std::vector<Document::KelvoSceneData>> GetAllKelvoScenes() override;
    Platform::Task<void> SaveKelvoScene(std::string sceneId, std::string sceneName, std::vector<std::uint8_t> sceneData,
                                        std::optional<std::vector<std::uint8_t>> previewImageData) override;
    Platform::Task<std::vector<std::uint8_t>> LoadKelvoScene(std::string sceneId) override;
    Platform::Task<void> RenameKelvoScene(std::string sceneId, std::string sceneName) override;
    Platform::Task<void> DeleteKelvoScene(std::string sceneId) override;
    Platform::Task<std::optional<Platform::Sprite>> LoadKelvoScenePreview(
        std::string sceneId, Platform::CancellationToken cancellation) override;
};

}  // namespace Kelvo3D::Cloud
