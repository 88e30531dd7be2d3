#pragma once
// The phone's on-screen keyboard as the product sees it: shown when an input field takes focus,
// hidden when it loses it, covering the bottom of the screen. On the desktop it is an overlay
// panel drawn by UiRenderer; the desktop keyboard's text goes through TypeText/Backspace/Submit
// to the focused field. State is per host.

#include <string_view>

#include "platform/render/UiDrawList.h"

namespace Kelvo3D::Platform {

class InputField;

class SystemKeyboard {
public:
    static constexpr float PORTRAIT_HEIGHT_FRACTION = 0.38f;
    static constexpr float LANDSCAPE_HEIGHT_FRACTION = 0.5f;

    static bool IsVisible();
    static InputField* FocusedField();
    // Called by input fields as they take and lose focus. A field that loses focus to a press
    // (on a button, on another field) leaves the keyboard up until the press ends, as a phone
    // does: the screen must not move under the finger, or the release lands elsewhere.
    static void Show(InputField& field);
    static void Hide();
    // Called by the event system when the last pointer is released or cancelled.
    static void PressesEnded();
    // Pixels of screen the keyboard covers, 0 while hidden.
    static float VisibleHeight();
    static UiRect OverlayRect();

    // Keys reach the focused field; false when none is focused.
    static bool TypeText(std::string_view utf8);
    static bool Backspace();
    static bool Submit();

    // Draws the overlay (a panel and the field's text as typed) when visible.
    static void AppendOverlay(UiDrawList& list);
};

}  // namespace Kelvo3D::Platform
