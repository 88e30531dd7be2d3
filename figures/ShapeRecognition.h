#pragma once
// The native shape-recognition library as the figures see it: loaded at run time by its file
// name, asked for the closed contour around a point of an RGB image, answering in image pixels.
// It is not the capture of that image (ContourBuilder does that) and it knows nothing of the
// scene.
//
// Where the library is looked for, in order: the folder named by $KELVO_NATIVE_LIB_DIR, the
// folder of the running executable, that folder's ../lib (the build and install layouts), then
// the dynamic loader's own search (LD_LIBRARY_PATH, the cache, the system folders). A missing
// library or entry point is one error in the log for the life of the loader and no contour after
// that, never a crash. What the library hands back is checked before it is believed.
//
// Frame thread only: the library keeps its answer in its own memory between two calls.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace Kelvo3D::Figures {

class ShapeRecognition {
public:
    static constexpr std::string_view LIBRARY_FILE = "libShapeRecognition_64bit.so";
    static constexpr std::string_view DIRECTORY_VARIABLE = "KELVO_NATIVE_LIB_DIR";

    // The loader of the process, searched as above.
    static ShapeRecognition& Shared();
    // The folders searched before the loader's own, as above, for this process and environment.
    static std::vector<std::filesystem::path> DefaultDirectories();

    // Looks in `directories` in order, then in the loader's own search when `useLoaderSearch`.
    ShapeRecognition(std::vector<std::filesystem::path> directories, bool useLoaderSearch);
    ~ShapeRecognition();
    ShapeRecognition(const ShapeRecognition&) = delete;
    ShapeRecognition& operator=(const ShapeRecognition&) = delete;

    // Loads on the first call; later calls answer the same without looking again.
    bool Load();
    // Empty until loaded; the loader's own search reports the bare file name.
    const std::string& LoadedFrom() const { return _loadedFrom; }

    // The contour around `target` (pixels, origin bottom-left) in `rgb`, which holds
    // width × height × 3 bytes with rows from the bottom of the picture upward. Image pixel
    // coordinates, same origin, in contour order; empty when there is none, when the library is
    // missing, or when the library's answer does not hold together (logged).
    std::vector<Platform::Vector2> FindContour(int width, int height, std::span<const std::uint8_t> rgb,
                                               const Platform::Vector2& target, float quality);

    // Believes a raw answer only when it is whole: a null pointer or zero length is no contour;
    // a negative or odd length, more points than the image has pixels, or a point outside the
    // image is refused with `error` saying why (nullopt). Exposed so the checks can be tested
    // without a misbehaving library.
    static std::optional<std::vector<Platform::Vector2>> ReadContour(const int* data, int length, int width,
                                                                     int height, std::string& error);

private:
    using FindFunction = void (*)(int, int, const unsigned char*, float, float, float);
    using ContourFunction = const int* (*)(int*);

    std::vector<std::filesystem::path> _directories;
    bool _useLoaderSearch;
    bool _attempted = false;
    void* _handle = nullptr;
    FindFunction _find = nullptr;
    ContourFunction _getContour = nullptr;
    std::string _loadedFrom;
};

}  // namespace Kelvo3D::Figures
