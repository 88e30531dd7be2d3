/*
 * Moves a side panel between an open and a closed position and fades the backdrop with it. Open,
 * Close and a drag's release start an animation from wherever the panel is, and OnUpdate carries
 * it to the end. A drag stops the animation and sets the position directly, so _state and
 * _dragging tell what moves the panel. MeasurePanel has to run first, since SetPosition clamps to
 * the two ends it works out. The layers are shown before the panel comes out and hidden again once
 * a close has finished.
 */
#include "ui/navigation_drawer/NavigationDrawer.h"

#include <algorithm>
#include <cmath>

#include "platform/host/SceneManager.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::UI {

// A release whose last movement is at least this many pixels counts as a flick.
constexpr float FLICK_PIXELS = 0.5f;

// Fast at first, then slowing: t = 0 gives 0, 0.5 gives 0.96875 and 1 gives 1.
float NavigationDrawer::Ease(float t) {
    const float u = std::clamp(t, 0.0f, 1.0f) - 1.0f;
    return u * u * u * u * u + 1.0f;
}

bool NavigationDrawer::SettlesOpen(NavigationSideType side, float lastDeltaX, float position, float openPosition,
                                   float closedPosition) {
    if (std::fabs(lastDeltaX) >= FLICK_PIXELS)
        return side == NavigationSideType::Left ? lastDeltaX > FLICK_PIXELS : lastDeltaX < FLICK_PIXELS;
    // With open at 380 and closed at -380, position 10 is 370 from open and 390 from closed, so it
    // opens; at 0 the two are equal and the strict comparison closes.
    return std::fabs(openPosition - position) < std::fabs(position - closedPosition);
}

void NavigationDrawer::OnCreate() {
    MeasurePanel();
    if (OpenOnStart) {
        SetPosition(_openPosition);
        SetBackdropAlpha(DarkenBackground ? 1.0f : 0.0f);
    } else {
        SetPosition(_closedPosition);
        SetBackdropAlpha(0.0f);
        ShowLayers(false);
    }
}

void NavigationDrawer::MeasurePanel() {
    Platform::RectTransform* panel = Panel();
    if (!panel) return;
    // Judged against the old ends, before they are replaced. On the first call both are 0, which
    // counts as closed.
    const bool wasOpen = _state != AnimationState::Closing && std::fabs(Position() - _openPosition) < 0.5f &&
                         _openPosition != _closedPosition;
    const float half = panel->SizeDelta.x * 0.5f;
    // With the pivot in the middle, a left panel 760 wide is fully out at 380 and fully hidden at
    // -380; a right one has the signs swapped.
    _openPosition = Side == NavigationSideType::Left ? half : -half;
    _closedPosition = -_openPosition;
    // During a slide or a drag only the ends change, and the next SetPosition clamps to them.
    if (_state == AnimationState::Idle && !_dragging) SetPosition(wasOpen ? _openPosition : _closedPosition);
}

Platform::RectTransform* NavigationDrawer::Panel() const { return Object().GetComponent<Platform::RectTransform>(); }

float NavigationDrawer::Position() const {
    Platform::RectTransform* panel = Panel();
    return panel ? panel->AnchoredPosition.x : 0.0f;
}

void NavigationDrawer::SetPosition(float x) {
    if (Platform::RectTransform* panel = Panel())
        panel->AnchoredPosition.x = std::clamp(x, std::min(_openPosition, _closedPosition), std::max(_openPosition, _closedPosition));
}

float NavigationDrawer::BackdropAlpha() const { return ImgBackground ? ImgBackground->Alpha : 0.0f; }

void NavigationDrawer::SetBackdropAlpha(float alpha) {
    if (auto* backdrop = ImgBackground.Get()) backdrop->Alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void NavigationDrawer::ShowLayers(bool shown) {
    if (auto* backdrop = ImgBackground.Get()) backdrop->Object().SetActive(shown);
    if (auto* layer = PanelLayer.Get()) layer->SetActive(shown);
}

bool NavigationDrawer::IsOpen() const {
    return _state == AnimationState::Idle && !_dragging && std::fabs(Position() - _openPosition) < 0.5f;
}

void NavigationDrawer::StartAnimation(AnimationState state) {
    _state = state;
    _animationStart = Platform::Time::RealtimeSinceStartup();
    // Starting from the present position and alpha lets an Open during a Close turn round without
    // a jump.
    _startPosition = Position();
    _startAlpha = BackdropAlpha();
}

void NavigationDrawer::Open() {
    ShowLayers(true);
    if (auto* backdrop = ImgBackground.Get()) backdrop->BlocksRaycasts = true;
    _dragging = false;
    StartAnimation(AnimationState::Opening);
    OnOpening.Raise();
}

void NavigationDrawer::Close() {
    // The screen behind is usable again at once; the panel slides away on its own.
    if (auto* backdrop = ImgBackground.Get()) backdrop->BlocksRaycasts = false;
    _dragging = false;
    StartAnimation(AnimationState::Closing);
    OnClosing.Raise();
}

void NavigationDrawer::BackgroundTap() {
    if (TapBackgroundToClose) Close();
}

void NavigationDrawer::OnUpdate() {
    if (_state != AnimationState::Idle) {
        const double elapsed = Platform::Time::RealtimeSinceStartup() - _animationStart;
        const bool opening = _state == AnimationState::Opening;
        const float end = opening ? _openPosition : _closedPosition;
        // A duration of zero or less jumps to the end here, so the division below never sees it.
        if (elapsed > AnimationDuration || AnimationDuration <= 0.0f) {
            SetPosition(end);
            _state = AnimationState::Idle;
            if (opening) {
                if (DarkenBackground) SetBackdropAlpha(1.0f);
            } else {
                if (DarkenBackground) SetBackdropAlpha(0.0f);
                ShowLayers(false);
                OnClosed.Raise();
                return;
            }
        } else {
            const float eased = Ease(static_cast<float>(std::clamp(elapsed, 0.0, static_cast<double>(AnimationDuration)) / AnimationDuration));
            SetPosition(_startPosition + (end - _startPosition) * eased);
            if (DarkenBackground) SetBackdropAlpha(_startAlpha + ((opening ? 1.0f : 0.0f) - _startAlpha) * eased);
        }
    }
    // Clamps again each frame, in case the ends or the panel's position have changed.
    SetPosition(Position());
}

// The nearest canvas at or above the panel sets the scale: at a factor of 0.5, 10 pixels are 20
// units. The lower bound avoids a division by zero, and with no canvas a pixel counts as a unit.
float NavigationDrawer::UnitsPerPixel() const {
    const Platform::SceneObject* object = &Object();
    for (; object; object = object->Parent())
        if (auto* canvas = object->GetComponent<Platform::Canvas>()) return 1.0f / std::max(canvas->ScaleFactor(), 1e-3f);
    return 1.0f;
}

void NavigationDrawer::OnBeginDrag(const Platform::PointerEventData&) {
    // A drag may catch the panel in mid-slide. OnOpening is not raised here, only when the release
    // settles open.
    ShowLayers(true);
    if (auto* backdrop = ImgBackground.Get()) backdrop->BlocksRaycasts = true;
    _state = AnimationState::Idle;
    _dragging = true;
    _lastDeltaX = 0.0f;
}

void NavigationDrawer::OnDrag(const Platform::PointerEventData& event) {
    if (!_dragging) return;
    _lastDeltaX = event.Delta.x;
    _lastDragFrame = Platform::Time::FrameCount();
    SetPosition(Position() + event.Delta.x * UnitsPerPixel());
    FollowBackdrop();
}

void NavigationDrawer::BeginDragFromEdge(const Platform::PointerEventData& event) {
    OnBeginDrag(event);
    // Where the finger was before this event: the drag's first OnDrag, with the same event,
    // moves the panel on by its delta.
    const float fingerX = event.Position.x - event.Delta.x;
    const float fromEdge = Side == NavigationSideType::Left ? fingerX : static_cast<float>(Platform::Screen::Width()) - fingerX;
    const float out = std::max(fromEdge, 0.0f) * UnitsPerPixel();
    // Left drawer closed at -380, 2 units per pixel, finger at 30 after a delta of 10: 20 pixels
    // give -340, and the first OnDrag makes it -320. The panel's outer edge is then at 60 units,
    // under the finger.
    SetPosition(_closedPosition + (Side == NavigationSideType::Left ? out : -out));
    FollowBackdrop();
}

void NavigationDrawer::FollowBackdrop() {
    // Both differences change sign with the side, so one formula serves both; halfway gives 0.5.
    if (DarkenBackground && _openPosition != _closedPosition)
        SetBackdropAlpha(1.0f - (_openPosition - Position()) / (_openPosition - _closedPosition));
}

void NavigationDrawer::OnEndDrag(const Platform::PointerEventData&) {
    if (!_dragging) return;
    _dragging = false;
    // The finger's movement in the frame it lifted (or the one before): none when it had come
    // to rest, so a slow release settles by position.
    const bool moving = Platform::Time::FrameCount() - _lastDragFrame <= 1;
    if (SettlesOpen(Side, moving ? _lastDeltaX : 0.0f, Position(), _openPosition, _closedPosition)) Open();
    else Close();
}

}  // namespace Kelvo3D::UI
