#pragma once
// Small steps for building a widget tree in code: a named child with a RectTransform, placing it
// against its parent, stretching it over the parent with insets, and giving it an Image, a Text
// or a button face. Panels that lay themselves out in C++ use these so that every one of them
// reads the same and sets the same fields the same way.
//
// Not a layout engine: nothing here measures, stacks or reflows. Each call writes a widget's
// fields once, at build time; what happens to the rect afterwards is the panel's business.
// Nothing here knows a product colour or size either: callers pass their own.

#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/ui/Text.h"

namespace Kelvo3D::Platform {

class Button;
class Image;
class RectTransform;
class SceneObject;
class Texture;

class WidgetBuilder {
public:
    // The name of the glyph child of a button made by AddIconButton.
    static constexpr const char* GLYPH_CHILD = "Icon";
    // The name of the caption child of a button made by AddTextButton.
    static constexpr const char* CAPTION_CHILD = "Label";

    // Distances of a stretched rect's edges inside its parent's, in canvas units.
    struct Insets {
        float Left = 0.0f;
        float Right = 0.0f;
        float Bottom = 0.0f;
        float Top = 0.0f;
    };

    // A round or boxed button face: `Background` drawn in `BackgroundColor`, with the glyph
    // `Glyph` centred on it at `GlyphFraction` of the button's size.
    struct IconButtonLook {
        std::shared_ptr<Texture> Background{};
        Vector4 BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
        std::shared_ptr<Texture> Glyph{};
        Vector4 GlyphColor{1.0f, 1.0f, 1.0f, 1.0f};
        float Size = 100.0f;
        float GlyphFraction = 0.6f;
        // Both images keep their sprite's aspect (for glyphs drawn square in a slot that is not).
        bool PreserveAspect = false;
    };

    // A wide button with a centred caption: `Background` stretched over `Size` in `Color`.
    struct TextButtonLook {
        std::shared_ptr<Texture> Background{};
        Vector4 Color{1.0f, 1.0f, 1.0f, 1.0f};
        Vector2 Size{100.0f, 100.0f};
        float FontSize = 40.0f;
        Vector4 TextColor{1.0f, 1.0f, 1.0f, 1.0f};
    };

    // A child of `parent` with a RectTransform at its defaults (centred, 100 × 100).
    static SceneObject& Create(std::string name, SceneObject& parent);
    // The object's RectTransform, added when it has none.
    static RectTransform& Rect(SceneObject& object);

    // Both anchors at `anchor` (a point of the parent's rect), with this pivot, offset and size.
    static RectTransform& Place(SceneObject& object, Vector2 anchor, Vector2 pivot, Vector2 position,
                                Vector2 size);
    // Anchors at the parent's corners, edges `insets` inside the parent's (none: the parent's
    // own). The rect's pivot is kept (set it first when it matters, for a scale about a corner).
    static RectTransform& Stretch(SceneObject& object);
    static RectTransform& Stretch(SceneObject& object, Insets insets);

    // An Image with this sprite (null: plain colour) and colour; `raycastTarget` decides
    // whether it takes touches.
    static Image& AddImage(SceneObject& object, std::shared_ptr<Texture> sprite, Vector4 colour,
                           bool raycastTarget, bool preserveAspect = false);
    // A Text of this size, colour and horizontal alignment, vertically centred. It never takes
    // touches: a label must not swallow the press meant for the widget it sits on.
    static Text& AddText(SceneObject& object, float fontSize, Vector4 colour, HorizontalAlignment alignment);

    // A square button `look.Size` wide under `parent`, its background the button's target
    // graphic, with the glyph child GLYPH_CHILD. Placing it is the caller's.
    static Button& AddIconButton(std::string name, SceneObject& parent, const IconButtonLook& look);
    // A button of `look.Size` under `parent` with the centred caption child CAPTION_CHILD.
    static Button& AddTextButton(std::string name, SceneObject& parent, std::string caption,
                                 const TextButtonLook& look);
};

}  // namespace Kelvo3D::Platform
