/*
 * Lets callers deal in bare textures rather than sprite assets: RegisterSprite wraps one for
 * storage, LoadSprite unwraps it and treats an asset without a texture as missing.
 */
#include "ui/icons/SpriteAsset.h"

#include "platform/host/Log.h"

namespace Kelvo3D::UI {

void RegisterSprite(std::string path, std::shared_ptr<Platform::Texture> texture) {
    SpriteAsset::Register(std::move(path), std::move(texture));
}

std::shared_ptr<Platform::Texture> LoadSprite(std::string_view path) {
    if (auto asset = SpriteAsset::Load(path); asset && asset->Sprite().Texture) return asset->Sprite().Texture;
    Platform::Log::Warning("No sprite stored under \"" + std::string(path) + "\"");
    return nullptr;
}

}  // namespace Kelvo3D::UI
