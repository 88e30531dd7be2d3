#pragma once
// A picture stored among the resources by path ("PrimitiveActorIcons/primitive-cube"), so panels
// find their icons the way they find their layouts. The asset remembers its own path because
// Resources::LoadAll only matches by folder prefix, and "…/primitive-cone" must not answer for a
// hypothetical "…/primitive-cone-small".
//
// Not a texture cache: registering again under a path replaces what was there.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host/Resources.h"
#include "platform/render/Texture.h"
#include "platform/render/Texture2DUtility.h"

namespace Kelvo3D::UI {

class SpriteAsset : public Platform::Asset {
public:
    SpriteAsset(std::string path, Platform::Sprite sprite) : _path(std::move(path)), _sprite(std::move(sprite)) {}

    const std::string& Path() const { return _path; }
    const Platform::Sprite& Sprite() const { return _sprite; }

    // Stores `texture` under `path` in the current host's resources.
    static void Register(std::string path, std::shared_ptr<Platform::Texture> texture) {
        Platform::Sprite sprite;
        sprite.Texture = std::move(texture);
        auto asset = std::make_shared<SpriteAsset>(path, std::move(sprite));
        Platform::Resources::RegisterAsset(std::move(path), std::move(asset));
    }

    // The asset stored exactly under `path`; null when there is none.
    static std::shared_ptr<SpriteAsset> Load(std::string_view path) {
        for (auto& asset : Platform::Resources::LoadAll<SpriteAsset>(path))
            if (asset->Path() == path) return asset;
        return nullptr;
    }

private:
    std::string _path;
    Platform::Sprite _sprite;
};

// Shorthands for the common case of a texture stored as a sprite under a path.
void RegisterSprite(std::string path, std::shared_ptr<Platform::Texture> texture);
// The texture stored under `path`; null, with a warning in the log, when nothing is stored there
// (a missing icon should show as an empty image, not stop a panel from being built).
std::shared_ptr<Platform::Texture> LoadSprite(std::string_view path);

}  // namespace Kelvo3D::UI
