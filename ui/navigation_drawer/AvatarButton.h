#pragma once
// The round picture at the top of a side menu: the user's avatar, or a default figure when there
// is none. The picture is cut to a circle (cropped to the centred square first) and ringed; a
// badge marks account users. A release on it raises OnClickUp only where the layout lets the
// avatar be changed (the user menu's).

#include <cstdint>
#include <optional>
#include <span>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/render/RgbaImage.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Image;
}

namespace Kelvo3D::UI {

class AvatarButton : public UIBase {
public:
    Platform::Ref<Platform::Image> _imgAvatar;
    Platform::Ref<Platform::SceneObject> _defaultIcon;
    Platform::Ref<Platform::SceneObject> _outline;
    Platform::Ref<Platform::SceneObject> _kelvoLogo;
    bool _canUploadAvatar = false;

    Platform::Event<> OnClickUp;

    // None shows the default figure.
    void SetAvatar(std::optional<Platform::RgbaImage> image);
    // Encoded PNG or JPEG; bytes that do not decode show the default figure.
    void SetAvatar(std::span<const std::uint8_t> imageData);
    const std::optional<Platform::RgbaImage>& GetAvatar() const { return _avatar; }
    void SetActiveAvatarLogo(bool active);

    // The picture as shown: the centred square of `image`, outside its inscribed circle clear.
    static Platform::RgbaImage CircleCut(const Platform::RgbaImage& image);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::optional<Platform::RgbaImage> _avatar;
    Platform::ScopedSubscription _click;
};

}  // namespace Kelvo3D::UI
