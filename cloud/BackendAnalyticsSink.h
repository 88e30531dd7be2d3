#pragma once
// The backend's analytics: events and user properties sent to the cloud, with the signed-in
// user's session when there is one. Sent without waiting; an answer, or none, changes nothing.

#include <string>

#include "appservices/KelvoAnalytics.h"

namespace Kelvo3D::Cloud {

class BackendAnalyticsSink final : public AppServices::AnalyticsSink {
public:
    // `installation` tells this device's events apart (the device identifier).
    explicit BackendAnalyticsSink(std::string installation) : _installation(std::move(installation)) {}
    void Event(std::string_view name) override;
    void Property(std::string_view key, std::string_view value) override;

private:
    std::string _installation;
};

}  // namespace Kelvo3D::Cloud
