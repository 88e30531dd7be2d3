/*
 * Routes presses of one bound button to the callback set last: Bind subscribes, and Initialize
 * swaps label and callback without touching that subscription.
 */
#include "ui/emoji/ActionButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Kelvo3D::UI {

void ActionButton::Bind(Platform::Button& button, Platform::Text& label) {
    _button = &button;
    _label = &label;
    // The handler captures this; held as a member, the subscription ends with the component.
    _clickSubscription = button.OnClick.SubscribeScoped([this] { HandleClick(); });
}

void ActionButton::Initialize(std::string text, std::function<void()> callback) {
    if (Platform::Text* label = _label.Get()) label->Content = std::move(text);
    _callback = std::move(callback);
}

std::string ActionButton::Text() const {
    const Platform::Text* label = _label.Get();
    return label ? label->Content : std::string();
}

void ActionButton::HandleClick() {
    // A copy: the handler may initialize this button again.
    if (std::function<void()> callback = _callback) callback();
}

}  // namespace Kelvo3D::UI
