/*
 * Keeps one keyboard state per host, links it to the focused input field and draws the desktop
 * panel. Show and Hide change the focus at once, but a Hide during a press leaves the panel up
 * until PressesEnded. Typed keys go straight to the focused field, so they have no target during
 * that delay.
 */
#include "platform/ui/SystemKeyboard.h"

#include <cmath>

#include "platform/host/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/host/Host.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

namespace Kelvo3D::Platform {
namespace {

struct State {
    Ref<InputField> Focused;
    bool Visible = false;
    bool HideWhenReleased = false;  // lost its field during a press
};

State& Current() { return Host::Current().State<State>(); }

}  // namespace

bool SystemKeyboard::IsVisible() {
    State& state = Current();
    // A field destroyed while focused takes the keyboard down with it.
    if (state.Visible && !state.Focused && !state.HideWhenReleased) state.Visible = false;
    return state.Visible;
}

InputField* SystemKeyboard::FocusedField() { return Current().Focused.Get(); }

void SystemKeyboard::Show(InputField& field) {
    State& state = Current();
    state.Focused = &field;
    state.Visible = true;
    // Cancels a pending hide, so a press that moves focus from one field to another keeps the
    // keyboard up.
    state.HideWhenReleased = false;
}

void SystemKeyboard::Hide() {
    State& state = Current();
    state.Focused = nullptr;
    if (state.Visible && EventSystem::AnyPointerPressed()) {
        state.HideWhenReleased = true;
        return;
    }
    state.Visible = false;
    state.HideWhenReleased = false;
}

void SystemKeyboard::PressesEnded() {
    State& state = Current();
    if (!state.HideWhenReleased) return;
    state.HideWhenReleased = false;
    if (!state.Focused) state.Visible = false;
}

float SystemKeyboard::VisibleHeight() {
    if (!IsVisible()) return 0.0f;
    const glm::ivec2 screen = Canvas::ScreenSize();
    // A square screen counts as portrait. At 1920 x 1080 the height is 540 pixels; at 1080 x 1920
    // it is 729.6.
    const float fraction = screen.x > screen.y ? LANDSCAPE_HEIGHT_FRACTION : PORTRAIT_HEIGHT_FRACTION;
    return static_cast<float>(screen.y) * fraction;
}

UiRect SystemKeyboard::OverlayRect() {
    return {0.0f, 0.0f, static_cast<float>(Canvas::ScreenSize().x), VisibleHeight()};
}

bool SystemKeyboard::TypeText(std::string_view utf8) {
    InputField* field = FocusedField();
    return field && field->TypeText(utf8);
}

bool SystemKeyboard::Backspace() {
    InputField* field = FocusedField();
    return field && field->Backspace();
}

bool SystemKeyboard::Submit() {
    InputField* field = FocusedField();
    return field && field->Submit();
}

void SystemKeyboard::AppendOverlay(UiDrawList& list) {
    if (!IsVisible()) return;
    const UiRect panel = OverlayRect();
    UiQuad background;
    background.Rect = panel;
    background.Color = {0.16f, 0.17f, 0.19f, 0.94f};
    list.Quads.push_back(background);

    Font* font = Font::Default().get();
    InputField* field = FocusedField();
    // The panel is already queued, so it still shows without text while a hide waits for the
    // release.
    if (!font || !field) return;
    const float margin = panel.Height * 0.08f;
    TextLayoutSettings settings;
    settings.PixelSize = Font::ClampPixelSize(panel.Height * 0.09f);
    settings.MaxWidth = panel.Width - 2.0f * margin;
    const TextLayout layout = LayoutText(*font, DecodeUtf8(field->DisplayedText()), settings);
    const float top = panel.Y + panel.Height - margin;
    for (const PlacedGlyph& placed : layout.Glyphs) {
        if (placed.Glyph.Page < 0) continue;
        UiQuad quad;
        // Layout baselines run down from the block's top while screen y runs up, hence the
        // subtraction. With top 496.8, baseline 40 and bearing 30, the glyph's top is 486.8,
        // rounded to 487.
        const float glyphTop = std::round(top - placed.Baseline + placed.Glyph.BearingY);
        quad.Rect = {std::round(panel.X + margin + placed.X + placed.Glyph.BearingX),
                     glyphTop - static_cast<float>(placed.Glyph.Height), static_cast<float>(placed.Glyph.Width),
                     static_cast<float>(placed.Glyph.Height)};
        quad.Image = font->Page(placed.Glyph.Page);
        quad.Uv = placed.Glyph.Uv;
        // Text too tall for the panel is cut at its edge.
        quad.Clip = panel;
        list.Quads.push_back(std::move(quad));
    }
}

}  // namespace Kelvo3D::Platform
