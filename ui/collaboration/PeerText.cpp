/*
 * Filters text from other players before it is shown: decodes it to code points, drops those
 * IsShowable refuses, shortens the rest and encodes it again.
 */
#include "ui/collaboration/PeerText.h"

#include "platform/ui/Utf8.h"

namespace Kelvo3D::UI {
namespace {

constexpr char32_t ELLIPSIS = 0x2026;

bool IsShowable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;               // C0, DEL, C1
    if (c == 0x2028 || c == 0x2029) return false;                         // line and paragraph separators
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return false;  // bidi overrides
    if (c == 0x200E || c == 0x200F || c == 0xFEFF) return false;          // direction marks, BOM
    return true;
}

}  // namespace

std::string SafePeerText(std::string_view text, std::size_t maxCodePoints) {
    std::u32string kept;
    for (char32_t c : Platform::DecodeUtf8(text))
        if (IsShowable(c)) kept.push_back(c);
    if (maxCodePoints > 0 && kept.size() > maxCodePoints) {
        // The ellipsis counts towards the limit: with 32, 33 kept characters become 31 plus the
        // ellipsis, and exactly 32 stay whole. A limit of 0 means no cut.
        kept.resize(maxCodePoints - 1);
        kept.push_back(ELLIPSIS);
    }
    return Platform::EncodeUtf8(kept);
}

}  // namespace Kelvo3D::UI
