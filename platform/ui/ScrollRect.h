#pragma once
// A scroll area: dragging moves Content inside Viewport (which should carry a RectMask so the
// content is clipped to it). With Clamped movement the content never uncovers the viewport: a
// content smaller than the viewport sits at its top-left. With Inertia a released drag keeps
// moving at the last frame's drag speed, slowing by DecelerationRate per second, stopping at the
// edges.
//
// NormalizedPosition: x 0 = left edge shown, 1 = right edge; y 0 = bottom shown, 1 = top.

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Platform {

enum class ScrollMovement { Clamped, Unrestricted };

class ScrollRect : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
public:
    Ref<RectTransform> Content;
    Ref<RectTransform> Viewport;  // null: this object's rect
    bool Horizontal = true;
    bool Vertical = true;
    ScrollMovement Movement = ScrollMovement::Clamped;
    bool Inertia = true;
    float DecelerationRate = 0.135f;  // fraction of the speed left after one second

    Event<Vector2> OnValueChanged;

    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    Vector2 Velocity() const { return _velocity; }  // pixels per second
    void StopMovement() { _velocity = Vector2(0.0f); }
    bool IsDragging() const { return _dragging; }

    void OnBeginDrag(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnEndDrag(const PointerEventData& event) override;

protected:
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    UiRect ViewportRect() const;
    // Moves the content by screen pixels on the enabled axes; answers the pixels it moved.
    void MoveContent(Vector2 pixels);
    // Pushes the content back inside the clamp; answers the correction applied (pixels).
    Vector2 Clamp();
    void NotifyIfMoved();

    Vector2 _velocity{0.0f};
    Vector2 _frameDrag{0.0f};
    Vector2 _lastNormalized{-1.0f};
    bool _dragging = false;
};

}  // namespace Kelvo3D::Platform
