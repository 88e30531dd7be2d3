/*
 * Turns an image widget into a single quad of the draw list, shrunk and centred when the sprite's
 * aspect ratio has to be kept.
 */
#include "platform/ui/Image.h"

#include <cmath>

namespace Kelvo3D::Platform {

UiRect Image::DrawnRect(const UiRect& rect) const {
    if (!PreserveAspect || !Sprite || Sprite->Width() <= 0 || Sprite->Height() <= 0) return rect;
    // Uv may show only part of the sprite, so the aspect comes from that part; abs accepts a
    // mirrored Uv.
    const float spriteWidth = std::abs(Uv.z - Uv.x) * static_cast<float>(Sprite->Width());
    const float spriteHeight = std::abs(Uv.w - Uv.y) * static_cast<float>(Sprite->Height());
    if (spriteWidth <= 0.0f || spriteHeight <= 0.0f || rect.Width <= 0.0f || rect.Height <= 0.0f) return rect;
    const float aspect = spriteWidth / spriteHeight;
    UiRect drawn = rect;
    // A 200x100 rect with aspect 1 is too wide (2 > 1): the width becomes 100 and X moves by 50.
    if (rect.Width / rect.Height > aspect) {
        drawn.Width = rect.Height * aspect;
        drawn.X += (rect.Width - drawn.Width) * 0.5f;
    } else {
        drawn.Height = rect.Width / aspect;
        drawn.Y += (rect.Height - drawn.Height) * 0.5f;
    }
    return drawn;
}

void Image::Populate(UiDrawList& list, const UiPaint& paint) {
    const Vector4 color = DrawColor(paint.Alpha);
    if (color.w <= 0.0f) return;
    UiQuad quad;
    quad.Rect = DrawnRect(paint.Placement.Screen());
    quad.Color = color;
    quad.Image = Sprite;
    quad.Uv = Uv;
    quad.Clip = paint.Clip;
    list.Quads.push_back(std::move(quad));
}

}  // namespace Kelvo3D::Platform
