#pragma once
// Placing primitives from the desktop. The keys 1–5 press the figure panel's primitive buttons,
// so a key does all a press does (the figure in edit mode, the joystick up, the tutorial's step).
// PlacePrimitiveAt is the automation's stand-in (--place): it puts a selected primitive at the
// AR surface under a screen point straight through the figure creator, with no edit mode, menu
// or history beyond what the creator records.

#include <optional>
#include <string>
#include <string_view>

#include "document/KelvoPrimitiveType.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Figures {
class PrimitiveActor;
}

namespace Kelvo3D::Desktop {

// "cube", "sphere", "cylinder", "cone", "torus" (any case); null for anything else.
std::optional<Document::KelvoPrimitiveType> ParsePrimitiveName(std::string_view name);
std::string_view PrimitiveName(Document::KelvoPrimitiveType type);
// '1'–'5' in the order of the names above.
std::optional<Document::KelvoPrimitiveType> PrimitiveForDigit(char digit);

// What a release on the shown primitive button of `type` does. False when no Designer is open,
// its primitive buttons are hidden (a figure is being edited or moved) or nothing was created
// (no surface under the view's centre yet); `why` then says which.
bool PressPrimitiveButton(Document::KelvoPrimitiveType type, std::string* why = nullptr);

// Deselects what the local player holds and places a new primitive, selected (outlined), where
// the ray through `screenPoint` meets an AR surface. Null when no Designer scene is open or the
// ray meets no surface; `why` then says which.
Figures::PrimitiveActor* PlacePrimitiveAt(Document::KelvoPrimitiveType type, Platform::Vector2 screenPoint,
                                          std::string* why = nullptr);

}  // namespace Kelvo3D::Desktop
