/*
 * Posts to named backend functions with the current session token, once Initialize has set the
 * host's flag and while the connection is up.
 */
#include "cloud/KelvoFunctions.h"

#include "cloud/CloudConnection.h"
#include "cloud/KelvoAuth.h"
#include "platform/host/Host.h"

namespace Kelvo3D::Cloud {
namespace {

struct FunctionsState {
    bool Initialized = false;
};

}  // namespace

void KelvoFunctions::Initialize() { Platform::Host::Current().State<FunctionsState>().Initialized = true; }

bool KelvoFunctions::IsInitialized() {
    Platform::Host* host = Platform::Host::TryCurrent();
    return host && host->State<FunctionsState>().Initialized && CloudConnection::IsConnected();
}

Platform::Task<Platform::CloudReply> KelvoFunctions::Call(std::string name, std::string requestJson) {
    // Checked at call time, so a dropped connection gives this reply too; callers test the reply
    // instead of catching.
    if (!IsInitialized())
        co_return Platform::CloudReply::Failure(0, "not-initialized", "The cloud functions are not initialised.");
    co_return co_await CloudConnection::Call(
        CloudConnection::Request("POST", "/v1/functions/" + name, KelvoAuth::SessionToken(), std::move(requestJson)));
}

}  // namespace Kelvo3D::Cloud
