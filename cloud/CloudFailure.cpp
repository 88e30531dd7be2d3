/*
 * Ends a failed operation by building one line, logging it and throwing it, so the log and the
 * exception agree. RequireUser uses the same path as a guard before work that needs an account.
 */
#include "cloud/CloudFailure.h"

#include <stdexcept>

#include "cloud/CloudConnection.h"
#include "cloud/KelvoAuth.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Cloud {

void FailOperation(std::string_view operation, const Platform::CloudReply& reply) {
    const std::string line = "[Cloud] " + CloudConnection::Describe(operation, reply);
    Platform::Log::Error(line);
    throw std::runtime_error(line);
}

void FailOperation(std::string_view operation, std::string_view why) {
    const std::string line = "[Cloud] " + std::string(operation) + " failed: " + std::string(why);
    Platform::Log::Error(line);
    throw std::runtime_error(line);
}

// The connection is tested first, so a missing backend is not reported as a missing user. An id
// without a session token also fails.
std::string RequireUser(std::string_view operation) {
    if (!CloudConnection::IsConnected())
        FailOperation(operation, Platform::CloudReply::Failure(0, "not-initialized", "The cloud backend is not initialised."));
    std::string uid = KelvoAuth::GetUserID();
    if (uid.empty() || KelvoAuth::SessionToken().empty()) FailOperation(operation, "nobody is signed in");
    return uid;
}

}  // namespace Kelvo3D::Cloud
