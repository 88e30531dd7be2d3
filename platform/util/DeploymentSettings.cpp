/*
 * Looks up named settings in the environment and then in a text file, with nothing cached between
 * calls. Both Get overloads and GetInt end in the same two steps, FromEnvironment and FromFile.
 * FilePath must keep to FromEnvironment: calling Get there would recurse through FromFile.
 */
#include "platform/util/DeploymentSettings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace Kelvo3D::Platform {

namespace {

std::string_view Trim(std::string_view text) {
    // '\r' is trimmed too, so files with CRLF line ends read the same.
    const auto first = text.find_first_not_of(" \t\r");
    // For blank text `first` is npos, and substr would throw std::out_of_range.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> FromEnvironment(std::string_view name) {
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> FromFile(std::string_view name) {
    std::ifstream file(DeploymentSettings::FilePath());
    if (!file) return std::nullopt;
    std::optional<std::string> found;
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        // Only the first '=' splits the line, so `A=b=c` gives A the value `b=c`.
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || Trim(text.substr(0, equals)) != name) continue;
        const std::string_view value = Trim(text.substr(equals + 1));
        if (value.empty()) {
            // A later empty line cancels an earlier value instead of leaving it in force.
            found.reset();
        } else {
            found = std::string(value);
        }
    }
    return found;
}

}  // namespace

std::string DeploymentSettings::FilePath() {
    if (auto file = FromEnvironment(FILE_VARIABLE)) return *file;
    if (auto data = FromEnvironment("KELVO_DATA_HOME")) return *data + "/" + FILE_NAME;
    if (auto config = FromEnvironment("XDG_CONFIG_HOME")) return *config + "/kelvo3d/" + FILE_NAME;
    if (auto home = FromEnvironment("HOME")) return *home + "/.config/kelvo3d/" + FILE_NAME;
    // With none of the variables set, the name is relative to the working directory.
    return FILE_NAME;
}

std::optional<std::string> DeploymentSettings::Get(std::string_view name) {
    if (auto value = FromEnvironment(name)) return value;
    return FromFile(name);
}

std::string DeploymentSettings::Get(std::string_view name, std::string_view fallback) {
    if (auto value = Get(name)) return *value;
    return std::string(fallback);
}

int DeploymentSettings::GetInt(std::string_view name, int fallback, int min, int max) {
    const auto text = Get(name);
    if (!text) return fallback;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // `stop != end` refuses trailing text: "12px" parses as 12 but stops at 'p'. A number too big
    // for int sets `error`.
    if (error != std::errc{} || stop != end || value < min || value > max) return fallback;
    return value;
}

}  // namespace Kelvo3D::Platform
