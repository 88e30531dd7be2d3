/*
 * Shows the menu's round avatar and passes its clicks on. Both SetAvatar forms end in the one
 * taking an image, which keeps the uncut picture, gives a circular copy to the image widget and
 * switches between the picture with its ring and the default figure. Clicks are heard between
 * OnEnable and OnDisable.
 */
#include "ui/navigation_drawer/AvatarButton.h"

#include <algorithm>
#include <cmath>

#include "platform/host/SceneObject.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Kelvo3D::UI {

// Takes the largest centred square: 200 × 120 gives side 120, left 40, top 0. The half-pixel shift
// below measures from pixel centres, which keeps the circle symmetric.
Platform::RgbaImage AvatarButton::CircleCut(const Platform::RgbaImage& image) {
    const int side = std::min(image.Width, image.Height);
    Platform::RgbaImage cut(side, side);
    if (side == 0) return cut;
    const int left = (image.Width - side) / 2;
    const int top = (image.Height - side) / 2;
    const float radius = side * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = x + 0.5f - radius;
            const float dy = y + 0.5f - radius;
            // One pixel of soft edge, so the circle is not jagged.
            const float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            const std::uint8_t* from = image.Pixel(left + x, top + y);
            std::uint8_t* to = cut.Pixel(x, y);
            std::copy(from, from + 3, to);
            // The soft edge scales the picture's own alpha, so transparent parts stay transparent:
            // alpha 200 at coverage 0.5 becomes 100.
            to[3] = static_cast<std::uint8_t>(std::lround(from[3] * coverage));
        }
    return cut;
}

void AvatarButton::SetAvatar(std::optional<Platform::RgbaImage> image) {
    // An image without pixels counts as no avatar, so GetAvatar never returns an empty one.
    if (image && image->Empty()) image.reset();
    _avatar = std::move(image);
    if (auto* picture = _imgAvatar.Get()) {
        if (_avatar) {
            Platform::RgbaImage cut = CircleCut(*_avatar);
            picture->Sprite = std::make_shared<Platform::Texture>(cut.Width, cut.Height, std::move(cut.Rgba), "avatar");
        } else {
            picture->Sprite = nullptr;
        }
        picture->Object().SetActive(_avatar.has_value());
    }
    if (auto* icon = _defaultIcon.Get()) icon->SetActive(!_avatar);
    if (auto* outline = _outline.Get()) outline->SetActive(_avatar.has_value());
}

void AvatarButton::SetAvatar(std::span<const std::uint8_t> imageData) {
    SetAvatar(imageData.empty() ? std::nullopt : Platform::DecodeImage(imageData));
}

void AvatarButton::SetActiveAvatarLogo(bool active) {
    if (auto* logo = _kelvoLogo.Get()) logo->SetActive(active);
}

void AvatarButton::OnEnable() {
    // _canUploadAvatar is read at the click, so it may be set after the subscription is made.
    if (auto* button = Object().GetComponent<Platform::Button>())
        _click = button->OnClick.SubscribeScoped([this] {
            if (_canUploadAvatar) OnClickUp.Raise();
        });
}

void AvatarButton::OnDisable() { _click = {}; }

}  // namespace Kelvo3D::UI
