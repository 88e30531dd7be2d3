#include "ui/video/VideoAddressResolver.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/host/Resources.h"

namespace Kelvo3D::Controller {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view FILE_SCHEME = "file://";

bool HasControlCharacters(std::string_view text) {
    // Without the cast, bytes above 0x7f, as in UTF-8 names, would be negative where char is
    // signed and count as control characters.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// True when `path` is `folder` itself or lies below it (both canonical).
bool IsInside(const fs::path& path, const fs::path& folder) {
    // Compares whole path components, not characters: /data/Videos2/a.webm is not inside
    // /data/Videos. At least one component must remain after the folder's own.
    auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathAt != path.end();
}

std::optional<fs::path> ResolveFile(std::string_view pathText, const fs::path& dataFolder) {
    const fs::path requested(pathText);
    if (!requested.is_absolute() || dataFolder.empty()) return std::nullopt;
    std::error_code error;
    // Canonical forms take "..", "." and symbolic links out of both sides.
    const fs::path folder = fs::weakly_canonical(dataFolder, error);
    if (error) return std::nullopt;
    const fs::path file = fs::weakly_canonical(requested, error);
    // weakly_canonical also accepts paths that do not exist, so existence is tested here. The
    // overload with an error code gives false on failure instead of throwing.
    if (error || !IsInside(file, folder) || !fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace

std::string VideoAddressResolver::TutorialAddress() {
    const char* value = std::getenv(URL_SETTING);
    return value && *value ? std::string(value) : std::string(DEFAULT_URL);
}

std::string VideoAddressResolver::WithoutStartTime(std::string_view address) {
    const std::size_t query = address.find('?');
    if (query == std::string_view::npos) return std::string(address);
    std::string result(address.substr(0, query));
    // Parameters split on '&' and on a further '?', so an address that had start times appended
    // over and over ("…?t=1?t=2") still compares equal to its base.
    std::vector<std::string_view> kept;
    // For example "p?v=a&t=5?t=9" splits into "v=a", "t=5" and "t=9" and comes back as "p?v=a".
    std::string_view rest = address.substr(query + 1);
    while (true) {
        const std::size_t end = rest.find_first_of("&?");
        const std::string_view parameter = rest.substr(0, end);
        // Without a '=' the whole parameter is the key, so a bare "t" is dropped too.
        const std::string_view key = parameter.substr(0, parameter.find('='));
        if (!parameter.empty() && key != "t") kept.push_back(parameter);
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }
    // Separators are written anew: "p?a=1?b=2" becomes "p?a=1&b=2".
    for (std::size_t i = 0; i < kept.size(); ++i) {
        result += i == 0 ? '?' : '&';
        result += kept[i];
    }
    return result;
}

std::optional<std::filesystem::path> VideoAddressResolver::Resolve(std::string_view address) {
    return Resolve(address, TutorialAddress(), Platform::Resources::DataPath());
}

std::optional<std::filesystem::path> VideoAddressResolver::Resolve(std::string_view address,
                                                                   std::string_view tutorialAddress,
                                                                   const std::filesystem::path& dataFolder) {
    if (address.empty() || HasControlCharacters(address)) return std::nullopt;
    const std::string bare = WithoutStartTime(address);
    if (bare.rfind(FILE_SCHEME, 0) == 0) return ResolveFile(std::string_view(bare).substr(FILE_SCHEME.size()), dataFolder);
    // The tutorial's path is returned without testing that the file exists.
    if (!tutorialAddress.empty() && bare == WithoutStartTime(tutorialAddress) && !dataFolder.empty())
        return dataFolder / TUTORIAL_VIDEO_FILE;
    return std::nullopt;
}

}  // namespace Kelvo3D::Controller
