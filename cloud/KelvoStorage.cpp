/*
 * Moves scene files, previews and avatars between memory and the backend's file routes. An
 * operation obtains the uid, builds a path under users/<uid>/, and sends the request with the
 * current session token. Two manners of failing exist side by side: scene transfers, the preview
 * upload and the scene file removal go through Require and FailOperation and throw, while the
 * preview download and both avatar operations go through QuietUser and answer with no value or
 * false. Initialize must have run on the current host before either kind can succeed.
 */
#include "cloud/KelvoStorage.h"

#include "cloud/CloudConnection.h"
#include "cloud/CloudFailure.h"
#include "cloud/KelvoAuth.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Cloud {
namespace {

struct StorageState {
    bool Initialized = false;
};

std::string FileRoute(const std::string& path) { return "/v1/files/" + path; }

// Requests and replies carry file contents as std::string. Both conversions copy the full range
// byte for byte, so zero bytes do not cut the data short.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Gives the uid that the paths are built from, or throws before a request is made. A connection
// that is down fails here too, because IsInitialized includes it.
std::string Require(std::string_view operation) {
    if (!KelvoStorage::IsInitialized())
        FailOperation(operation, Platform::CloudReply::Failure(0, "not-initialized", "File storage is not initialised."));
    return RequireUser(operation);
}

// The quiet operations (previews, avatar) log their failure in full and give none.
std::optional<std::string> QuietUser(std::string_view operation) {
    // Only std::runtime_error is turned into an empty result; an exception of another type still
    // reaches the caller.
    try {
        return Require(operation);
    } catch (const std::runtime_error&) {
        return std::nullopt;  // logged by Require
    }
}

}  // namespace

void KelvoStorage::Initialize() { Platform::Host::Current().State<StorageState>().Initialized = true; }

// Asked afresh by each operation, because the connection can go down after Initialize; false when
// there is no current host.
bool KelvoStorage::IsInitialized() {
    Platform::Host* host = Platform::Host::TryCurrent();
    return host && host->State<StorageState>().Initialized && CloudConnection::IsConnected();
}

// Uploads, downloads and removals must agree on these paths. For uid "u1" and scene "s1" this
// gives "users/u1/scenes/s1/scene.zip", with the preview in the same folder.
std::string KelvoStorage::SceneFilePath(const std::string& uid, const std::string& sceneId) {
    return "users/" + uid + "/scenes/" + sceneId + "/scene.zip";
}
std::string KelvoStorage::ScenePreviewPath(const std::string& uid, const std::string& sceneId) {
    return "users/" + uid + "/scenes/" + sceneId + "/preview.jpg";
}
std::string KelvoStorage::AvatarPath(const std::string& uid) { return "users/" + uid + "/avatar.jpg"; }

Platform::Task<void> KelvoStorage::UploadKelvoSceneData(std::string sceneId, Bytes sceneData) {
    const std::string uid = Require("scene upload");
    // The empty braces fill the JSON argument, so that the file contents land in the argument for
    // raw bytes.
    const auto reply = co_await CloudConnection::Call(CloudConnection::Request(
        "PUT", FileRoute(SceneFilePath(uid, sceneId)), KelvoAuth::SessionToken(), {}, AsText(sceneData)));
    if (!reply.Ok()) FailOperation("scene upload of '" + sceneId + "'", reply);
}

Platform::Task<void> KelvoStorage::UploadKelvoScenePreview(std::string sceneId, std::optional<Bytes> previewData) {
    // Tested before Require, so a save without a picture cannot fail here, and a preview stored
    // earlier stays as it was. An empty but present vector is still uploaded.
    if (!previewData) co_return;
    const std::string uid = Require("preview upload");
    const auto reply = co_await CloudConnection::Call(CloudConnection::Request(
        "PUT", FileRoute(ScenePreviewPath(uid, sceneId)), KelvoAuth::SessionToken(), {}, AsText(*previewData)));
    if (!reply.Ok()) FailOperation("preview upload of '" + sceneId + "'", reply);
}

Platform::Task<Bytes> KelvoStorage::DownloadKelvoSceneData(std::string sceneId) {
    const std::string uid = Require("scene download");
    const auto reply = co_await CloudConnection::Call(
        CloudConnection::Request("GET", FileRoute(SceneFilePath(uid, sceneId)), KelvoAuth::SessionToken()));
    // Throws instead of returning empty bytes, so a caller cannot mistake a failed download for an
    // empty scene.
    if (!reply.Ok()) FailOperation("scene download of '" + sceneId + "'", reply);
    co_return AsBytes(reply.Bytes);
}

Platform::Task<std::optional<Bytes>> KelvoStorage::DownloadKelvoScenePreview(std::string sceneId,
                                                                             Platform::CancellationToken cancellation) {
    // A request cancelled beforehand ends with the cancellation exception, not with an empty
    // result, and no user check or log line happens. The same token goes into the call below.
    cancellation.ThrowIfCancellationRequested();
    const auto uid = QuietUser("preview download");
    if (!uid) co_return std::nullopt;
    const auto reply = co_await CloudConnection::Call(
        CloudConnection::Request("GET", FileRoute(ScenePreviewPath(*uid, sceneId)), KelvoAuth::SessionToken()),
        cancellation);
    if (!reply.Ok()) {
        // Logged here because the caller gets only an empty optional and could not tell the
        // reason.
        Platform::Log::Info("[Cloud] " + CloudConnection::Describe("preview download of '" + sceneId + "'", reply));
        co_return std::nullopt;
    }
    co_return AsBytes(reply.Bytes);
}

// Removes the scene file only; the preview beside it and the index entry remain.
Platform::Task<void> KelvoStorage::DeleteKelvoSceneData(std::string sceneId) {
    const std::string uid = Require("scene file removal");
    const auto reply = co_await CloudConnection::Call(
        CloudConnection::Request("DELETE", FileRoute(SceneFilePath(uid, sceneId)), KelvoAuth::SessionToken()));
    if (!reply.Ok()) FailOperation("scene file removal of '" + sceneId + "'", reply);
}

// The caller learns of failure only through false, whether no user was available or the backend
// refused; the reason is in the log.
Platform::Task<bool> KelvoStorage::UploadAvatar(Bytes imageData) {
    const auto uid = QuietUser("avatar upload");
    if (!uid) co_return false;
    const auto reply = co_await CloudConnection::Call(CloudConnection::Request(
        "PUT", FileRoute(AvatarPath(*uid)), KelvoAuth::SessionToken(), {}, AsText(imageData)));
    if (!reply.Ok()) Platform::Log::Error("[Cloud] " + CloudConnection::Describe("avatar upload", reply));
    co_return reply.Ok();
}

Platform::Task<std::optional<Bytes>> KelvoStorage::DownloadAvatar() {
    const auto uid = QuietUser("avatar download");
    if (!uid) co_return std::nullopt;
    const auto reply = co_await CloudConnection::Call(
        CloudConnection::Request("GET", FileRoute(AvatarPath(*uid)), KelvoAuth::SessionToken()));
    if (!reply.Ok()) {
        // Logged as information, while a failed avatar upload is logged as an error.
        Platform::Log::Info("[Cloud] " + CloudConnection::Describe("avatar download", reply));
        co_return std::nullopt;
    }
    co_return AsBytes(reply.Bytes);
}

}  // namespace Kelvo3D::Cloud
