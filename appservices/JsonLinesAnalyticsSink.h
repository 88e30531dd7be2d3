#pragma once
// An analytics sink that appends one JSON object per event to a file:
//   {"event":"kelvo_emoji_glad","time":"2024-05-01T09:30:12Z"}
// and, for a sink that keeps user properties, one per property:
//   {"property":"kelvo_device_model","value":"x86_64","time":"2024-05-01T09:30:12Z"}
// with the time in UTC (ISO 8601, whole seconds). The file is opened for each event and closed
// again, so lines written before a crash are kept and another process may read it meanwhile.
//
// Not installed by default: start-up (or a deployment setting) decides where analytics go.

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string_view>

#include "appservices/KelvoAnalytics.h"

namespace Kelvo3D::AppServices {

class JsonLinesAnalyticsSink : public AnalyticsSink {
public:
    enum class Properties { Ignored, Kept };

    explicit JsonLinesAnalyticsSink(std::filesystem::path file, Properties properties = Properties::Ignored)
        : _file(std::move(file)), _properties(properties) {}

    // Throw std::runtime_error (naming the file) when the line cannot be written.
    void Event(std::string_view name) override;
    void Property(std::string_view key, std::string_view value) override;

    const std::filesystem::path& File() const { return _file; }

private:
    void Append(std::initializer_list<std::pair<const char*, std::string_view>> fields);

    std::filesystem::path _file;
    Properties _properties;
};

}  // namespace Kelvo3D::AppServices
