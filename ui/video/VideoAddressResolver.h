#pragma once
// Which packaged video file a video address stands for. The tutorial's address is a deployment
// setting (KELVO_TUTORIAL_VIDEO_URL) naming an online video page; on the desktop that page's
// video ships in the data folder. The start-time parameter ("t=…") of an address does not
// change the video, so it is ignored.
//
// Addresses come from settings and from code, but an address never opens an arbitrary file:
// besides the tutorial's address only "file://" followed by an absolute path to an existing
// file inside the packaged data folder resolves (after following "..", and symbolic links).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvo3D::Controller {

class VideoAddressResolver {
public:
    static constexpr const char* URL_SETTING = "KELVO_TUTORIAL_VIDEO_URL";
    static constexpr std::string_view DEFAULT_URL = "https://video.kelvo3d.example/watch?v=basic-tutorial";
    // Below the data folder.
    static constexpr std::string_view TUTORIAL_VIDEO_FILE = "Videos/basic-tutorial.webm";

    // The setting, or DEFAULT_URL when it is unset or empty.
    static std::string TutorialAddress();

    // Against the configured tutorial address and the host's data folder.
    static std::optional<std::filesystem::path> Resolve(std::string_view address);
    static std::optional<std::filesystem::path> Resolve(std::string_view address, std::string_view tutorialAddress,
                                                        const std::filesystem::path& dataFolder);

    // The address without its "t=" query parameters (and without a '?' left with nothing after it).
    static std::string WithoutStartTime(std::string_view address);
};

}  // namespace Kelvo3D::Controller
