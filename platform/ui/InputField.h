#pragma once
// A single-line text entry. A click gives it keyboard focus (and brings up the system keyboard);
// pressing anything else, disabling it or Submit() takes the focus away and raises OnEndEdit.
// While focused, TypeText inserts at the caret and Backspace deletes before it; both raise
// OnValueChanged when the text changes.
//
// The text is always valid UTF-8 (malformed input becomes U+FFFD); control characters are
// dropped; CharacterLimit counts code points (0: none); the Email content type accepts only the
// characters of an address; Password shows one dot per character. Editing is refused while the
// field is not focused or not interactable; SetText works any time and respects the limit.

#include <string>
#include <string_view>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/Selectable.h"

namespace Kelvo3D::Platform {

class Text;

enum class InputContentType { Standard, Email, Password };

class InputField : public Selectable, public PointerClickHandler {
public:
    static constexpr char32_t PASSWORD_DOT = 0x2022;

    Ref<Text> TextComponent;  // shows the text (or dots)
    Ref<Text> Placeholder;    // shown while the text is empty
    InputContentType ContentType = InputContentType::Standard;
    std::size_t CharacterLimit = 0;

    Event<const std::string&> OnValueChanged;
    Event<const std::string&> OnEndEdit;
    Event<const std::string&> OnSubmit;

    const std::string& GetText() const { return _text; }
    void SetText(std::string_view utf8);
    void SetTextWithoutNotify(std::string_view utf8);
    std::string DisplayedText() const;

    bool IsFocused() const { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // In code points from the start; clamped to the text.
    std::size_t CaretPosition() const { return _caret; }
    void SetCaretPosition(std::size_t position);

    // False when the field does not take keys (not focused, not interactable).
    bool TypeText(std::string_view utf8);
    bool Backspace();
    // Raises OnSubmit, then ends editing (OnEndEdit).
    bool Submit();

    void OnPointerClick(const PointerEventData& event) override;
    void OnDeselect() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::u32string Filter(std::u32string_view input) const;
    void Assign(std::u32string text, bool notify);
    void Refresh();

    std::string _text;
    std::size_t _caret = 0;
    bool _focused = false;
};

}  // namespace Kelvo3D::Platform
