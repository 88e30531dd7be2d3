/*
 * Connects the given channel, asks it for /health and turns the reply into a status word. Only
 * "available" keeps the connection and starts the services; any other word disconnects again. The
 * word stays in the host's state, where IsAvailable and Status read it.
 */
#include "cloud/BackendInitialization.h"

#include "cloud/ClientJson.h"
#include "cloud/CloudConnection.h"
#include "cloud/KelvoAuth.h"
#include "cloud/KelvoDatabase.h"
#include "cloud/KelvoFunctions.h"
#include "cloud/KelvoMessaging.h"
#include "cloud/KelvoStorage.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Cloud {
namespace {

struct BackendState {
    std::string Status;
};

BackendState& State() { return Platform::Host::Current().State<BackendState>(); }

// Tests run from the transport inwards, so the body is parsed only once an answer came. With the
// default range 1 to 1, a reply with schemaVersion 2 gives "schema-version-2-unsupported".
std::string CheckHealth(const Platform::CloudReply& reply, const BackendOptions& options) {
    if (reply.Status == 0) return "unreachable";
    if (reply.Status == 503) return "unavailable";
    const auto health = ParseReplyObject(reply.Json);
    if (!reply.Ok() || !health) return "bad-health-reply";
    const auto version = NumberField(*health, "schemaVersion");
    if (!version) return "bad-health-reply";
    if (*version < options.MinSchemaVersion || *version > options.MaxSchemaVersion)
        return "schema-version-" + std::to_string(*version) + "-unsupported";
    return "available";
}

}  // namespace

Platform::Task<void> BackendInitialization::Initialize(std::shared_ptr<Platform::CloudChannel> channel,
                                                       BackendOptions options) {
    CloudConnection::Disconnect();
    std::string status = "no-backend";
    if (channel) {
        // Connected for the check only; a failed one leaves nothing connected behind it.
        CloudConnection::Connect(std::move(channel), options.Lockstep);
        const Platform::CloudReply health = co_await CloudConnection::Call(CloudConnection::Request("GET", "/health"));
        status = CheckHealth(health, options);
    }
    State().Status = status;
    if (status != "available") {
        CloudConnection::Disconnect();
        Platform::Log::Error(std::string(FAILURE_SENTENCE) + status);
        co_return;
    }
    // The connection must still be open here: KelvoAuth::Initialize may at once send a request to
    // restore a session.
    KelvoAuth::Initialize();
    KelvoDatabase::Initialize();
    KelvoStorage::Initialize();
    KelvoFunctions::Initialize();
    KelvoMessaging::Initialize();
}

// Both tests are needed: a later CloudConnection::Disconnect leaves the status at "available".
// Without a host the answer is false.
bool BackendInitialization::IsAvailable() {
    Platform::Host* host = Platform::Host::TryCurrent();
    return host && host->State<BackendState>().Status == "available" && CloudConnection::IsConnected();
}

const std::string& BackendInitialization::Status() { return State().Status; }

}  // namespace Kelvo3D::Cloud
