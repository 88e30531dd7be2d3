/*
 * Turns scene index operations into requests under /v1/db/scenes/<uid>, sent with the current
 * session token. An operation first passes Require, which either yields the uid for the route or
 * fails before anything is sent. Saving and renaming share WriteEntry, which stamps the current
 * time, so a renamed scene also moves up in the listing. GetKelvoScenes reads the whole index
 * back, parses those stamps and sorts by them. Initialize must have run on the current host first.
 */
#include "cloud/KelvoDatabase.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "cloud/ClientJson.h"
#include "cloud/CloudConnection.h"
#include "cloud/CloudFailure.h"
#include "cloud/KelvoAuth.h"
#include "cloud/SceneDate.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Cloud {
namespace {

struct DatabaseState {
    bool Initialized = false;
};

// IsInitialized is also false while the connection is down, so a lost connection fails here with
// the same "not-initialized" reply as a missing Initialize.
std::string Require(std::string_view operation) {
    if (!KelvoDatabase::IsInitialized())
        FailOperation(operation,
                      Platform::CloudReply::Failure(0, "not-initialized", "The database is not initialised."));
    return RequireUser(operation);
}

std::string IndexRoute(const std::string& uid) { return "/v1/db/scenes/" + uid; }

// The strings are taken by value because the coroutine still needs them after the co_await, when
// the caller's own may be gone.
Platform::Task<void> WriteEntry(std::string operation, std::string sceneId, std::string sceneName) {
    const std::string uid = Require(operation);
    // Whole seconds: two writes within the same second get equal stamps, and the listing then
    // orders them by key.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string entry =
        JsonFields().Text("id", sceneId).Text("name", sceneName).Text("dateChanged", FormatSceneDate(now)).Finish();
    // The entry is already JSON, so it goes in through Raw; the listing skips children that are
    // not objects.
    const auto reply = co_await CloudConnection::Call(CloudConnection::Request(
        "PUT", IndexRoute(uid) + "/" + sceneId, KelvoAuth::SessionToken(), JsonFields().Raw("value", entry).Finish()));
    if (!reply.Ok()) FailOperation(operation + " of '" + sceneId + "'", reply);
}

}  // namespace

// The flag belongs to the current host, so another host needs its own Initialize.
void KelvoDatabase::Initialize() { Platform::Host::Current().State<DatabaseState>().Initialized = true; }

// The connection is asked on every call, so the answer can turn false again after Initialize.
// Without a current host it is false.
bool KelvoDatabase::IsInitialized() {
    Platform::Host* host = Platform::Host::TryCurrent();
    return host && host->State<DatabaseState>().Initialized && CloudConnection::IsConnected();
}

Platform::Task<void> KelvoDatabase::SaveKelvoScene(std::string sceneId, std::string sceneName) {
    co_await WriteEntry("index write", std::move(sceneId), std::move(sceneName));
}

Platform::Task<void> KelvoDatabase::UpdateKelvoSceneName(std::string sceneId, std::string sceneName) {
    co_await WriteEntry("rename", std::move(sceneId), std::move(sceneName));
}

// Removes the index entry alone; the scene file and its preview are not touched by this route.
Platform::Task<void> KelvoDatabase::DeleteKelvoScene(std::string sceneId) {
    const std::string uid = Require("index removal");
    const auto reply = co_await CloudConnection::Call(
        CloudConnection::Request("DELETE", IndexRoute(uid) + "/" + sceneId, KelvoAuth::SessionToken()));
    if (!reply.Ok()) FailOperation("index removal of '" + sceneId + "'", reply);
}

Platform::Task<GetKelvoScenesResponse> KelvoDatabase::GetKelvoScenes() {
    const std::string uid = Require("scene listing");
    const auto reply =
        co_await CloudConnection::Call(CloudConnection::Request("GET", IndexRoute(uid), KelvoAuth::SessionToken()));
    const auto body = ParseReplyObject(reply.Json);
    // The body is tested before "value" is read from it, and the lines below rely on FailOperation
    // not returning.
    if (!reply.Ok() || !body || !body->HasMember("value")) FailOperation("scene listing", reply);
    GetKelvoScenesResponse response;
    const rapidjson::Value& index = (*body)["value"];
    if (!index.IsObject()) co_return response;  // no scenes yet (null)
    struct Dated {
        Document::KelvoSceneData Data;
        std::int64_t Time;
    };
    std::vector<Dated> entries;
    // Children come in ascending key order, which the stable sort keeps among equal times.
    for (const auto& child : index.GetObject()) {
        const std::string key(child.name.GetString(), child.name.GetStringLength());
        if (!child.value.IsObject()) {
            Platform::Log::Warning(std::string(LOG_PREFIX) + "scene entry '" + key + "' is not a record; skipped");
            continue;
        }
        // A missing id or name becomes an empty string and the entry is still listed. The lowest
        // possible time is the starting value, so an entry whose date is never read sorts behind
        // the dated ones.
        Dated entry{{TextField(child.value, "id").value_or(""), TextField(child.value, "name").value_or("")},
                    std::numeric_limits<std::int64_t>::min()};
        if (const auto date = TextField(child.value, "dateChanged")) {
            if (const auto time = ParseSceneDate(*date)) {
                entry.Time = *time;
            } else {
                // Kept, listed last: a date written under a form we do not know must not hide the scene.
                Platform::Log::Warning(std::string(LOG_PREFIX) + "scene entry '" + key + "' has an unreadable date '" +
                                       *date + "'; listed last");
            }
        }
        entries.push_back(std::move(entry));
    }
    // Descending by time: keys a, b, c with times 50, 80, 50 come out as b, a, c. The comparison
    // must stay strict, because the sort requires that equal elements compare false both ways.
    std::stable_sort(entries.begin(), entries.end(), [](const Dated& a, const Dated& b) { return a.Time > b.Time; });
    for (auto& entry : entries) response.KelvoSceneData.push_back(std::move(entry.Data));
    co_return response;
}

}  // namespace Kelvo3D::Cloud
