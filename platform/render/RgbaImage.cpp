/*
 * Converts between RGBA pictures in memory and PNG or JPEG bytes, and saves the encoded forms to
 * disk. Decoding reads the header, checks the size, allocates the image and only then reads
 * pixels. Failures travel two ways: encoders throw, while decoders return an empty optional for
 * bad input and the write functions return a message when the folder or file fails. Each call sets
 * up and releases its own codec state.
 */
#include "platform/render/RgbaImage.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/io/AtomicFile.h"

namespace Kelvo3D::Platform {
namespace {

// Each side is widened before multiplying, because int would overflow on large sizes: 30000x30000
// needs 3,600,000,000 bytes.
std::size_t ByteCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
}

// The codecs receive a bare pointer with no length, so this check keeps them from reading past the
// end of Rgba. A zero side is refused too.
void CheckConsistent(const RgbaImage& image, const char* operation) {
    if (image.Width <= 0 || image.Height <= 0 || image.Width > MAX_IMAGE_DIMENSION ||
        image.Height > MAX_IMAGE_DIMENSION || image.Rgba.size() != ByteCount(image.Width, image.Height))
        throw std::invalid_argument(std::string(operation) + ": " + std::to_string(image.Rgba.size()) +
                                    " bytes do not make a " + std::to_string(image.Width) + "x" +
                                    std::to_string(image.Height) + " RGBA image");
}

// Checked before any pixel memory is taken: the header is the attacker's to choose.
bool SizeAcceptable(std::int64_t width, std::int64_t height, const char* format, std::string* error) {
    // 16384x4096 is exactly 67,108,864 pixels and passes; 16384x4097 fails on the product although
    // both sides are within range.
    if (width > 0 && height > 0 && width <= MAX_IMAGE_DIMENSION && height <= MAX_IMAGE_DIMENSION &&
        width * height <= MAX_IMAGE_PIXELS)
        return true;
    if (error)
        *error = std::string(format) + ": image size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is outside the accepted 1.." + std::to_string(MAX_IMAGE_DIMENSION) + " per side, " +
                 std::to_string(MAX_IMAGE_PIXELS) + " pixels";
    return false;
}

void Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Destroys the codec instance on every way out of a function, throws included. A null handle is
// accepted, so callers test Handle after construction; a copy would destroy the same instance
// twice.
struct TurboJpegHandle {
    tjhandle Handle;
    explicit TurboJpegHandle(tjhandle handle) : Handle(handle) {}
    ~TurboJpegHandle() {
        if (Handle) tjDestroy(Handle);
    }
    TurboJpegHandle(const TurboJpegHandle&) = delete;
    TurboJpegHandle& operator=(const TurboJpegHandle&) = delete;
};

// The folder may not exist yet (a screenshot folder before its first shot).
std::string WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> contents) {
    // A bare file name such as shot.png has an empty parent path, so the current folder stands in
    // for it.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return "could not create folder " + folder.string() + ": " + code.message();
    return AtomicFile::Replace(path, contents);
}

}  // namespace

// Negative sides count as zero for the buffer, since cast to size_t they would ask for an enormous
// allocation. Width and Height keep the values given.
RgbaImage::RgbaImage(int width, int height)
    : Width(width), Height(height), Rgba(ByteCount(std::max(width, 0), std::max(height, 0)), 0) {}

std::uint8_t* RgbaImage::Pixel(int x, int y) {
    return const_cast<std::uint8_t*>(static_cast<const RgbaImage&>(*this).Pixel(x, y));
}

const std::uint8_t* RgbaImage::Pixel(int x, int y) const {
    // The bounds come from Width and Height, not from Rgba.size(), so code that changes these
    // public fields must keep all three in step.
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        throw std::out_of_range("RgbaImage::Pixel: (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside " + std::to_string(Width) + "x" + std::to_string(Height));
    // In an image 10 pixels wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    return Rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4u;
}

// The simplified libpng interface reports every error (including those libpng raises with
// longjmp internally) as a zero return with a message, so no setjmp crosses our frames.
// Compressed once, into a buffer of the largest size the image can take, at libpng's fast
// setting: screenshots and previews are saved while the user waits, and a few more bytes
// matter less than the time (asking for the size first compressed everything twice).
std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
    CheckConsistent(image, "EncodePng");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGBA;
    png.flags = PNG_IMAGE_FLAG_FAST;
    // The macro works from width, height and format, so those must be set first. The write call
    // takes size as the buffer's capacity and sets it to the bytes written, to which the vector is
    // then cut.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.Rgba.data(), 0, nullptr))
        throw std::runtime_error(std::string("EncodePng: ") + png.message);
    bytes.resize(size);
    return bytes;
}

std::optional<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        Fail(error, std::string("PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    // libpng holds read state from here until the read finishes, so an early return has to release
    // it with png_image_free.
    if (!SizeAcceptable(png.width, png.height, "PNG", error)) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Reading the header filled in the file's own format; replacing it makes libpng convert
    // palette, grey or 16-bit pictures to 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    RgbaImage image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.Rgba.data(), 0, nullptr)) {
        Fail(error, std::string("PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::vector<std::uint8_t> EncodeJpeg(const RgbaImage& image, int quality) {
    CheckConsistent(image, "EncodeJpeg");
    TurboJpegHandle tj(tjInitCompress());
    if (!tj.Handle) throw std::runtime_error(std::string("EncodeJpeg: ") + tjGetErrorStr2(nullptr));
    // Starting from null lets TurboJPEG allocate the output, which must therefore go back through
    // tjFree, after a failure as well.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.Handle, image.Rgba.data(), image.Width, 0, image.Height, TJPF_RGBA, &out, &size, TJSAMP_420,
                    std::clamp(quality, 1, 100), 0) != 0) {
        std::string message = tjGetErrorStr2(tj.Handle);
        tjFree(out);
        throw std::runtime_error("EncodeJpeg: " + message);
    }
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

std::optional<RgbaImage> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) {
        Fail(error, "JPEG: no data");
        return std::nullopt;
    }
    TurboJpegHandle tj(tjInitDecompress());
    if (!tj.Handle) {
        Fail(error, std::string("JPEG: ") + tjGetErrorStr2(nullptr));
        return std::nullopt;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.Handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colorspace) != 0) {
        Fail(error, std::string("JPEG: ") + tjGetErrorStr2(tj.Handle));
        return std::nullopt;
    }
    if (!SizeAcceptable(width, height, "JPEG", error)) return std::nullopt;
    RgbaImage image(width, height);
    // A warning means part of the picture was made up (truncated or corrupt data): that is a
    // failed read, not a picture. LIMITSCANS stops progressive files built to burn CPU.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(tj.Handle, bytes.data(), static_cast<unsigned long>(bytes.size()), image.Rgba.data(), width, 0,
                      height, TJPF_RGBA, flags) != 0) {
        Fail(error, std::string("JPEG: ") + tjGetErrorStr2(tj.Handle));
        return std::nullopt;
    }
    return image;
}

std::optional<RgbaImage> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    static constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first because std::equal would read eight bytes however short the span
    // is.
    if (bytes.size() >= sizeof PNG_SIGNATURE && std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin()))
        return DecodePng(bytes, error);
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return DecodeJpeg(bytes, error);
    Fail(error, "image: neither a PNG nor a JPEG file");
    return std::nullopt;
}

// Encoding finishes before the file system is touched, so an image that cannot be encoded throws
// and leaves the folder and any old file alone.
std::string WritePng(const std::filesystem::path& path, const RgbaImage& image) {
    return WriteFile(path, EncodePng(image));
}

std::string WriteJpeg(const std::filesystem::path& path, const RgbaImage& image, int quality) {
    return WriteFile(path, EncodeJpeg(image, quality));
}

}  // namespace Kelvo3D::Platform
