#pragma once
// The picture a user picks for their avatar, from a file: where the pictures are, which files
// the picker lists, and the checks and rescale before anything is uploaded. A file that is not
// a PNG or JPEG, or is too big (bytes, pixels), is refused with a message for the user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/RgbaImage.h"

namespace Kelvo3D::UI {

struct PreparedAvatar {
    std::optional<Platform::RgbaImage> Image;  // rescaled, as shown
    std::vector<std::uint8_t> Jpeg;            // as uploaded
    std::string Refusal;                       // for the user; empty when accepted
};

class AvatarFile {
public:
    static constexpr std::uintmax_t MAX_BYTES = 20u * 1024 * 1024;
    static constexpr std::int64_t MAX_PIXELS = 50ll * 1000 * 1000;
    static constexpr int JPEG_QUALITY = 75;
    // The picker lists at most this many files.
    static constexpr std::size_t MAX_LISTED = 500;

    // The folder set for this host (scripts), else $KELVO_DATA_HOME/Pictures when a data home is
    // set (tests, demos), else $XDG_PICTURES_DIR, else ~/Pictures.
    static std::filesystem::path PicturesFolder();
    // Empty goes back to the default.
    static void SetPicturesFolder(std::filesystem::path folder);
    // The names a file chooser offers: the endings ListPictures takes, in both cases.
    static std::vector<std::string> PicturePatterns();
    // The regular files of `folder` named .png, .jpg or .jpeg (any case), sorted by name.
    static std::vector<std::filesystem::path> ListPictures(const std::filesystem::path& folder);
    // Width and height from a PNG or JPEG header, without decoding; none when it is neither.
    static std::optional<std::pair<int, int>> ProbeSize(const std::vector<std::uint8_t>& bytes);
    // Read, checked, decoded, rescaled to the avatar's height and encoded as JPEG.
    static PreparedAvatar Prepare(const std::filesystem::path& path);
};

}  // namespace Kelvo3D::UI
