#pragma once
// What the UI tree hands the renderer each frame: textured, tinted quads in screen pixels
// (origin bottom-left, y up, like screen points), back to front, each clipped to a rectangle.
// The UI toolkit fills it; the renderer draws it on top of the 3D scene in one batched pass.

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::Platform {

struct UiRect {
    float X = 0.0f;  // left
    float Y = 0.0f;  // bottom
    float Width = 0.0f;
    float Height = 0.0f;
};

struct UiQuad {
    UiRect Rect;
    Vector4 Color{1.0f, 1.0f, 1.0f, 1.0f};  // multiplied with the texture; alpha blends
    std::shared_ptr<Texture> Image;          // null: plain colour
    Vector4 Uv{0.0f, 0.0f, 1.0f, 1.0f};      // u0, v0 (bottom-left), u1, v1 (top-right)
    UiRect Clip;                             // zero size: no clipping
    float Rotation = 0.0f;                   // degrees, counter-clockwise about the rect centre
};

struct UiDrawList {
    std::vector<UiQuad> Quads;
    void Clear() { Quads.clear(); }
};

}  // namespace Kelvo3D::Platform
