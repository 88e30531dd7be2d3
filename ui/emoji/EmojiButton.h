#pragma once
// One emoji of the mood survey: an icon with its title below, pressed to answer. The panel
// keeps three of them and initializes each for the screen it shows.
//
// Not a toggle: pressing reports the emoji and keeps no selection.

#include <functional>
#include <memory>
#include <string>

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "ui/emoji/EmojiType.h"

namespace Kelvo3D::Platform {
class Button;
class Image;
class Text;
class Texture;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

// One emoji as the window's layout draws it.
struct EmojiButtonData {
    EmojiType emojiType = EmojiType::Positive;
    std::shared_ptr<Platform::Texture> icon;
    std::string title;
};

class EmojiButton : public Platform::Component {
public:
    // Raised with the button's type on every press, after the handler given to Initialize.
    Platform::Event<EmojiType> OnClick;

    // Wired by whoever builds the button, before it is initialized.
    void Bind(Platform::Button& button, Platform::Image& icon, Platform::Text& title);

    // Shows `data` (the title only when `isShowText`); a press calls `onClick` (may be empty)
    // with data.emojiType.
    void Initialize(const EmojiButtonData& data, bool isShowText, std::function<void(EmojiType)> onClick);

    EmojiType Type() const { return _emojiType; }

private:
    void HandleClick();

    Platform::Ref<Platform::Button> _button;
    Platform::Ref<Platform::Image> _imgIcon;
    Platform::Ref<Platform::Text> _txtTitle;
    EmojiType _emojiType = EmojiType::Positive;
    std::function<void(EmojiType)> _onClick;
    Platform::ScopedSubscription _clickSubscription;
};

}  // namespace Kelvo3D::UI
