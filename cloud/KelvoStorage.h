#pragma once
// The signed-in user's files: scene documents, scene previews and the avatar, at
// "users/<uid>/scenes/<sceneId>/scene.zip", ".../preview.jpg" and "users/<uid>/avatar.jpg".
// Scene-file operations and the preview upload fail (throw std::runtime_error) with a message
// naming the operation; preview download and the avatar never fail: they log and give none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Cloud {

using Bytes = std::vector<std::uint8_t>;

class KelvoStorage {
public:
    static void Initialize();
    static bool IsInitialized();

    static std::string SceneFilePath(const std::string& uid, const std::string& sceneId);
    static std::string ScenePreviewPath(const std::string& uid, const std::string& sceneId);
    static std::string AvatarPath(const std::string& uid);

    static Platform::Task<void> UploadKelvoSceneData(std::string sceneId, Bytes sceneData);
    // No data: nothing to write, done at once.
    static Platform::Task<void> UploadKelvoScenePreview(std::string sceneId, std::optional<Bytes> previewData);
    static Platform::Task<Bytes> DownloadKelvoSceneData(std::string sceneId);
    // Cancellation ends it with OperationCanceledError; every other failure gives none.
    static Platform::Task<std::optional<Bytes>> DownloadKelvoScenePreview(std::string sceneId,
                                                                          Platform::CancellationToken cancellation = {});
    static Platform::Task<void> DeleteKelvoSceneData(std::string sceneId);
    // True once the cloud has stored it (a failure is logged): a picture that did not reach the
    // cloud must not look as if it had.
    static Platform::Task<bool> UploadAvatar(Bytes imageData);
    static Platform::Task<std::optional<Bytes>> DownloadAvatar();
};

}  // namespace Kelvo3D::Cloud
