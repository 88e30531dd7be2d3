#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace Kelvo3D::Platform {
namespace {

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x3000; }
bool IsBreak(char32_t c) { return c == U'\n'; }
// Control characters take no room and leave no mark; showing them as boxes would make every
// stray '\r' of a pasted Windows line ending visible.
bool IsIgnored(char32_t c) { return (c < 0x20 && c != U'\n' && c != U'\t') || c == 0x7F; }

}  // namespace

std::size_t TextLayout::VisibleGlyphCount() const {
    return static_cast<std::size_t>(
        std::count_if(Glyphs.begin(), Glyphs.end(), [](const PlacedGlyph& g) { return g.Glyph.Page >= 0; }));
}

std::size_t TextLayout::MissingGlyphCount() const {
    return static_cast<std::size_t>(
        std::count_if(Glyphs.begin(), Glyphs.end(), [](const PlacedGlyph& g) { return g.Glyph.Missing; }));
}

namespace {

TextLayout LayoutOnce(Font& font, std::u32string_view text, const TextLayoutSettings& settings) {
    TextLayout layout;
    layout.PixelSize = Font::ClampPixelSize(static_cast<float>(settings.PixelSize));
    const int px = layout.PixelSize;
    layout.LineHeight = font.LineHeight(px) * std::max(0.0f, settings.LineSpacing);
    const float ascender = font.Ascender(px);
    const bool wrap = settings.MaxWidth > 0.0f;

    int line = 0;
    float penX = 0.0f;
    std::size_t lineStart = 0;        // first glyph of the current line
    std::size_t breakAfter = 0;       // glyph index after the last space of the line (0: none)
    bool hasBreak = false;

    auto lineWidth = [&](std::size_t from, std::size_t to) {
        float width = 0.0f;
        for (std::size_t i = from; i < to; ++i)
            if (!IsSpace(layout.Glyphs[i].CodePoint))
                width = std::max(width, layout.Glyphs[i].X + layout.Glyphs[i].Glyph.Advance);
        return width;
    };
    auto finishLine = [&](std::size_t end) {
        layout.Lines.push_back({lineWidth(lineStart, end), 0.0f});
    };
    // Moves glyphs [from, end) to the start of a new line.
    auto carry = [&](std::size_t from) {
        finishLine(from);
        ++line;
        const float shift = from < layout.Glyphs.size() ? layout.Glyphs[from].X : penX;
        for (std::size_t i = from; i < layout.Glyphs.size(); ++i) {
            layout.Glyphs[i].X -= shift;
            layout.Glyphs[i].Line = line;
        }
        penX -= shift;
        lineStart = from;
        hasBreak = false;
    };

    for (char32_t c : text) {
        if (IsIgnored(c)) continue;
        if (IsBreak(c)) {
            finishLine(layout.Glyphs.size());
            ++line;
            penX = 0.0f;
            lineStart = layout.Glyphs.size();
            hasBreak = false;
            continue;
        }
        const GlyphInfo& glyph = font.Glyph(c == U'\t' ? U' ' : c, px);
        const bool space = IsSpace(c);
        if (wrap && !space && penX + glyph.Advance > settings.MaxWidth && layout.Glyphs.size() > lineStart) {
            if (hasBreak) {
                carry(breakAfter);
            } else {
                // A word wider than the box breaks between characters.
                carry(layout.Glyphs.size());
            }
        }
        layout.Glyphs.push_back({c, glyph, penX, 0.0f, line});
        penX += glyph.Advance;
        if (space) {
            breakAfter = layout.Glyphs.size();
            hasBreak = true;
        }
    }
    finishLine(layout.Glyphs.size());

    for (std::size_t i = 0; i < layout.Lines.size(); ++i) layout.Width = std::max(layout.Width, layout.Lines[i].Width);
    const float box = wrap ? settings.MaxWidth : layout.Width;
    for (TextLine& l : layout.Lines) {
        if (settings.Alignment == HorizontalAlignment::Center) l.Offset = std::round((box - l.Width) * 0.5f);
        if (settings.Alignment == HorizontalAlignment::Right) l.Offset = box - l.Width;
    }
    for (PlacedGlyph& g : layout.Glyphs) {
        g.X += layout.Lines[static_cast<std::size_t>(g.Line)].Offset;
        g.Baseline = std::round(ascender + static_cast<float>(g.Line) * layout.LineHeight);
    }
    layout.Height = static_cast<float>(layout.Lines.size()) * layout.LineHeight;
    return layout;
}

}  // namespace

TextLayout LayoutText(Font& font, std::u32string_view text, const TextLayoutSettings& settings) {
    const std::uint64_t generation = font.Generation();
    TextLayout layout = LayoutOnce(font, text, settings);
    // The glyph cache started over midway: glyphs placed before it point at dropped pages.
    // A second pass starts from the fresh cache.
    if (font.Generation() != generation) layout = LayoutOnce(font, text, settings);
    return layout;
}

}  // namespace Kelvo3D::Platform
