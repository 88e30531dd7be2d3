#pragma once
// A horizontal list of full-width pages that a finger swipes through one page at a time: the
// pages are the children of Content, laid side by side at the viewport's width (re-laid every
// frame, so a rotation of the screen keeps them whole). A released drag settles on the page it
// was pulled towards with a short tween; GoToPage moves there the same way.
//
// Not a scroll view: no free positions, no inertia, no vertical movement.

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tween.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

class ScrollSnap : public Platform::Component,
                   public Platform::BeginDragHandler,
                   public Platform::DragHandler,
                   public Platform::EndDragHandler {
public:
    static constexpr double SNAP_SECONDS = 0.25;
    // Fraction of a page a drag must cover to turn the page.
    static constexpr float SWIPE_THRESHOLD = 0.15f;

    Platform::Ref<Platform::RectTransform> Content;  // its children are the pages
    // The page now shown or being settled on, whenever it changes.
    Platform::Event<int> OnPageChanged;
    // The list came to rest on a page after OnPageChanged reported it (once per change, even
    // when a later change interrupted the settling and came back).
    Platform::Event<int> OnPageSettled;

    int Page() const { return _page; }
    int PageCount() const;
    // Clamped to the pages; with `animate` false the list jumps there at once.
    void GoToPage(int page, bool animate = true);
    // Where the list is, in pages (1.5: halfway between the second and the third).
    float Position() const { return _position; }

    void OnBeginDrag(const Platform::PointerEventData& event) override;
    void OnDrag(const Platform::PointerEventData& event) override;
    void OnEndDrag(const Platform::PointerEventData& event) override;

protected:
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    float PageWidthPixels() const;
    void SetPage(int page);
    void Layout();
    void Settle();

    int _page = 0;
    bool _changePending = false;
    float _position = 0.0f;
    bool _dragging = false;
    Platform::TweenHandle _snap{};
};

}  // namespace Kelvo3D::UI::DesignerWindowComponent
