/*
 * Shortens by decoded code points rather than bytes, so a cut cannot split a multi-byte character.
 */
#include "ui/windows/ShortText.h"

#include "platform/ui/Utf8.h"

namespace Kelvo3D::UI {

std::string KeepStart(const std::string& text, std::size_t characters) {
    std::u32string points = Platform::DecodeUtf8(text);
    // Zero returns the text uncut, which also keeps characters - 1 from wrapping around.
    if (points.size() <= characters || characters == 0) return text;
    points.resize(characters - 1);
    return Platform::EncodeUtf8(points) + "\u2026";
}

std::string KeepEnd(const std::string& text, std::size_t characters) {
    std::u32string points = Platform::DecodeUtf8(text);
    if (points.size() <= characters || characters == 0) return text;
    // With 5, "abcdefgh" keeps its last 4 points after the ellipsis: "efgh".
    return "\u2026" + Platform::EncodeUtf8(points.substr(points.size() - (characters - 1)));
}

}  // namespace Kelvo3D::UI
