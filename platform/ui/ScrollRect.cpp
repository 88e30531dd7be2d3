/*
 * Turns pointer drags and leftover speed into changes of the content's AnchoredPosition, working
 * in screen pixels. While a drag lasts, OnDrag moves the content and OnLateUpdate only measures
 * speed; after release OnLateUpdate moves it by that speed. Moves are followed by Clamp in Clamped
 * mode and then by NotifyIfMoved, so listeners get the corrected position. Rects are read afresh
 * at each step, which lets Clamp see the move just made.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/host/SceneManager.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {
namespace {

constexpr float STOP_SPEED = 1.0f;  // pixels per second

float Top(const UiRect& r) { return r.Y + r.Height; }
float Right(const UiRect& r) { return r.X + r.Width; }

}  // namespace

UiRect ScrollRect::ViewportRect() const {
    if (const RectTransform* viewport = Viewport.Get()) return viewport->ScreenRect();
    return RectTransform::PlacementOf(Object()).Screen();
}

Vector2 ScrollRect::NormalizedPosition() const {
    const RectTransform* content = Content.Get();
    if (!content) return {0.0f, 1.0f};
    const UiRect v = ViewportRect();
    const UiRect c = content->ScreenRect();
    Vector2 position{0.0f, 1.0f};
    // The hidden width is the divisor, so an axis where the content fits keeps its default. With a
    // viewport at 0 of width 200 and content at -150 of width 500, x is 150 / 300 = 0.5.
    if (c.Width > v.Width) position.x = (v.X - c.X) / (c.Width - v.Width);
    if (c.Height > v.Height) position.y = (v.Y - c.Y) / (c.Height - v.Height);
    return position;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    RectTransform* content = Content.Get();
    if (!content) return;
    const UiRect v = ViewportRect();
    const UiRect c = content->ScreenRect();
    Vector2 move{0.0f};
    if (c.Width > v.Width) move.x = (v.X - position.x * (c.Width - v.Width)) - c.X;
    if (c.Height > v.Height) move.y = (v.Y - position.y * (c.Height - v.Height)) - c.Y;
    MoveContent(move);
    if (Movement == ScrollMovement::Clamped) Clamp();
    NotifyIfMoved();
}

void ScrollRect::MoveContent(Vector2 pixels) {
    RectTransform* content = Content.Get();
    if (!content) return;
    if (!Horizontal) pixels.x = 0.0f;
    if (!Vertical) pixels.y = 0.0f;
    if (pixels == Vector2(0.0f)) return;
    SceneObject* parent = content->Object().Parent();
    // AnchoredPosition is in the parent's local units, so pixels are divided by the parent's
    // scale: 30 pixels at scale 2 add 15. A zero scale adds nothing instead of dividing by zero.
    const Vector2 scale = parent ? RectTransform::PlacementOf(*parent).Scale : Vector2(1.0f);
    content->AnchoredPosition.x += scale.x != 0.0f ? pixels.x / scale.x : 0.0f;
    content->AnchoredPosition.y += scale.y != 0.0f ? pixels.y / scale.y : 0.0f;
}

Vector2 ScrollRect::Clamp() {
    const RectTransform* content = Content.Get();
    if (!content) return Vector2(0.0f);
    const UiRect v = ViewportRect();
    const UiRect c = content->ScreenRect();
    Vector2 correction{0.0f};
    if (Horizontal) {
        if (c.Width <= v.Width)
            correction.x = v.X - c.X;
        else if (c.X > v.X)
            correction.x = v.X - c.X;
        else if (Right(c) < Right(v))
            correction.x = Right(v) - Right(c);
    }
    // Screen y grows upward, so content that fits is aligned by its top edge, not by Y.
    if (Vertical) {
        if (c.Height <= v.Height)
            correction.y = Top(v) - Top(c);
        else if (Top(c) < Top(v))
            correction.y = Top(v) - Top(c);
        else if (c.Y > v.Y)
            correction.y = v.Y - c.Y;
    }
    // Sub-pixel leftovers of float layout are not an edge.
    if (std::abs(correction.x) < 0.01f) correction.x = 0.0f;
    if (std::abs(correction.y) < 0.01f) correction.y = 0.0f;
    MoveContent(correction);
    return correction;
}

void ScrollRect::NotifyIfMoved() {
    const Vector2 now = NormalizedPosition();
    if (now == _lastNormalized) return;
    // Stored before raising, so a handler that scrolls again compares with the new position.
    _lastNormalized = now;
    OnValueChanged.Raise(now);
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    _dragging = true;
    _velocity = Vector2(0.0f);
    _frameDrag = Vector2(0.0f);
}

void ScrollRect::OnDrag(const PointerEventData& event) {
    if (!_dragging) return;
    MoveContent(event.Delta);
    _frameDrag += event.Delta;
    if (Movement == ScrollMovement::Clamped) Clamp();
    NotifyIfMoved();
}

void ScrollRect::OnEndDrag(const PointerEventData&) { _dragging = false; }

void ScrollRect::OnLateUpdate() {
    const auto dt = static_cast<float>(Time::DeltaTime());
    if (_dragging) {
        // A frame without movement gives zero speed, so holding still before release leaves no
        // glide. With a zero dt the previous speed stays.
        if (dt > 0.0f) _velocity = _frameDrag / dt;
        _frameDrag = Vector2(0.0f);
        return;
    }
    // Runs at rest too, since the rects can change without a drag.
    if (Movement == ScrollMovement::Clamped) {
        const Vector2 correction = Clamp();
        if (correction.x != 0.0f) _velocity.x = 0.0f;
        if (correction.y != 0.0f) _velocity.y = 0.0f;
    }
    if (!Inertia || dt <= 0.0f || _velocity == Vector2(0.0f)) {
        _velocity = Vector2(0.0f);
        NotifyIfMoved();
        return;
    }
    MoveContent(_velocity * dt);
    if (Movement == ScrollMovement::Clamped) {
        const Vector2 correction = Clamp();
        if (correction.x != 0.0f) _velocity.x = 0.0f;
        if (correction.y != 0.0f) _velocity.y = 0.0f;
    }
    // The power makes slowing independent of frame rate: at 0.135, two steps of 0.5 s each keep
    // about 0.367, together 0.135. This decay alone would not reach zero for a positive rate,
    // hence STOP_SPEED.
    _velocity *= std::pow(std::clamp(DecelerationRate, 0.0f, 1.0f), dt);
    if (glm::length(_velocity) < STOP_SPEED) _velocity = Vector2(0.0f);
    NotifyIfMoved();
}

void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = Vector2(0.0f);
}

}  // namespace Kelvo3D::Platform
