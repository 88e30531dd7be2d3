/*
 * Keeps a list position measured in pages and lays the pages out from it. Drags change the
 * position directly, while GoToPage tweens it to a whole page. SetPage reports the new page before
 * the movement starts, and Settle reports it once the list rests. Layout turns the position into
 * offsets and runs after each change as well as every late update.
 */
#include "ui/tutorial/ScrollSnap.h"

#include <algorithm>
#include <cmath>

#include "platform/host/SceneObject.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

int ScrollSnap::PageCount() const {
    const Platform::RectTransform* content = Content.Get();
    return content ? static_cast<int>(content->Object().ChildCount()) : 0;
}

void ScrollSnap::GoToPage(int page, bool animate) {
    const int count = PageCount();
    if (count == 0) return;
    // Out-of-range requests land on an end page: with 4 pages, 9 becomes 3 and -1 becomes 0.
    page = std::clamp(page, 0, count - 1);
    _snap.Kill();
    SetPage(page);
    const float target = static_cast<float>(page);
    // With nothing to animate the list still has to settle, or a pending page change would never
    // be reported.
    if (!animate || _position == target) {
        _position = target;
        Layout();
        Settle();
        return;
    }
    _snap = Platform::Tween::Value(*this, _position, target, SNAP_SECONDS, [this](float value) {
                _position = value;
                Layout();
            })
                .SetEase(Platform::Ease::OutCubic)
                .OnComplete([this] { Settle(); });
}

void ScrollSnap::OnBeginDrag(const Platform::PointerEventData&) {
    // The tween must go first, otherwise it would keep writing the position against the finger;
    // the drag carries on from wherever it had got to.
    _snap.Kill();
    _dragging = true;
}

void ScrollSnap::OnDrag(const Platform::PointerEventData& event) {
    if (!_dragging) return;
    const float width = PageWidthPixels();
    // Also guards the division below, which converts the finger's movement into pages.
    if (width <= 0.0f) return;
    const float last = static_cast<float>(std::max(0, PageCount() - 1));
    // A finger moving left brings the next page in; the list stops a little past either end.
    _position = std::clamp(_position - event.Delta.x / width, -SWIPE_THRESHOLD, last + SWIPE_THRESHOLD);
    Layout();
}

// The threshold is taken off before rounding. From page 1, a release at 1.2 gives ceil(1.05) = 2,
// one at 0.8 gives floor(0.95) = 0, and one at 1.1 returns to page 1. A longer pull can pass
// several pages: 2.3 gives ceil(2.15) = 3.
void ScrollSnap::OnEndDrag(const Platform::PointerEventData&) {
    if (!_dragging) return;
    _dragging = false;
    const float pulled = _position - static_cast<float>(_page);
    int target = _page;
    if (pulled > SWIPE_THRESHOLD)
        target = static_cast<int>(std::ceil(_position - SWIPE_THRESHOLD));
    else if (pulled < -SWIPE_THRESHOLD)
        target = static_cast<int>(std::floor(_position + SWIPE_THRESHOLD));
    GoToPage(target);
}

void ScrollSnap::OnLateUpdate() { Layout(); }

void ScrollSnap::OnDisable() {
    // A drag cut short by hiding must not leave the list between two pages.
    if (_dragging || _snap.IsActive()) {
        _dragging = false;
        _snap.Kill();
        _position = static_cast<float>(_page);
        Layout();
        Settle();
    }
}

float ScrollSnap::PageWidthPixels() const {
    if (const auto* rect = GetComponent<Platform::RectTransform>()) return rect->ScreenRect().Width;
    return 0.0f;
}

void ScrollSnap::SetPage(int page) {
    if (page == _page) return;
    _page = page;
    _changePending = true;
    OnPageChanged.Raise(page);
}

// SetPage arms the flag, so a drag that falls back to the same page raises nothing.
void ScrollSnap::Settle() {
    if (!_changePending) return;
    _changePending = false;
    OnPageSettled.Raise(_page);
}

void ScrollSnap::Layout() {
    Platform::RectTransform* content = Content.Get();
    const auto* viewport = GetComponent<Platform::RectTransform>();
    if (!content || !viewport) return;
    const Platform::Vector2 size = viewport->Size();
    content->AnchorMin = content->AnchorMax = content->Pivot = {0.0f, 0.0f};
    content->SizeDelta = {size.x * static_cast<float>(PageCount()), size.y};
    // At width 400 and position 1.5 the content sits at -600, so page 2, placed at 800 inside it,
    // appears at 200.
    content->AnchoredPosition = {-_position * size.x, 0.0f};
    Platform::SceneObject& pages = content->Object();
    for (std::size_t i = 0; i < pages.ChildCount(); ++i) {
        auto* page = pages.Child(i).GetComponent<Platform::RectTransform>();
        if (!page) continue;
        page->AnchorMin = page->AnchorMax = page->Pivot = {0.0f, 0.0f};
        page->SizeDelta = size;
        page->AnchoredPosition = {size.x * static_cast<float>(i), 0.0f};
    }
}

}  // namespace Kelvo3D::UI::DesignerWindowComponent
