#pragma once
// An analytics sink that appends one JSON object per event to a file:
//   {"event":"kelvo_emoji_glad","time":"2024-05-01T09:30:12Z"}
// with the time in UTC (ISO 8601, whole seconds). The file is opened for each event and closed
// again, so lines written before a crash are kept and another process may read it meanwhile.
//
// Not installed by default: start-up (or a deployment setting) decides where analytics go.

#include <filesystem>
#include <string_view>

#include "appservices/KelvoAnalytics.h"

namespace Kelvo3D::AppServices {

class JsonLinesAnalyticsSink : public AnalyticsSink {
public:
    explicit JsonLinesAnalyticsSink(std::filesystem::path file) : _file(std::move(file)) {}

    // Throws std::runtime_error (naming the file) when the line cannot be written.
    void Event(std::string_view name) override;

    const std::filesystem::path& File() const { return _file; }

private:
    std::filesystem::path _file;
};

}  // namespace Kelvo3D::AppServices
