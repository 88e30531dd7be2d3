#pragma once
// What one dialog of the modal window shows: a plain record the caller fills for each dialog and
// hands to ModalWindow::Create, plus the rows of the window's button style table. Nothing here
// touches the widget tree; see ui/dialog/ModalWindow.h for the window itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::UI {

// Looks of a dialog button; the window's style table has a row for the ones the product uses
// (Type1, Type2, Type3, Type7).
enum class ButtonStyleType : std::int32_t {
    Type1 = 0,
    Type2 = 1,
    Type3 = 2,
    Type4 = 3,
    Type5 = 4,
    Type6 = 5,
    Type7 = 6,
};

std::string_view ToString(ButtonStyleType style);

// One row of the style table: background sprite (null: plain), its vertical two-colour gradient
// and the label colour.
struct ButtonSprite {
    ButtonStyleType Style = ButtonStyleType::Type1;
    std::shared_ptr<Platform::Texture> Sprite{};
    Platform::Vector4 ColorSpriteTop{1.0f, 1.0f, 1.0f, 1.0f};
    Platform::Vector4 ColorSpriteBottom{1.0f, 1.0f, 1.0f, 1.0f};
    Platform::Vector4 ColorText{0.0f, 0.0f, 0.0f, 1.0f};
};

struct ButtonSettings {
    std::string Text{};
    std::function<void()> Action{};  // may be empty: the button then only closes the dialog
    ButtonStyleType Style = ButtonStyleType::Type1;
};

struct ToggleSettings {
    std::string Text{};
    std::function<void(bool)> Action{};  // the new value, on every change
    bool IsOn = false;
};

struct InputFieldSettings {
    std::string PlaceHolderText{};
};

struct ScrollViewSettings {
    // Shown in the scroll view in this order; objects destroyed before the dialog opens are skipped.
    std::vector<Platform::Ref<Platform::SceneObject>> ContentObjects{};
};

// Every field has an initializer so that callers name only what their dialog uses
// ({.HeaderText = "Saved"}) without missing-initializer warnings.
struct ModalWindowSettings {
    std::string HeaderText{};
    std::string BodyText{};                     // empty: no body
    std::optional<ButtonSettings> ApplyBtn{};   // first button slot
    std::optional<ButtonSettings> CancelBtn{};  // second button slot
    std::optional<ToggleSettings> MemoryTgl{};
    std::optional<InputFieldSettings> InputField{};
    std::optional<ScrollViewSettings> ScrollView{};
    // Shows the close button; the close button and the backdrop close the dialog only when set.
    bool UseClose = true;
};

}  // namespace Kelvo3D::UI
