#pragma once
// An analytics sink that remembers every event name in order, for tests to look at.

#include <string>
#include <string_view>
#include <vector>

#include "appservices/KelvoAnalytics.h"

namespace Kelvo3D::AppServices {

class CapturingAnalyticsSink : public AnalyticsSink {
public:
    void Event(std::string_view name) override { _events.emplace_back(name); }

    const std::vector<std::string>& Events() const { return _events; }
    void Clear() { _events.clear(); }

private:
    std::vector<std::string> _events;
};

}  // namespace Kelvo3D::AppServices
