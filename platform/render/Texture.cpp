/*
 * Holds pixels, or the painter that will make them, together with a version that tells a cache
 * when its copy is stale. Versions come from one process-wide counter, so two textures do not
 * share a number even if one is created at the other's old address.
 */
#include "platform/render/Texture.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Platform {
namespace {

std::uint64_t NextVersion() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

void Check(int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width < 0 || height < 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
        throw std::invalid_argument("Texture: " + std::to_string(rgba.size()) + " bytes do not make a " +
                                    std::to_string(width) + "x" + std::to_string(height) + " RGBA image");
}

}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name)
    : _width(width), _height(height), _rgba(std::move(rgba)), _name(std::move(name)), _version(NextVersion()) {
    Check(_width, _height, _rgba);
}

Texture::Texture(int width, int height, Painter paint, std::string name)
    : _width(width), _height(height), _paint(std::move(paint)), _name(std::move(name)), _version(NextVersion()) {
    if (width < 0 || height < 0 || !_paint)
        throw std::invalid_argument("Texture: a painted " + std::to_string(width) + "x" + std::to_string(height) +
                                    " image needs a size of at least 0x0 and a painter");
}

// Painting leaves the version alone: nobody could have read earlier pixels, so no copy is out of
// date.
const std::vector<std::uint8_t>& Texture::Pixels() const {
    if (_paint) {
        // A painter that fails stays, so every read fails alike instead of one seeing no pixels.
        std::vector<std::uint8_t> rgba = _paint();
        // Checked before storing, so a painter returning the wrong number of bytes throws and the
        // texture stays unpainted.
        Check(_width, _height, rgba);
        _rgba = std::move(rgba);
        _paint = nullptr;
    }
    return _rgba;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    Check(width, height, rgba);
    _width = width;
    _height = height;
    _rgba = std::move(rgba);
    // A painter still waiting must go, or the next Pixels() would overwrite the new image.
    _paint = nullptr;
    _version = NextVersion();
}

}  // namespace Kelvo3D::Platform
