/*
 * Shows one emoji choice and reports its type when pressed. Bind wires the widgets and the press
 * handler; Initialize then fills them and can be repeated for another emoji.
 */
#include "ui/emoji/EmojiButton.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Kelvo3D::UI {

void EmojiButton::Bind(Platform::Button& button, Platform::Image& icon, Platform::Text& title) {
    _button = &button;
    _imgIcon = &icon;
    _txtTitle = &title;
    _clickSubscription = button.OnClick.SubscribeScoped([this] { HandleClick(); });
}

void EmojiButton::Initialize(const EmojiButtonData& data, bool isShowText, std::function<void(EmojiType)> onClick) {
    _emojiType = data.emojiType;
    _onClick = std::move(onClick);
    if (Platform::Image* icon = _imgIcon.Get()) icon->Sprite = data.icon;
    if (Platform::Text* title = _txtTitle.Get()) {
        title->Content = data.title;
        title->Object().SetActive(isShowText);
    }
}

void EmojiButton::HandleClick() {
    // Read before the callback runs: if that initializes this button with another emoji, OnClick
    // below still reports the one pressed.
    const EmojiType type = _emojiType;
    // A copy: the handler may initialize this button again for the next screen.
    if (std::function<void(EmojiType)> onClick = _onClick) onClick(type);
    // Raised after the callback, and also when none is set.
    OnClick.Raise(type);
}

}  // namespace Kelvo3D::UI
