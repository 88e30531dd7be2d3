#pragma once
// A text label: UTF-8 content drawn in its rect with a font size in canvas units, alignment,
// word wrapping and optional truncation of lines that do not fit. Malformed UTF-8 shows U+FFFD,
// code points no face has show a box; neither is an error.

#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace Kelvo3D::Platform {

class Text : public Graphic {
public:
    std::string Content;
    float FontSize = 36.0f;  // canvas units
    HorizontalAlignment Alignment = HorizontalAlignment::Left;
    VerticalAlignment VerticalAlign = VerticalAlignment::Top;
    bool Wrap = true;          // false: lines run past the rect's width
    bool Truncate = false;     // drop lines that leave the rect at the bottom
    float LineSpacing = 1.0f;
    std::shared_ptr<Font> FontFace;  // null: Font::Default()

    void Populate(UiDrawList& list, const UiPaint& paint) override;

    // The text laid out for its rect as it is on screen now (pixels). Empty without a font.
    TextLayout Layout();
    TextLayout LayoutFor(const RectPlacement& placement);
    Font* ResolvedFont();
};

}  // namespace Kelvo3D::Platform
