/*
 * Lays out the content in screen pixels for a given placement, then emits one quad per visible
 * glyph. LayoutFor adapts the shared line layout to this rect, and Populate places the block
 * vertically and flips its downward y into screen space.
 */
#include "platform/ui/Text.h"

#include <cmath>

#include "platform/host/SceneObject.h"
#include "platform/ui/Utf8.h"

namespace Kelvo3D::Platform {

Font* Text::ResolvedFont() {
    // The default is stored in FontFace, so later calls keep using that font.
    if (!FontFace) FontFace = Font::Default();
    return FontFace.get();
}

TextLayout Text::Layout() { return LayoutFor(RectTransform::PlacementOf(Object())); }

TextLayout Text::LayoutFor(const RectPlacement& placement) {
    Font* font = ResolvedFont();
    if (!font) return {};
    const UiRect rect = placement.Screen();
    TextLayoutSettings settings;
    settings.PixelSize = Font::ClampPixelSize(FontSize * std::abs(placement.Scale.y));
    // Zero would mean no wrapping, so a collapsed rect still wraps at one pixel.
    settings.MaxWidth = Wrap ? std::max(1.0f, rect.Width) : 0.0f;
    settings.Alignment = Alignment;
    settings.LineSpacing = LineSpacing;
    TextLayout layout = LayoutText(*font, DecodeUtf8(Content), settings);
    if (!Wrap && Alignment != HorizontalAlignment::Left) {
        // Unwrapped lines align within the rect, not within the widest line.
        for (PlacedGlyph& glyph : layout.Glyphs) {
            TextLine& line = layout.Lines[static_cast<std::size_t>(glyph.Line)];
            const float shift = Alignment == HorizontalAlignment::Center ? std::round((rect.Width - line.Width) * 0.5f)
                                                                         : rect.Width - line.Width;
            // The glyph already carries the old offset, so only the difference is added. Centred
            // in a 200 pixel rect, a 60 pixel line with offset 20 needs 70 and moves by 50.
            // Offsets are updated after this loop because it reads the old ones.
            glyph.X += shift - line.Offset;
        }
        for (TextLine& line : layout.Lines)
            line.Offset = Alignment == HorizontalAlignment::Center ? std::round((rect.Width - line.Width) * 0.5f)
                                                                   : rect.Width - line.Width;
    }
    if (Truncate && layout.LineHeight > 0.0f) {
        // The small tolerance keeps a line that float error would drop: 89.999 / 30 still gives 3.
        const auto fitting = static_cast<int>(std::floor(rect.Height / layout.LineHeight + 1e-3f));
        if (fitting < static_cast<int>(layout.Lines.size())) {
            std::erase_if(layout.Glyphs, [&](const PlacedGlyph& g) { return g.Line >= fitting; });
            layout.Lines.resize(static_cast<std::size_t>(std::max(0, fitting)));
            layout.Height = static_cast<float>(layout.Lines.size()) * layout.LineHeight;
        }
    }
    return layout;
}

void Text::Populate(UiDrawList& list, const UiPaint& paint) {
    const Vector4 color = DrawColor(paint.Alpha);
    if (color.w <= 0.0f || Content.empty()) return;
    Font* font = ResolvedFont();
    if (!font) return;
    const TextLayout layout = LayoutFor(paint.Placement);
    const UiRect rect = paint.Placement.Screen();
    float top = rect.Y + rect.Height;
    // Half the spare height lowers the block; text taller than the rect gives a negative value and
    // overflows both ends about equally.
    if (VerticalAlign == VerticalAlignment::Middle) top -= std::round((rect.Height - layout.Height) * 0.5f);
    if (VerticalAlign == VerticalAlignment::Bottom) top = rect.Y + layout.Height;
    for (const PlacedGlyph& placed : layout.Glyphs) {
        const GlyphInfo& glyph = placed.Glyph;
        if (glyph.Page < 0) continue;
        UiQuad quad;
        const float x = std::round(rect.X + placed.X + glyph.BearingX);
        const float glyphTop = std::round(top - placed.Baseline + glyph.BearingY);
        quad.Rect = {x, glyphTop - static_cast<float>(glyph.Height), static_cast<float>(glyph.Width),
                     static_cast<float>(glyph.Height)};
        // Colour glyphs keep their own colours and take only the label's alpha.
        quad.Color = glyph.Colour ? Vector4(1.0f, 1.0f, 1.0f, color.w) : color;
        quad.Image = font->Page(glyph.Page);
        quad.Uv = glyph.Uv;
        quad.Clip = paint.Clip;
        list.Quads.push_back(std::move(quad));
    }
}

}  // namespace Kelvo3D::Platform
