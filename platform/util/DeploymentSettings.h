#pragma once
// Values an installation sets rather than the user: service addresses, accounts, passwords,
// page addresses. They are never compiled in (beyond harmless development defaults) and never
// kept with the user's preferences.
//
// A name is looked up in the environment first, then in the settings file: the file named by
// $KELVO_CONFIG_FILE, else $KELVO_DATA_HOME/kelvo3d.conf (so tests, which set KELVO_DATA_HOME,
// never read the user's own), else $XDG_CONFIG_HOME/kelvo3d/kelvo3d.conf (~/.config/kelvo3d/...).
// The file holds lines `NAME=value`; blank lines and lines starting with '#' are skipped, spaces
// around the name and the value are trimmed, the last line for a name wins. An empty value counts
// as unset. The file is read on every lookup, so a test or a running app sees a changed file.
//
// Callers that hold secrets (passwords, keys) must keep the value out of logs and state dumps;
// nothing here ever writes a value anywhere.

#include <optional>
#include <string>
#include <string_view>

namespace Kelvo3D::Platform {

class DeploymentSettings {
public:
    static constexpr const char* FILE_VARIABLE = "KELVO_CONFIG_FILE";
    static constexpr const char* FILE_NAME = "kelvo3d.conf";

    static std::optional<std::string> Get(std::string_view name);
    static std::string Get(std::string_view name, std::string_view fallback);
    // A whole decimal number in [min, max]; anything else (garbage, out of range) is the fallback.
    static int GetInt(std::string_view name, int fallback, int min, int max);

    // The settings file this process reads, whether or not it exists.
    static std::string FilePath();
};

}  // namespace Kelvo3D::Platform
