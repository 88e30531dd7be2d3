/*
 * Turns each analytics event or property into one JSON POST handed to CloudConnection::Send, which
 * drops it when nothing is connected. The session token is read at the moment of the call and may
 * be empty; the installation goes into both kinds of body.
 */
#include "cloud/BackendAnalyticsSink.h"

#include "cloud/ClientJson.h"
#include "cloud/CloudConnection.h"
#include "cloud/KelvoAuth.h"

namespace Kelvo3D::Cloud {

void BackendAnalyticsSink::Event(std::string_view name) {
    CloudConnection::Send(CloudConnection::Request(
        "POST", "/v1/analytics/event", KelvoAuth::SessionToken(),
        JsonFields().Text("name", name).Text("installation", _installation).Finish()));
}

void BackendAnalyticsSink::Property(std::string_view key, std::string_view value) {
    CloudConnection::Send(CloudConnection::Request(
        "POST", "/v1/analytics/property", KelvoAuth::SessionToken(),
        JsonFields().Text("key", key).Text("value", value).Text("installation", _installation).Finish()));
}

}  // namespace Kelvo3D::Cloud
