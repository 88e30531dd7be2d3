#pragma once
// Pictures for the user interface made from image file bytes (PNG or JPEG), such as the scene
// previews on the dashboard. The bytes come from the cloud, so bad ones give no picture rather
// than a crash.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::Platform {

// A whole texture shown as one picture.
struct Sprite {
    std::shared_ptr<Platform::Texture> Texture;
    Platform::Vector2 Pivot{0.5f, 0.5f};  // fraction of the size
    float PixelsPerUnit = 100.0f;
    int Width() const { return Texture ? Texture->Width() : 0; }
    int Height() const { return Texture ? Texture->Height() : 0; }
};

class Texture2DUtility {
public:
    static constexpr float PIXELS_PER_UNIT = 100.0f;

    // Empty (and `error`, when given, says why) for bytes that are not a readable PNG or JPEG.
    static std::optional<Sprite> ImageDataToSprite(std::span<const std::uint8_t> imageData,
                                                   std::string* error = nullptr);
};

}  // namespace Kelvo3D::Platform
