/*
 * Carries out the scene-storage port by combining three routes. Saving and deleting go to
 * /v1/scenes/<sceneId>, where entry and file are handled together; listing and renaming are passed
 * to KelvoDatabase, and downloads and the preview upload to KelvoStorage. Failures travel to the
 * caller as exceptions, except that a preview that cannot be had is returned as no value.
 */
#include "cloud/KelvoSceneApi.h"

#include "cloud/ClientJson.h"
#include "cloud/CloudConnection.h"
#include "cloud/CloudFailure.h"
#include "cloud/KelvoAuth.h"
#include "cloud/KelvoDatabase.h"
#include "cloud/KelvoStorage.h"
#include "platform/host/Log.h"
#include "platform/tasks/WhenAll.h"

namespace Kelvo3D::Cloud {
namespace {

std::string SceneRoute(const std::string& sceneId) { return "/v1/scenes/" + sceneId; }

// The uid from RequireUser is dropped because the scene route does not contain it; the session
// token tells the backend whose scene is meant.
void RequireReady(std::string_view operation) {
    if (!KelvoDatabase::IsInitialized() || !KelvoStorage::IsInitialized())
        FailOperation(operation, Platform::CloudReply::Failure(0, "not-initialized", "Scene storage is not initialised."));
    RequireUser(operation);
}

// The name travels as JSON and the file beside it as raw bytes; the string is built from a range,
// so zero bytes inside the file survive.
Platform::Task<void> WriteEntryAndFile(std::string sceneId, std::string sceneName, std::vector<std::uint8_t> data) {
    const auto reply = co_await CloudConnection::Call(
        CloudConnection::Request("PUT", SceneRoute(sceneId), KelvoAuth::SessionToken(),
                                 JsonFields().Text("name", sceneName).Finish(), std::string(data.begin(), data.end())));
    if (!reply.Ok()) FailOperation("saving scene '" + sceneId + "'", reply);
}

}  // namespace

Platform::Task<std::vector<Document::KelvoSceneData>> KelvoSceneApi::GetAllKelvoScenes() {
    GetKelvoScenesResponse response = co_await KelvoDatabase::GetKelvoScenes();
    // Only the list is passed on, as a failed listing has already thrown inside KelvoDatabase.
    co_return std::move(response.KelvoSceneData);
}

Platform::Task<void> KelvoSceneApi::SaveKelvoScene(std::string sceneId, std::string sceneName,
                                                   std::vector<std::uint8_t> sceneData,
                                                   std::optional<std::vector<std::uint8_t>> previewImageData) {
    // Checked before either task is made, so nothing is sent when storage is not ready. If only
    // the preview upload fails later, the save fails although entry and file may already be
    // stored.
    RequireReady("saving scene '" + sceneId + "'");
    // Both run to the end; the first failure then fails the save.
    co_await Platform::WhenAll(WriteEntryAndFile(sceneId, std::move(sceneName), std::move(sceneData)),
                               KelvoStorage::UploadKelvoScenePreview(sceneId, std::move(previewImageData)));
}

// Needs no RequireReady, since the download makes the same kind of check itself.
Platform::Task<std::vector<std::uint8_t>> KelvoSceneApi::LoadKelvoScene(std::string sceneId) {
    co_return co_await KelvoStorage::DownloadKelvoSceneData(std::move(sceneId));
}

// Changes the index entry only; the scene file is not rewritten.
Platform::Task<void> KelvoSceneApi::RenameKelvoScene(std::string sceneId, std::string sceneName) {
    co_await KelvoDatabase::UpdateKelvoSceneName(std::move(sceneId), std::move(sceneName));
}

Platform::Task<void> KelvoSceneApi::DeleteKelvoScene(std::string sceneId) {
    RequireReady("deleting scene '" + sceneId + "'");
    const auto reply = co_await CloudConnection::Call(
        CloudConnection::Request("DELETE", SceneRoute(sceneId), KelvoAuth::SessionToken()));
    if (!reply.Ok()) FailOperation("deleting scene '" + sceneId + "'", reply);
}

Platform::Task<std::optional<Platform::Sprite>> KelvoSceneApi::LoadKelvoScenePreview(
    std::string sceneId, Platform::CancellationToken cancellation) {
    const auto bytes = co_await KelvoStorage::DownloadKelvoScenePreview(sceneId, cancellation);
    // No preview was obtained, and KelvoStorage has already logged why.
    if (!bytes) co_return std::nullopt;
    std::string error;
    auto sprite = Platform::Texture2DUtility::ImageDataToSprite(*bytes, &error);
    // Undecodable bytes are logged and then returned as an empty optional, so the caller sees the
    // same result as for a missing preview.
    if (!sprite) Platform::Log::Info("[Cloud] the preview of '" + sceneId + "' is not a picture: " + error);
    co_return sprite;
}

}  // namespace Kelvo3D::Cloud
