/*
 * Turns an RGB image and a target point into contour points by calling a native library opened at
 * run time with dlopen. FindContour checks the image, calls Load, then uses the two entry points
 * as a fixed pair: the first analyses the image, the second returns a pointer and a length, which
 * ReadContour checks and copies. Load does its work once and keeps the outcome, so after a failure
 * further calls return an empty contour without searching or logging again. A non-null _handle
 * means that both entry points are set.
 */
#include "figures/ShapeRecognition.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

#include "platform/host/Log.h"

namespace Kelvo3D::Figures {

namespace {

// The library keeps one contour per call; anything near this is a broken answer, not a shape.
constexpr std::int64_t MAX_CONTOUR_INTS = 1ll << 24;

// On Linux /proc/self/exe links to the running binary, so the result doesn't depend on the working
// directory. The error_code overload doesn't throw for a failed read; the caller gets an empty
// path.
std::filesystem::path ExecutableDirectory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

}  // namespace

ShapeRecognition& ShapeRecognition::Shared() {
    static ShapeRecognition shared(DefaultDirectories(), true);
    return shared;
}

std::vector<std::filesystem::path> ShapeRecognition::DefaultDirectories() {
    std::vector<std::filesystem::path> directories;
    // An empty value is skipped like an unset one: an empty folder joined with the file name gives
    // the bare name, which dlopen would look up in its own search path, ahead of the other
    // folders.
    if (const char* configured = std::getenv(std::string(DIRECTORY_VARIABLE).c_str()); configured && *configured)
        directories.emplace_back(configured);
    if (const auto executable = ExecutableDirectory(); !executable.empty()) {
        directories.push_back(executable);
        // Normalised as text only: /opt/app/bin becomes /opt/app/lib.
        directories.push_back((executable / ".." / "lib").lexically_normal());
    }
    return directories;
}

ShapeRecognition::ShapeRecognition(std::vector<std::filesystem::path> directories, bool useLoaderSearch)
    : _directories(std::move(directories)), _useLoaderSearch(useLoaderSearch) {}

ShapeRecognition::~ShapeRecognition() {
    if (_handle) dlclose(_handle);
}

bool ShapeRecognition::Load() {
    if (_attempted) return _handle != nullptr;
    _attempted = true;

    const std::string file(LIBRARY_FILE);
    std::string looked;
    std::string failure;  // why a library that is there would not load: more useful than "not found"
    // The first dlerror() clears any stale message. Only the first failure for a file that exists
    // is kept, so a "no such file" from another folder can't hide it. RTLD_NOW makes unresolved
    // functions fail here rather than in a later call.
    auto tryOpen = [&](const std::string& path) {
        dlerror();
        _handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (_handle) {
            _loadedFrom = path;
        } else if (const char* why = dlerror(); why && failure.empty() && std::filesystem::exists(path)) {
            failure = why;
        }
        return _handle != nullptr;
    };
    for (const auto& directory : _directories) {
        looked += (looked.empty() ? "" : ", ") + directory.string();
        if (tryOpen((directory / file).string())) break;
    }
    if (!_handle && _useLoaderSearch) {
        looked += std::string(looked.empty() ? "" : ", ") + "the loader's search path";
        if (!tryOpen(file) && failure.empty()) {
            if (const char* why = dlerror()) failure = why;
        }
    }
    if (!_handle) {
        Platform::Log::Error("Shape recognition: " + file + " could not be loaded (looked in " + looked + ")" +
                             (failure.empty() ? "" : ": " + failure) + "; sketches cannot be drawn");
        return false;
    }

    _find = reinterpret_cast<FindFunction>(dlsym(_handle, "SetImageAndFindTargetContour"));
    _getContour = reinterpret_cast<ContourFunction>(dlsym(_handle, "GetTargetContour"));
    if (!_find || !_getContour) {
        Platform::Log::Error("Shape recognition: " + _loadedFrom +
                             " lacks SetImageAndFindTargetContour or GetTargetContour; sketches cannot be drawn");
        // Back to the unloaded state, so the destructor won't close the handle twice. The search
        // does not resume in the remaining folders.
        dlclose(_handle);
        _handle = nullptr;
        _find = nullptr;
        _getContour = nullptr;
        _loadedFrom.clear();
        return false;
    }
    return true;
}

std::vector<Platform::Vector2> ShapeRecognition::FindContour(int width, int height, std::span<const std::uint8_t> rgb,
                                                             const Platform::Vector2& target, float quality) {
    // The library receives no buffer size, so this is the only check that the bytes match the
    // dimensions: 640 x 480 needs 921600. Widening before the multiplication avoids int overflow.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        Platform::Log::Error("Shape recognition: an image of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels cannot be " + std::to_string(rgb.size()) +
                             " bytes of RGB");
        return {};
    }
    if (!Load()) return {};
    _find(width, height, rgb.data(), target.x, target.y, quality);
    int length = 0;
    const int* data = _getContour(&length);
    std::string error;
    // Copied right away: the library may reuse that memory on its next call.
    auto contour = ReadContour(data, length, width, height, error);
    if (!contour) {
        Platform::Log::Error("Shape recognition: the contour was refused: " + error);
        return {};
    }
    return std::move(*contour);
}

std::optional<std::vector<Platform::Vector2>> ShapeRecognition::ReadContour(const int* data, int length, int width,
                                                                            int height, std::string& error) {
    if (data == nullptr || length == 0) return std::vector<Platform::Vector2>{};
    if (length < 0 || length % 2 != 0) {
        error = "its length " + std::to_string(length) + " is not an even count of coordinates";
        return std::nullopt;
    }
    // Computed in 64 bits because the product can exceed an int. A 4 x 4 image allows 16 points,
    // so a length of 32 passes and 34 is refused.
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    if (length / 2 > pixels || length > MAX_CONTOUR_INTS) {
        error = "it has " + std::to_string(length / 2) + " points, more than the image has pixels";
        return std::nullopt;
    }
    std::vector<Platform::Vector2> points;
    points.reserve(static_cast<std::size_t>(length / 2));
    // The even length checked above keeps data[i + 1] in range. One bad point refuses the whole
    // contour.
    for (int i = 0; i < length; i += 2) {
        const int x = data[i];
        const int y = data[i + 1];
        // The far edge is allowed: an outline may run along the last pixel's outer side.
        if (x < 0 || y < 0 || x > width || y > height) {
            error = "point (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                    std::to_string(width) + " x " + std::to_string(height) + " image";
            return std::nullopt;
        }
        points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return points;
}

}  // namespace Kelvo3D::Figures
