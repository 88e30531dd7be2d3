#pragma once
// The look the Designer window's parts share: the colours several panels draw with and the
// regions of the window (in the 1080 × 1920 reference units of DesignerWindow) that more than one
// part lays itself out against. A value only one part uses stays in that part.
//
// Not a style system: nothing reads these at run time or swaps them; they are the constants the
// parts would otherwise each write down again.

#include "platform/math/Math.h"

namespace Kelvo3D::UI::Theme {

// Dark translucent strips and cards over the camera picture.
inline constexpr Platform::Vector4 PANEL_COLOR{0.08f, 0.09f, 0.11f, 0.72f};
// The same dark, nearly opaque, for dialogs and cards that cover what is behind them.
inline constexpr Platform::Vector4 DIALOG_COLOR{0.08f, 0.09f, 0.11f, 0.92f};
// Fully opaque, for cards and menus with text of their own over other text.
inline constexpr Platform::Vector4 SOLID_DIALOG_COLOR{0.08f, 0.09f, 0.11f, 1.0f};
// The dimmed screen behind a full-screen panel.
inline constexpr Platform::Vector4 BACKDROP_COLOR{0.0f, 0.0f, 0.0f, 0.6f};
// Round buttons of the full-screen panels (video, web page).
inline constexpr Platform::Vector4 OVERLAY_BUTTON_COLOR{0.16f, 0.18f, 0.22f, 0.92f};
inline constexpr Platform::Vector4 ACCENT{0.24f, 0.58f, 1.0f, 1.0f};
// Icons and text.
inline constexpr Platform::Vector4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
// Text fields of forms and cards: a light fill with dark text on it.
inline constexpr Platform::Vector4 FIELD_COLOR{0.95f, 0.96f, 0.97f, 1.0f};
inline constexpr Platform::Vector4 TEXT_DARK{0.12f, 0.13f, 0.16f, 1.0f};
// Drawn nothing but hit: an image that only gives a widget its touch area.
inline constexpr Platform::Vector4 INVISIBLE{1.0f, 1.0f, 1.0f, 0.0f};

// The header strip along the top edge.
inline constexpr float HEADER_HEIGHT = 200.0f;
// The bottom strip's height, and the side of the square bottom-right corner the joystick holds.
inline constexpr float JOYSTICK_CORNER = 420.0f;

}  // namespace Kelvo3D::UI::Theme
