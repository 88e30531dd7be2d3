#include "platform/ui/TouchScreenKeyboardWrapper.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/SystemKeyboard.h"

namespace Kelvo3D::Platform {

Platform::InputField& TouchScreenKeyboardWrapper::Field() {
    if (Platform::InputField* field = _field.Get(); field && !field->Object().IsDestroying()) return *field;
    auto& object = Platform::SceneObject::Create("KeyboardInput");
    object.SetParent(&Object(), false);
    auto& field = object.AddComponent<Platform::InputField>();
    // The field is ours alone, so its submit can only be this keyboard's "done".
    field.OnSubmit.Subscribe([this](const std::string&) { _submitted = true; });
    _field = &field;
    return field;
}

void TouchScreenKeyboardWrapper::Open(std::string_view text, DoneHandler done, CancelHandler cancel) {
    Platform::InputField& field = Field();
    // Drop a previous edit quietly before the new one takes the field.
    _open = false;
    field.DeactivateInputField();
    field.SetTextWithoutNotify(text);
    _submitted = false;
    _done = std::move(done);
    _cancel = std::move(cancel);
    _open = true;
    field.ActivateInputField();
}

KeyboardStatus TouchScreenKeyboardWrapper::Status() const {
    const Platform::InputField* field = _field.Get();
    if (!_open || !field) return KeyboardStatus::Canceled;
    if (_submitted) return KeyboardStatus::Done;
    if (!field->IsFocused()) return KeyboardStatus::LostFocus;
    // The system took the keyboard away (back button, another field) without ending the edit.
    if (!Platform::SystemKeyboard::IsVisible() || Platform::SystemKeyboard::FocusedField() != field)
        return KeyboardStatus::Canceled;
    return KeyboardStatus::Visible;
}

std::string TouchScreenKeyboardWrapper::Text() const {
    const Platform::InputField* field = _field.Get();
    return _open && field ? field->GetText() : std::string();
}

void TouchScreenKeyboardWrapper::OnUpdate() {
    if (!_open) return;
    const KeyboardStatus status = Status();
    if (status == KeyboardStatus::Visible) return;
    // Taken out first: a callback may open the keyboard again.
    DoneHandler done = std::move(_done);
    CancelHandler cancel = std::move(_cancel);
    const std::string text = Text();
    Forget();
    if (status == KeyboardStatus::Done && done) done(text);
    if (cancel) cancel();
}

void TouchScreenKeyboardWrapper::OnDestroy() {
    Forget();
}

void TouchScreenKeyboardWrapper::Forget() {
    _open = false;
    _submitted = false;
    _done = nullptr;
    _cancel = nullptr;
    if (Platform::InputField* field = _field.Get(); field && field->IsFocused())
        field->DeactivateInputField();
}

}  // namespace Kelvo3D::Platform
