#pragma once
// A button with a text label whose label and press handler are given per use, for dialogs
// that reuse the same two buttons with different answers.

#include <functional>
#include <string>

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"

namespace Kelvo3D::Platform {
class Button;
class Text;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

class ActionButton : public Platform::Component {
public:
    // Wired by whoever builds the button, before it is initialized.
    void Bind(Platform::Button& button, Platform::Text& label);

    // Sets the label and replaces the press handler (empty: a press does nothing).
    void Initialize(std::string text, std::function<void()> callback);

    std::string Text() const;

private:
    void HandleClick();

    Platform::Ref<Platform::Button> _button;
    Platform::Ref<Platform::Text> _label;
    std::function<void()> _callback;
    Platform::ScopedSubscription _clickSubscription;
};

}  // namespace Kelvo3D::UI
