/*
 * Finds pictures on disk and turns a chosen one into a scaled avatar with its JPEG bytes. The
 * folder comes from the current host if one was set there, otherwise from the environment.
 * Preparing runs from cheap checks to costly ones: file size, then dimensions read from the
 * header, then decoding, scaling and encoding. A failed check ends the work with a message for the
 * user in Refusal.
 */
#include "ui/user_menu/AvatarFile.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "cloud/KelvoAuth.h"
#include "platform/host/Host.h"

namespace Kelvo3D::UI {
namespace {

constexpr const char* NOT_A_PICTURE = "This file is not a picture that can be read (PNG or JPEG).";

std::string Lower(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which a plain char can hold in non-ASCII names.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The caller has to make sure that at + 1 lies inside the buffer.
int BigEndian16(const std::vector<std::uint8_t>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

}  // namespace

namespace {
// Kept in the host's state rather than in a global, so the chosen folder belongs to one host.
struct FolderOfHost {
    std::filesystem::path Folder;
};
}  // namespace

void AvatarFile::SetPicturesFolder(std::filesystem::path folder) {
    Platform::Host::Current().State<FolderOfHost>().Folder = std::move(folder);
}

// The first non-empty source wins: the host's folder, KELVO_DATA_HOME, XDG_PICTURES_DIR, then
// HOME. With none of them the path is empty, and whether the folder exists is not checked here.
std::filesystem::path AvatarFile::PicturesFolder() {
    if (Platform::Host* host = Platform::Host::TryCurrent())
        if (const auto& own = host->State<FolderOfHost>().Folder; !own.empty()) return own;
    if (const char* data = ::getenv("KELVO_DATA_HOME"); data && *data) return std::filesystem::path(data) / "Pictures";
    if (const char* pictures = ::getenv("XDG_PICTURES_DIR"); pictures && *pictures) return pictures;
    if (const char* home = ::getenv("HOME"); home && *home) return std::filesystem::path(home) / "Pictures";
    return {};
}

std::vector<std::string> AvatarFile::PicturePatterns() {
    return {"*.png", "*.jpg", "*.jpeg", "*.PNG", "*.JPG", "*.JPEG"};
}

std::vector<std::filesystem::path> AvatarFile::ListPictures(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error code overloads keep an unreadable folder from throwing; it gives an empty list.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = Lower(it->path().extension().string());
        if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") continue;
        if (!it->is_regular_file(error)) continue;
        files.push_back(it->path());
        if (files.size() >= MAX_LISTED) break;
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::pair<int, int>> AvatarFile::ProbeSize(const std::vector<std::uint8_t>& b) {
    static constexpr std::uint8_t PNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes cover the 8-byte signature, the chunk length, the IHDR tag and the two 4-byte
    // sizes at 16 and 20.
    if (b.size() >= 24 && std::equal(std::begin(PNG), std::end(PNG), b.begin()) && std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) {
        auto big32 = [&](std::size_t at) {
            return static_cast<std::int64_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
        };
        const std::int64_t width = big32(16), height = big32(20);
        // The upper bound keeps both casts to int in range, and the product taken in Prepare
        // within 64 bits.
        if (width <= 0 || height <= 0 || width > 1 << 30 || height > 1 << 30) return std::nullopt;
        return std::pair{static_cast<int>(width), static_cast<int>(height)};
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    // Walk the JPEG's segments to the first start-of-frame.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // These markers stand alone without a length field, so just their two bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const int length = BigEndian16(b, at + 2);
        if (length < 2) return std::nullopt;
        // C4, C8 and CC fall within the range but do not start a frame.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > b.size()) return std::nullopt;
            // A frame header stores the height before the width, after one byte of sample
            // precision.
            const int height = BigEndian16(b, at + 5), width = BigEndian16(b, at + 7);
            if (width <= 0 || height <= 0) return std::nullopt;
            return std::pair{width, height};
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // leads to 20.
        at += 2 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

PreparedAvatar AvatarFile::Prepare(const std::filesystem::path& path) {
    PreparedAvatar result;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        result.Refusal = "This picture could not be opened.";
        return result;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        result.Refusal = "This picture could not be opened.";
        return result;
    }
    if (size > MAX_BYTES) {
        result.Refusal = "This picture is too large: at most 20 MB.";
        return result;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A file that shrank since its size was taken gives a short read and is refused.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        result.Refusal = "This picture could not be opened.";
        return result;
    }
    // The pixel count is known before any pixel memory is taken.
    const auto dimensions = ProbeSize(bytes);
    if (!dimensions) {
        result.Refusal = NOT_A_PICTURE;
        return result;
    }
    // Widened before multiplying, since the product of two large sides can exceed an int.
    if (static_cast<std::int64_t>(dimensions->first) * dimensions->second > MAX_PIXELS) {
        result.Refusal = "This picture is too large: at most 50 megapixels.";
        return result;
    }
    const std::optional<Platform::RgbaImage> image = Platform::DecodeImage(bytes);
    // A readable header does not guarantee intact pixel data, so decoding can still fail.
    if (!image || image->Empty()) {
        result.Refusal = NOT_A_PICTURE;
        return result;
    }
    result.Image = Cloud::KelvoAuth::ScaleAvatar(*image);
    // Encodes the scaled picture, so the JPEG matches Image and not the file on disk.
    result.Jpeg = Platform::EncodeJpeg(*result.Image, JPEG_QUALITY);
    return result;
}

}  // namespace Kelvo3D::UI
