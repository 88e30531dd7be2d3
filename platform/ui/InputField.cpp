/*
 * Keeps a field's text, caret and focus in step with its labels and the system keyboard. Setters,
 * typing and deleting all end in Assign, which applies the limit, clamps the caret, refreshes the
 * labels and raises the change event. The text is stored as UTF-8 but edited as code points, so an
 * edit decodes it, changes it and encodes it again. Focus starts in ActivateInputField and ends in
 * DeactivateInputField, whichever way it is lost.
 */
#include "platform/ui/InputField.h"

#include <algorithm>

#include "platform/host/SceneObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

namespace Kelvo3D::Platform {
namespace {

// Besides the control ranges, this drops the Unicode line and paragraph separators, which would
// break a single-line text.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

bool IsEmailCharacter(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    return std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.@").find(c) != std::u32string_view::npos;
}

}  // namespace

std::u32string InputField::Filter(std::u32string_view input) const {
    std::u32string kept;
    for (char32_t c : input) {
        if (IsControl(c)) continue;
        if (ContentType == InputContentType::Email && !IsEmailCharacter(c)) continue;
        kept.push_back(c);
    }
    return kept;
}

void InputField::SetText(std::string_view utf8) { Assign(Filter(DecodeUtf8(utf8)), true); }
void InputField::SetTextWithoutNotify(std::string_view utf8) { Assign(Filter(DecodeUtf8(utf8)), false); }

void InputField::Assign(std::u32string text, bool notify) {
    if (CharacterLimit > 0 && text.size() > CharacterLimit) text.resize(CharacterLimit);
    std::string encoded = EncodeUtf8(text);
    _caret = std::min(_caret, text.size());
    // Setting the same text again neither refreshes the labels nor raises the event.
    if (encoded == _text) return;
    _text = std::move(encoded);
    _caret = std::min(_caret, text.size());
    Refresh();
    // Raised last, so a listener that reads the field finds the new text, caret and labels in
    // place.
    if (notify) OnValueChanged.Raise(_text);
}

std::string InputField::DisplayedText() const {
    if (ContentType != InputContentType::Password) return _text;
    return EncodeUtf8(std::u32string(CountCodePoints(_text), PASSWORD_DOT));
}

void InputField::SetCaretPosition(std::size_t position) { _caret = std::min(position, CountCodePoints(_text)); }

void InputField::ActivateInputField() {
    if (_focused || !IsInteractable()) return;
    // The other field ends first, so its OnEndEdit is raised before this one takes the keyboard.
    if (InputField* other = SystemKeyboard::FocusedField(); other && other != this) other->DeactivateInputField();
    _focused = true;
    _caret = CountCodePoints(_text);
    SystemKeyboard::Show(*this);
    if (EventSystem::CurrentSelected() != &Object()) EventSystem::SetSelected(&Object());
}

void InputField::DeactivateInputField() {
    if (!_focused) return;
    // Cleared before the calls below, so a listener that deactivates the field again returns at
    // the guard and OnEndEdit is not repeated.
    _focused = false;
    if (SystemKeyboard::FocusedField() == this) SystemKeyboard::Hide();
    OnEndEdit.Raise(_text);
}

bool InputField::TypeText(std::string_view utf8) {
    if (!_focused || !IsInteractable()) return false;
    std::u32string text = DecodeUtf8(_text);
    std::u32string insert = Filter(DecodeUtf8(utf8));
    // Cuts the insertion to the room left: limit 10 with 8 present keeps 2 of 5. The inner min
    // stops the unsigned subtraction from wrapping when the text is already longer than the limit.
    if (CharacterLimit > 0) insert.resize(std::min(insert.size(), CharacterLimit - std::min(CharacterLimit, text.size())));
    if (insert.empty()) return true;
    const std::size_t caret = std::min(_caret, text.size());
    text.insert(caret, insert);
    // Moved before Assign, whose listeners should see the caret after the inserted text.
    _caret = caret + insert.size();
    Assign(std::move(text), true);
    return true;
}

bool InputField::Backspace() {
    if (!_focused || !IsInteractable()) return false;
    std::u32string text = DecodeUtf8(_text);
    const std::size_t caret = std::min(_caret, text.size());
    // At the start there is nothing to delete, but the key still counts as taken.
    if (caret == 0) return true;
    text.erase(caret - 1, 1);
    _caret = caret - 1;
    Assign(std::move(text), true);
    return true;
}

bool InputField::Submit() {
    if (!_focused || !IsInteractable()) return false;
    // A listener may end the editing itself; the call below then does nothing.
    OnSubmit.Raise(_text);
    DeactivateInputField();
    return true;
}

void InputField::OnPointerClick(const PointerEventData&) { ActivateInputField(); }

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    // Assign refreshes the labels only when the text changes, so enabling brings them up to date
    // first.
    Refresh();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::Refresh() {
    if (Text* label = TextComponent.Get()) label->Content = DisplayedText();
    if (Text* placeholder = Placeholder.Get()) placeholder->SetEnabled(_text.empty());
}

}  // namespace Kelvo3D::Platform
