#pragma once
// Base of everything the UI draws (Image, Text). A graphic draws itself into the frame's draw
// list in its rect and is what touches hit: with RaycastTarget on, its rect takes pointer events
// for its object (and, by bubbling, for the object's ancestors).
//
// Color is the widget's own colour; Tint is set by the selectable that uses the graphic as its
// target (hover, press, disabled), so state tints never overwrite the colour a panel chose.

#include "platform/host/Component.h"
#include "platform/math/Math.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Platform {

// What the UI tree knows about a graphic when it is drawn.
struct UiPaint {
    RectPlacement Placement;
    float Alpha = 1.0f;  // from the canvas groups above
    UiRect Clip;         // zero size: no clipping
};

class Graphic : public Component {
public:
    bool RaycastTarget = true;
    Vector4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 Tint{1.0f, 1.0f, 1.0f, 1.0f};

    // Appends this graphic's quads; nothing when fully transparent.
    virtual void Populate(UiDrawList& list, const UiPaint& paint) = 0;

protected:
    Vector4 DrawColor(float alpha) const { return Vector4(Vector3(Color * Tint), Color.w * Tint.w * alpha); }
};

}  // namespace Kelvo3D::Platform
