/*
 * Assembles widgets out of SceneObjects and components. Create makes the child with its
 * RectTransform; Place and Stretch reach the transform through Rect, which adds a missing one, and
 * overwrite its fields. AddImage and AddText call AddComponent without looking for an existing
 * component, so they are meant to run once per object. The two button builders chain these steps:
 * the face object, its background Image, the Button, then a child for the glyph or caption.
 */
#include "platform/ui/WidgetBuilder.h"

#include <utility>

#include "platform/host/SceneObject.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Platform {

SceneObject& WidgetBuilder::Create(std::string name, SceneObject& parent) {
    SceneObject& object = SceneObject::Create(std::move(name), &parent);
    object.AddComponent<RectTransform>();
    return object;
}

RectTransform& WidgetBuilder::Rect(SceneObject& object) {
    auto* rect = object.GetComponent<RectTransform>();
    return rect ? *rect : object.AddComponent<RectTransform>();
}

RectTransform& WidgetBuilder::Place(SceneObject& object, Vector2 anchor, Vector2 pivot, Vector2 position,
                                    Vector2 size) {
    RectTransform& rect = Rect(object);
    // With both anchors on one point the parent's size drops out, so SizeDelta is the widget's own
    // size.
    rect.SetAnchors(anchor, anchor);
    rect.Pivot = pivot;
    rect.AnchoredPosition = position;
    rect.SizeDelta = size;
    return rect;
}

RectTransform& WidgetBuilder::Stretch(SceneObject& object) {
    return Stretch(object, Insets{});
}

RectTransform& WidgetBuilder::Stretch(SceneObject& object, Insets insets) {
    RectTransform& rect = Rect(object);
    rect.StretchToParent();
    // With the anchors on the parent's corners the size delta is what the edges give up, and the
    // anchored position moves the pivot by its share of that. (0 − x, not −x: no insets must
    // leave the plain stretch, not a negative zero.)
    rect.SizeDelta = {0.0f - (insets.Left + insets.Right), 0.0f - (insets.Bottom + insets.Top)};
    // Left 10, Right 30 and a pivot of 0.5 give a size delta of -40 and a position of 10 - 20 =
    // -10: the rect is 40 narrower and its centre sits 10 to the left.
    rect.AnchoredPosition = {insets.Left + rect.SizeDelta.x * rect.Pivot.x,
                             insets.Bottom + rect.SizeDelta.y * rect.Pivot.y};
    return rect;
}

Image& WidgetBuilder::AddImage(SceneObject& object, std::shared_ptr<Texture> sprite, Vector4 colour,
                               bool raycastTarget, bool preserveAspect) {
    auto& image = object.AddComponent<Image>();
    image.Sprite = std::move(sprite);
    image.Color = colour;
    image.RaycastTarget = raycastTarget;
    image.PreserveAspect = preserveAspect;
    return image;
}

Text& WidgetBuilder::AddText(SceneObject& object, float fontSize, Vector4 colour,
                             HorizontalAlignment alignment) {
    auto& text = object.AddComponent<Text>();
    text.FontSize = fontSize;
    text.Color = colour;
    text.Alignment = alignment;
    text.VerticalAlign = VerticalAlignment::Middle;
    text.RaycastTarget = false;
    return text;
}

Button& WidgetBuilder::AddIconButton(std::string name, SceneObject& parent, const IconButtonLook& look) {
    SceneObject& object = Create(std::move(name), parent);
    Rect(object).SizeDelta = {look.Size, look.Size};
    // The look's textures are shared pointers and are copied here, so one look can serve many
    // buttons.
    auto& background = AddImage(object, look.Background, look.BackgroundColor, true, look.PreserveAspect);
    auto& button = object.AddComponent<Button>();
    button.TargetGraphic = &background;
    SceneObject& glyph = Create(GLYPH_CHILD, object);
    // The default look gives 100 * 0.6 = 60 units a side; Create's centred anchors keep the glyph
    // in the middle.
    Rect(glyph).SizeDelta = {look.Size * look.GlyphFraction, look.Size * look.GlyphFraction};
    // The glyph is no raycast target, so a press on it reaches the background below.
    AddImage(glyph, look.Glyph, look.GlyphColor, false, look.PreserveAspect);
    return button;
}

Button& WidgetBuilder::AddTextButton(std::string name, SceneObject& parent, std::string caption,
                                     const TextButtonLook& look) {
    SceneObject& object = Create(std::move(name), parent);
    // A later Place on this button replaces this size with its own argument.
    Rect(object).SizeDelta = look.Size;
    auto& background = AddImage(object, look.Background, look.Color, true);
    auto& button = object.AddComponent<Button>();
    button.TargetGraphic = &background;
    SceneObject& label = Create(CAPTION_CHILD, object);
    // The label covers the whole face, so the caption stays centred if the button is resized.
    Stretch(label);
    AddText(label, look.FontSize, look.TextColor, HorizontalAlignment::Center).Content = std::move(caption);
    return button;
}

}  // namespace Kelvo3D::Platform
