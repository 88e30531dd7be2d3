/*
 * Looks up a setting by name, first in the environment and then in a file of name=value lines.
 * FilePath takes the first variable that is not empty to locate that file. Nothing is cached: the
 * file is read again on each lookup that the environment does not answer.
 */
#include "appservices/DeploymentSettings.h"

#include <cstdlib>
#include <fstream>

namespace Kelvo3D::AppServices {
namespace {

// Unset and empty variables look the same to the callers, which then try the next source.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string_view Trim(std::string_view text) {
    // The carriage return is included so that files with Windows line ends read the same.
    constexpr std::string_view SPACE = " \t\r";
    const std::size_t first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

}  // namespace

std::filesystem::path DeploymentSettings::FilePath() {
    if (std::string file = Environment(FILE_VARIABLE); !file.empty()) return file;
    if (std::string home = Environment("KELVO_DATA_HOME"); !home.empty())
        return std::filesystem::path(home) / FILE_NAME;
    if (std::string config = Environment("XDG_CONFIG_HOME"); !config.empty())
        return std::filesystem::path(config) / "kelvo3d" / FILE_NAME;
    if (std::string home = Environment("HOME"); !home.empty())
        return std::filesystem::path(home) / ".config" / "kelvo3d" / FILE_NAME;
    return {};
}

std::optional<std::string> DeploymentSettings::Get(std::string_view name) {
    const std::string key(name);
    if (std::string value = Environment(key.c_str()); !value.empty()) return value;
    const std::filesystem::path path = FilePath();
    if (path.empty()) return std::nullopt;
    // A file that cannot be opened yields no lines, so the result is none.
    std::ifstream file(path);
    std::optional<std::string> found;
    for (std::string line; std::getline(file, line);) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        // Only the first equals sign divides the line: "A=b=c" gives "b=c".
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || Trim(text.substr(0, equals)) != name) continue;
        // The last line of a name wins, as with a shell's assignments.
        const std::string_view value = Trim(text.substr(equals + 1));
        // An empty value cancels an earlier one: "A=1" followed by "A=" gives none.
        found = value.empty() ? std::nullopt : std::optional<std::string>(value);
    }
    return found;
}

std::string DeploymentSettings::GetOr(std::string_view name, std::string_view fallback) {
    return Get(name).value_or(std::string(fallback));
}

}  // namespace Kelvo3D::AppServices
