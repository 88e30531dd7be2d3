#pragma once
// Where a widget sits: a rectangle placed relative to its parent rectangle by anchors (fractions
// of the parent rect), a pivot (fraction of its own rect), an anchored position (pivot offset from
// the anchor reference point) and a size delta (size beyond the anchors' span), in canvas units.
// The object's Transform scale (x, y) scales the rect about its pivot, and everything below it;
// Transform position and rotation are not used by UI layout.
//
// Rects resolve up the hierarchy to the nearest root Canvas, whose rect is the whole screen in
// canvas units (screen pixels / scale factor). Screen rects are in pixels, origin bottom-left.
// Nothing is cached: a rect read right after a parent changed is current.

#include "platform/host/Component.h"
#include "platform/math/Math.h"
#include "platform/render/UiDrawList.h"

namespace Kelvo3D::Platform {

class Canvas;

// Maps a rect's local space (canvas units, origin at its pivot) to screen pixels.
struct RectPlacement {
    Vector2 Origin{0.0f};  // screen position of the local origin
    Vector2 Scale{1.0f};   // pixels per local unit
    UiRect Local;          // the rect in its local space

    UiRect Screen() const;
    Vector2 ToScreen(Vector2 local) const { return Origin + Scale * local; }
    Vector2 ToLocal(Vector2 screen) const;
};

class RectTransform : public Component {
public:
    Vector2 AnchorMin{0.5f, 0.5f};
    Vector2 AnchorMax{0.5f, 0.5f};
    Vector2 Pivot{0.5f, 0.5f};
    Vector2 AnchoredPosition{0.0f, 0.0f};
    Vector2 SizeDelta{100.0f, 100.0f};

    // Anchors at the parent's corners, no size delta, no offset: fills the parent.
    void StretchToParent();
    void SetAnchors(Vector2 min, Vector2 max);

    // Size in canvas units (before the object's scale).
    Vector2 Size() const;
    UiRect ScreenRect() const;
    Vector2 ScreenCenter() const;
    bool ContainsScreenPoint(Vector2 point) const;
    RectPlacement Placement() const;

    // The rect of `object` placed in a parent placement; an object without RectTransform shares
    // its parent's placement.
    static RectPlacement Place(const SceneObject& object, const RectPlacement& parent);
    // The placement of the object's own rect, resolved from its root canvas (or from a screen at
    // scale 1 when no canvas is above it).
    static RectPlacement PlacementOf(const SceneObject& object);
};

UiRect Intersect(const UiRect& a, const UiRect& b);
bool Contains(const UiRect& rect, Vector2 point);

}  // namespace Kelvo3D::Platform
