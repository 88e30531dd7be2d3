#pragma once
// A one-shot text edit on the system keyboard for panels that have no input field of their own
// (the dashboard's rename). Open() brings the keyboard up with a starting text; each frame the
// wrapper looks at it: a finished edit calls `done(text)`, and any end of the edit — finished,
// cancelled, focus lost — then calls `cancel` and forgets the keyboard and both callbacks. So a
// finished edit calls done and cancel in the same frame, in that order.
//
// The keyboard edits a hidden input field on a child of this component's object.
#include <functional>
#include <string>
#include <string_view>

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"

namespace Kelvo3D::Platform {
class InputField;
}

namespace Kelvo3D::Platform {

enum class KeyboardStatus { Visible, Done, Canceled, LostFocus };

class TouchScreenKeyboardWrapper : public Platform::Component {
public:
    using DoneHandler = std::function<void(const std::string& text)>;
    using CancelHandler = std::function<void()>;

    // A keyboard already open is dropped without calling its callbacks.
    void Open(std::string_view text, DoneHandler done, CancelHandler cancel);
    bool IsOpen() const { return _open; }
    // The open keyboard's status; Canceled when none is open.
    KeyboardStatus Status() const;
    // The text being edited ("" when none is open).
    std::string Text() const;

protected:
    void OnUpdate() override;
    void OnDestroy() override;

private:
    Platform::InputField& Field();
    void Forget();

    Platform::Ref<Platform::InputField> _field;
    bool _open = false;
    bool _submitted = false;
    DoneHandler _done;
    CancelHandler _cancel;
};

}  // namespace Kelvo3D::Platform
