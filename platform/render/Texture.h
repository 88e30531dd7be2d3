#pragma once
// A CPU-side RGBA8 image. The renderer uploads it on first use and again when Version() changes.
// An image painted in code may be given as its painter: the pixels are made the first time they
// are read, so a catalogue of textured materials costs nothing until something draws with one.
// Not thread-safe: the frame thread reads textures.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {

class Texture {
public:
    using Painter = std::function<std::vector<std::uint8_t>()>;

    Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name = {});
    // `paint` must return width × height × 4 bytes; it runs once, on the first Pixels().
    Texture(int width, int height, Painter paint, std::string name = {});

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint8_t>& Pixels() const;  // rows top to bottom
    const std::string& Name() const { return _name; }
    std::uint64_t Version() const { return _version; }
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);

private:
    int _width;
    int _height;
    mutable std::vector<std::uint8_t> _rgba;
    mutable Painter _paint;
    std::string _name;
    std::uint64_t _version;
};

}  // namespace Kelvo3D::Platform
