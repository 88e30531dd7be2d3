#pragma once
// The application's one general-purpose dialog: header, optional body, up to two styled buttons,
// an optional toggle, input field and scroll view, and a close button over a full-window
// backdrop. Every confirmation, prompt and notice fills a ModalWindowSettings and calls Create;
// answers come only through the callbacks in the settings. There is one dialog at a time, no
// queue: a Create while a dialog is up replaces it (next frame) with all of its actions.
// It is not a place for custom layouts: callers wanting more put objects into the scroll view.
//
// Widget paths (for scripts and UiDriver), all below the resource's root object:
//   ModalWindow/Root                         the panel root, active while a dialog is shown
//   ModalWindow/Root/Backdrop                full-window backdrop (closes when UseClose)
//   ModalWindow/Root/Dialog                  the card
//   ModalWindow/Root/Dialog/Header           header text
//   ModalWindow/Root/Dialog/CloseButton      close button (label: CloseButton/Label)
//   ModalWindow/Root/Dialog/Body             body text
//   ModalWindow/Root/Dialog/ScrollView       scroll view; items go to ScrollView/Viewport/Content
//   ModalWindow/Root/Dialog/Toggle           toggle (Toggle/Box/Checkmark, Toggle/Label)
//   ModalWindow/Root/Dialog/InputField       input field (InputField/Text, InputField/Placeholder)
//   ModalWindow/Root/Dialog/Button1          first button slot (Button1/Label)
//   ModalWindow/Root/Dialog/Button2          second button slot (Button2/Label)

#include <cstdint>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ui/dialog/ModalWindowSettings.h"
#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

// An image whose colour runs from Top (upper edge) to Bottom (lower edge), multiplied with the
// sprite and the image's own colour.
class GradientImage : public Platform::Image {
public:
    static constexpr int BANDS = 16;

    Platform::Vector4 Top{1.0f, 1.0f, 1.0f, 1.0f};
    Platform::Vector4 Bottom{1.0f, 1.0f, 1.0f, 1.0f};

    void Populate(Platform::UiDrawList& list, const Platform::UiPaint& paint) override;
};

// A dialog button: gradient background and label. Reacts on release of a press that began on
// it, wherever the finger is then.
class ModalWindowButton : public UIBase,
                          public Platform::PointerDownHandler,
                          public Platform::PointerUpHandler {
public:
    Platform::Event<> OnClick;

    void Bind(GradientImage& background, Platform::Text& label);
    void Initialize(std::shared_ptr<Platform::Texture> sprite, Platform::Vector4 spriteColorTop,
                    Platform::Vector4 spriteColorBottom, std::string text, Platform::Vector4 textColor);
    void RemoveAllListeners() { OnClick.RemoveAllListeners(); }

    GradientImage* Background() const { return _imgBackground.Get(); }
    Platform::Text* Label() const { return _text.Get(); }

    void OnPointerDown(const Platform::PointerEventData& event) override;
    void OnPointerUp(const Platform::PointerEventData& event) override;

protected:
    void OnDisable() override { _pressedBy = NO_POINTER; }

private:
    static constexpr int NO_POINTER = -1000;

    Platform::Ref<GradientImage> _imgBackground;
    Platform::Ref<Platform::Text> _text;
    int _pressedBy = NO_POINTER;
};

// A toggle with a label. OnClick reports changes only while the toggle is shown, so the state
// set while hidden (Initialize) is never reported.
class ModalWindowToggle : public UIBase {
public:
    Platform::Event<bool> OnClick;

    void Bind(Platform::Toggle& toggle, Platform::Text& label);
    void Initialize(const ToggleSettings& settings);
    void RemoveAllListeners() { OnClick.RemoveAllListeners(); }

    Platform::Toggle* Toggle() const { return _toggle.Get(); }
    Platform::Text* Label() const { return _text.Get(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Platform::Ref<Platform::Toggle> _toggle;
    Platform::Ref<Platform::Text> _text;
};

// A single-line input field whose text is cleared whenever it is hidden, so every dialog opens
// with an empty field showing its placeholder.
class ModalWindowInputField : public UIBase {
public:
    void Bind(Platform::InputField& field);
    void Initialize(const InputFieldSettings& settings);
    std::string GetText() const;

    Platform::InputField* Field() const { return _inputField.Get(); }

protected:
    void OnDisable() override;

private:
    Platform::Ref<Platform::InputField> _inputField;
};

// A vertical scroll area listing caller-supplied objects top to bottom. Objects moved into it
// belong to the dialog: Clear destroys them, so no dialog shows what an earlier one listed.
class ModalWindowScrollView : public UIBase {
public:
    void Bind(Platform::ScrollRect& scrollRect);
    // Moves every live object of the settings, in order, under the content container.
    void Initialize(const ScrollViewSettings& settings);
    void AddItem(Platform::SceneObject& object);
    // Destroys every object in the content container except those in `keep`, which a dialog
    // about to be shown lists again.
    void Clear(const std::vector<Platform::Ref<Platform::SceneObject>>& keep = {});

    Platform::ScrollRect* ScrollRect() const { return _scrollRect.Get(); }
    Platform::SceneObject* Content() const;

private:
    void StackItems();

    Platform::Ref<Platform::ScrollRect> _scrollRect;
};

// The parts of the window; wired by the layout before the window's creation hook runs.
struct ModalWindowParts {
    Platform::Ref<Platform::SceneObject> Dialog;
    Platform::Ref<Platform::Text> Header;
    Platform::Ref<Platform::Text> Body;
    Platform::Ref<ModalWindowInputField> InputField;
    Platform::Ref<ModalWindowScrollView> ScrollView;
    Platform::Ref<ModalWindowButton> Apply;
    Platform::Ref<ModalWindowButton> Cancel;
    Platform::Ref<ModalWindowToggle> Memory;
    Platform::Ref<Platform::Button> Close;
    Platform::Ref<Platform::Button> Background;
};

class ModalWindow : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::ModalWindow;
    using Settings = ModalWindowSettings;

    void SetParts(ModalWindowParts parts) { _parts = std::move(parts); }
    const ModalWindowParts& Parts() const { return _parts; }
    void SetButtonSprites(std::vector<ButtonSprite> sprites) { _buttonSprites = std::move(sprites); }

    // Shows the dialog in the next frame and returns at once. A button whose style has no row is
    // a configuration fault: it goes to the error log and the button takes the table's first
    // row, so the dialog stays complete and can be answered.
    void Create(Settings settings);
    // Hides the dialog, drops every handler a Create attached and destroys what its scroll view
    // listed; a Create still waiting for its frame is dropped. Harmless when already hidden.
    void CloseWindow();
    std::string GetInputFieldText() const;
    // The first row of the style table for `style`; throws std::invalid_argument when none.
    const ButtonSprite& GetButtonStyleData(ButtonStyleType style) const;

protected:
    void OnCreate() override;
    // Follows the on-screen keyboard, which comes and goes with the input field's focus.
    void OnLateUpdate() override { FitAboveKeyboard(); }

private:
    static Platform::Task<void> ShowNextFrame(Platform::Ref<ModalWindow> window, Settings settings,
                                              std::uint64_t closesAtCreate);
    void Configure(const Settings& settings);
    void ConfigureButton(ModalWindowButton& button, const ButtonSettings& settings);
    const ButtonSprite& StyleOrFallback(ButtonStyleType style) const;
    // Hides the dialog without dropping pending Creates: what a button does after its action,
    // which may itself have asked for the next dialog.
    void Hide();
    // Everything a dialog may have attached or shown, except the panel itself; the scroll view
    // keeps the objects in `keep`.
    void ResetParts(const std::vector<Platform::Ref<Platform::SceneObject>>& keep = {});
    // Stacks the visible parts top to bottom and fits the card around them.
    void Relayout();
    // Centres the card in the screen left above the keyboard, so that a typed answer can still
    // be confirmed; in the middle of the screen while there is no keyboard.
    void FitAboveKeyboard();

    ModalWindowParts _parts;
    std::vector<ButtonSprite> _buttonSprites;
    // Counts CloseWindow calls; a Create shows only if none came between it and its frame.
    std::uint64_t _closes = 0;
};

// Registers the "ModalWindow" resource: the window on its own canvas, laid out for a
// 1080 × 1920 portrait reference.
void RegisterModalWindowResource();

}  // namespace Kelvo3D::UI
