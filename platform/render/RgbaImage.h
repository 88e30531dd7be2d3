#pragma once
// A plain RGBA8 picture in memory (rows top to bottom), and its PNG and JPEG forms: what the
// renderer reads back, what previews and screenshots are saved as, what image files load into.
// Not a GPU texture (see Texture.h) and not the UI widget of the same idea (platform/ui/Image.h).
//
// Decoders take bytes from other people's devices: the size is checked before any pixel memory
// is taken, and every malformed input is an error message, never a crash.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {

struct RgbaImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;  // Width × Height × 4 bytes

    RgbaImage() = default;
    RgbaImage(int width, int height);  // transparent black

    bool Empty() const { return Width == 0 || Height == 0; }
    // Throws std::out_of_range outside the image.
    std::uint8_t* Pixel(int x, int y);
    const std::uint8_t* Pixel(int x, int y) const;
};

// Largest side and largest pixel count a decoder accepts (the latter bounds memory to 256 MiB).
inline constexpr int MAX_IMAGE_DIMENSION = 16384;
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 64ll * 1024 * 1024;

// Encoders throw std::invalid_argument for an image whose bytes do not match its size.
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
// Quality 1–100 (clamped). JPEG has no alpha: it is dropped, and decoding gives opaque pixels.
std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& image, int quality = 90);

// Null on malformed, truncated or oversized input; `error` (when given) says why.
std::optional<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::optional<RgbaImage> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// Either format, told apart by the file signature.
std::optional<RgbaImage> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Replaces the file atomically (temporary file, flush, rename): a reader sees the old picture or
// the new one, never half of one. Empty on success, else what failed.
std::string WritePng(const std::filesystem::path& path, const RgbaImage& image);
std::string WriteJpeg(const std::filesystem::path& path, const RgbaImage& image, int quality = 90);

}  // namespace Kelvo3D::Platform
