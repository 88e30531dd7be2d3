#pragma once
// Deployment settings (relay, accounts, mailboxes, addresses): the environment first, then the
// configuration file, never the code. The file is plain "NAME=value" lines; blank lines and
// lines starting with '#' are skipped, spaces around the name and the value are trimmed.
//
// The file: $KELVO_CONFIG_FILE, else $KELVO_DATA_HOME/kelvo3d.conf, else
// $XDG_CONFIG_HOME/kelvo3d/kelvo3d.conf (~/.config/...). It is read on every call, so a changed
// file counts from the next mail on. Secrets read here are handed on, never logged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvo3D::AppServices {

class DeploymentSettings {
public:
    static constexpr const char* FILE_VARIABLE = "KELVO_CONFIG_FILE";
    static constexpr const char* FILE_NAME = "kelvo3d.conf";

    // The setting's value when it is set and not empty.
    static std::optional<std::string> Get(std::string_view name);
    static std::string GetOr(std::string_view name, std::string_view fallback);
    static std::filesystem::path FilePath();
};

}  // namespace Kelvo3D::AppServices
