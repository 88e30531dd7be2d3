/*
 * Resolves anchored rectangles to screen rectangles. A placement holds a rect measured from the
 * pivot, plus the origin and scale that map it to the screen. PlacementOf climbs to the nearest
 * ancestor that is laid out and recurses up to a root canvas or the bare screen; Place then
 * applies one object's anchors at each step back down. Nothing is cached here, so every size or
 * rect query walks the chain again.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace Kelvo3D::Platform {

UiRect RectPlacement::Screen() const {
    const Vector2 a = ToScreen({Local.X, Local.Y});
    const Vector2 b = ToScreen({Local.X + Local.Width, Local.Y + Local.Height});
    // A negative scale mirrors the rect; the screen rect stays well-formed.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// An axis scaled to zero has no inverse, so it maps to 0, the pivot, instead of dividing by zero.
Vector2 RectPlacement::ToLocal(Vector2 screen) const {
    Vector2 local = screen - Origin;
    local.x = Scale.x != 0.0f ? local.x / Scale.x : 0.0f;
    local.y = Scale.y != 0.0f ? local.y / Scale.y : 0.0f;
    return local;
}

// Rects that do not overlap give a zero extent, not a negative one: 0..10 and 20..30 yield left
// 20, right 10, width 0.
UiRect Intersect(const UiRect& a, const UiRect& b) {
    const float left = std::max(a.X, b.X);
    const float bottom = std::max(a.Y, b.Y);
    const float right = std::min(a.X + a.Width, b.X + b.Width);
    const float top = std::min(a.Y + a.Height, b.Y + b.Height);
    return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

// All four edges are inclusive, so a point on a shared border lies in both neighbours.
bool Contains(const UiRect& rect, Vector2 point) {
    return point.x >= rect.X && point.x <= rect.X + rect.Width && point.y >= rect.Y && point.y <= rect.Y + rect.Height;
}

// Pivot is left alone: with these values it cancels out, and the unscaled rect covers the parent
// whatever the pivot is.
void RectTransform::StretchToParent() {
    AnchorMin = {0.0f, 0.0f};
    AnchorMax = {1.0f, 1.0f};
    SizeDelta = {0.0f, 0.0f};
    AnchoredPosition = {0.0f, 0.0f};
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    AnchorMin = min;
    AnchorMax = max;
}

Vector2 RectTransform::Size() const { return {Placement().Local.Width, Placement().Local.Height}; }
UiRect RectTransform::ScreenRect() const { return Placement().Screen(); }
Vector2 RectTransform::ScreenCenter() const {
    const UiRect r = ScreenRect();
    return {r.X + r.Width * 0.5f, r.Y + r.Height * 0.5f};
}
bool RectTransform::ContainsScreenPoint(Vector2 point) const { return Contains(ScreenRect(), point); }
RectPlacement RectTransform::Placement() const { return PlacementOf(Object()); }

RectPlacement RectTransform::Place(const SceneObject& object, const RectPlacement& parent) {
    const auto* rect = object.GetComponent<RectTransform>();
    // An object without a RectTransform passes its parent's placement on unchanged, its own scale
    // included in what is ignored.
    if (!rect) return parent;
    const UiRect& p = parent.Local;
    const Vector2 parentMin{p.X, p.Y};
    const Vector2 parentSize{p.Width, p.Height};
    const Vector2 anchorMin = parentMin + rect->AnchorMin * parentSize;
    const Vector2 anchorMax = parentMin + rect->AnchorMax * parentSize;
    // With a parent 200 wide and anchors 0.25 and 0.75, the span is 100 and a SizeDelta of 20
    // makes 120. Equal anchors span nothing, so SizeDelta is then the whole size.
    const Vector2 size = (anchorMax - anchorMin) + rect->SizeDelta;
    const Vector2 reference = anchorMin + (anchorMax - anchorMin) * rect->Pivot;
    const Vector2 pivotInParent = reference + rect->AnchoredPosition;
    const Vector3 scale = object.GetTransform().LocalScale();

    RectPlacement placement;
    placement.Origin = parent.ToScreen(pivotInParent);
    placement.Scale = parent.Scale * Vector2(scale.x, scale.y);
    // The origin sits at the pivot, so width 120 with pivot 0.5 runs from -60 to 60, and scaling
    // grows the rect around that point.
    placement.Local = {-rect->Pivot.x * size.x, -rect->Pivot.y * size.y, size.x, size.y};
    return placement;
}

RectPlacement RectTransform::PlacementOf(const SceneObject& object) {
    // A root canvas ends the recursion with its own placement; its anchors are not applied.
    if (const auto* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsRootCanvas())
        return canvas->RootPlacement();
    // Ancestors with neither component are skipped, and their scale does not count.
    for (const SceneObject* parent = object.Parent(); parent; parent = parent->Parent()) {
        const bool isRootCanvas = parent->GetComponent<Canvas>() && parent->GetComponent<Canvas>()->IsRootCanvas();
        if (isRootCanvas || parent->GetComponent<RectTransform>()) return Place(object, PlacementOf(*parent));
    }
    RectPlacement screen;
    screen.Local = {0.0f, 0.0f, static_cast<float>(Canvas::ScreenSize().x), static_cast<float>(Canvas::ScreenSize().y)};
    return Place(object, screen);
}

}  // namespace Kelvo3D::Platform
