/*
 * Decodes image file bytes and wraps the pixels in a centred sprite with a texture of its own.
 */
#include "platform/render/Texture2DUtility.h"

#include "platform/render/RgbaImage.h"

namespace Kelvo3D::Platform {

std::optional<Sprite> Texture2DUtility::ImageDataToSprite(std::span<const std::uint8_t> imageData,
                                                          std::string* error) {
    auto image = Platform::DecodeImage(imageData, error);
    if (!image) return std::nullopt;
    Sprite sprite;
    // The decoded buffer already matches its size, so the texture's check holds; moving it avoids
    // copying the pixels.
    sprite.Texture = std::make_shared<Platform::Texture>(image->Width, image->Height, std::move(image->Rgba));
    sprite.Pivot = {0.5f, 0.5f};
    sprite.PixelsPerUnit = PIXELS_PER_UNIT;
    return sprite;
}

}  // namespace Kelvo3D::Platform
