#pragma once
// A CPU-side RGBA8 image. The renderer uploads it on first use and again when Version() changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {

class Texture {
public:
    Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name = {});

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint8_t>& Pixels() const { return _rgba; }  // rows top to bottom
    const std::string& Name() const { return _name; }
    std::uint64_t Version() const { return _version; }
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);

private:
    int _width;
    int _height;
    std::vector<std::uint8_t> _rgba;
    std::string _name;
    std::uint64_t _version;
};

}  // namespace Kelvo3D::Platform
