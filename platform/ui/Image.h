#pragma once
// An image widget: a tinted rectangle of the UI tree, plain or showing (part of) a sprite
// texture. `RaycastTarget` decides whether it receives touches — a transparent image with it on
// is how a panel blocks touches to what lies behind.

#include <memory>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace Kelvo3D::Platform {

class Image : public Graphic {
public:
    std::shared_ptr<Texture> Sprite;  // null: plain colour
    Vector4 Uv{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0 (bottom-left), u1, v1 (top-right) of the sprite
    // Letterboxes the sprite into the rect at its own aspect ratio instead of stretching it.
    bool PreserveAspect = false;

    void Populate(UiDrawList& list, const UiPaint& paint) override;
    // The screen rect the sprite covers (the whole rect unless PreserveAspect shrinks it).
    UiRect DrawnRect(const UiRect& rect) const;
};

}  // namespace Kelvo3D::Platform
