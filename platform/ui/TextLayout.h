#pragma once
// Lays a line of UI text out in pixels: glyph placement along baselines, greedy word wrapping
// at a width, hard breaks at '\n' and horizontal alignment. The result is independent of where
// the text lands on screen (Text places the block in its rect).
//
// Coordinates: x to the right from the block's left edge, y downward from the block's top edge
// to a glyph's baseline.

#include <string_view>
#include <vector>

#include "platform/ui/Font.h"

namespace Kelvo3D::Platform {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextLayoutSettings {
    int PixelSize = 32;
    float MaxWidth = 0.0f;  // <= 0: no wrapping
    HorizontalAlignment Alignment = HorizontalAlignment::Left;
    float LineSpacing = 1.0f;  // multiple of the font's line height
};

struct PlacedGlyph {
    char32_t CodePoint = 0;
    GlyphInfo Glyph;
    float X = 0.0f;         // pen position
    float Baseline = 0.0f;  // from the block's top
    int Line = 0;
};

struct TextLine {
    float Width = 0.0f;  // up to the last glyph's advance, trailing spaces left out
    float Offset = 0.0f;  // alignment shift already applied to the line's glyphs
};

struct TextLayout {
    std::vector<PlacedGlyph> Glyphs;  // every laid-out code point, spaces included; no line breaks
    std::vector<TextLine> Lines;
    float Width = 0.0f;  // widest line
    float Height = 0.0f;  // Lines × line height
    float LineHeight = 0.0f;
    int PixelSize = 0;
    // Glyphs that leave a mark (not white space).
    std::size_t VisibleGlyphCount() const;
    std::size_t MissingGlyphCount() const;  // drawn as a box
};

TextLayout LayoutText(Font& font, std::u32string_view text, const TextLayoutSettings& settings);

}  // namespace Kelvo3D::Platform
