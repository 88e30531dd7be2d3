#pragma once
// Placing a default primitive by key, at the AR surface under a screen point, through the open
// Designer scene's figure creator. A stand-in until the gesture-driven figures manager places
// figures itself: the desktop window binds it to the keys 1–5 and automation to --place. It is
// not the product's placement flow (no menu, no history beyond what the creator records).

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

// Deselects what the local player holds and places a new primitive, selected (outlined), where
// the ray through `screenPoint` meets an AR surface. Null when no Designer scene is open or the
// ray meets no surface; `why` then says which.
Figures::PrimitiveActor* PlacePrimitiveAt(Document::KelvoPrimitiveType type, Platform::Vector2 screenPoint,
                                          std::string* why = nullptr);

}  // namespace Kelvo3D::Desktop
