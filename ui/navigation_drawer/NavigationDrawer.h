#pragma once
// The sliding panel of a side menu. It eases in and out (quintic ease-out over AnimationDuration
// of real time), darkens the screen behind it in step, follows a finger that drags it, and on
// release settles open or closed: a flick decides by its direction, a slow release by which end
// is nearer (exactly midway closes). A tap on the backdrop closes it when TapBackgroundToClose.
//
// The component sits on the panel itself (a rect anchored at the screen's left or right edge,
// pivot at its middle), so drags on the panel or anything in it that does not take drags reach
// it. Positions are the panel's horizontal anchored position, in canvas units.

#include <cstdint>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/PointerHandlers.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class CanvasGroup;
class RectTransform;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

enum class NavigationSideType : int { Left = 0, Right = 1 };

class NavigationDrawer : public UIBase,
                         public Platform::BeginDragHandler,
                         public Platform::DragHandler,
                         public Platform::EndDragHandler {
public:
    enum class AnimationState : int { Idle = 0, Opening = 1, Closing = 2 };

    bool DarkenBackground = true;
    bool TapBackgroundToClose = true;
    bool OpenOnStart = false;
    float AnimationDuration = 0.5f;
    NavigationSideType Side = NavigationSideType::Left;
    // Shown while the drawer is out (the menu's whole layer), and the backdrop behind the panel.
    Platform::Ref<Platform::SceneObject> PanelLayer;
    Platform::Ref<Platform::CanvasGroup> ImgBackground;

    // Raised as the drawer starts to come out, starts to go in, and when it is in and hidden.
    Platform::Event<> OnOpening;
    Platform::Event<> OnClosing;
    Platform::Event<> OnClosed;

    void Open();
    void Close();
    void BackgroundTap();

    void OnBeginDrag(const Platform::PointerEventData& event) override;
    void OnDrag(const Platform::PointerEventData& event) override;
    void OnEndDrag(const Platform::PointerEventData& event) override;
    // A drag from the screen's edge while closed: the panel comes out to the finger at once
    // (its outer edge under it) and follows it as any drag does; OnDrag (with the same event
    // first) and OnEndDrag go on from here.
    void BeginDragFromEdge(const Platform::PointerEventData& event);

    // Takes the panel's width again (after a layout change), keeping it open or closed.
    void MeasurePanel();

    AnimationState State() const { return _state; }
    bool IsDragging() const { return _dragging; }
    // Fully out, nothing moving.
    bool IsOpen() const;
    float Position() const;
    float OpenPosition() const { return _openPosition; }
    float ClosedPosition() const { return _closedPosition; }
    float BackdropAlpha() const;

    // (t − 1)⁵ + 1 for t in [0, 1].
    static float Ease(float t);
    // Where a drag released with the finger's last horizontal movement `lastDeltaX` (pixels)
    // at `position` settles: true for open.
    static bool SettlesOpen(NavigationSideType side, float lastDeltaX, float position, float openPosition,
                            float closedPosition);

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Platform::RectTransform* Panel() const;
    void SetPosition(float x);
    void SetBackdropAlpha(float alpha);
    void ShowLayers(bool shown);
    void StartAnimation(AnimationState state);
    // With DarkenBackground, the backdrop as dark as the panel is out.
    void FollowBackdrop();
    // Canvas units per screen pixel for the finger's movement.
    float UnitsPerPixel() const;

    AnimationState _state = AnimationState::Idle;
    double _animationStart = 0.0;
    float _startPosition = 0.0f;
    float _startAlpha = 0.0f;
    float _openPosition = 0.0f;
    float _closedPosition = 0.0f;
    bool _dragging = false;
    float _lastDeltaX = 0.0f;
    std::uint64_t _lastDragFrame = 0;
};

}  // namespace Kelvo3D::UI
