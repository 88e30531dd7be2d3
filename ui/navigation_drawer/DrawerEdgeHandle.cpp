/*
 * Turns a drag that starts on a strip at the screen's edge into a pull on the side menu.
 * OnBeginDrag decides once whether the drag counts; if so, _pulling holds the view, and OnDrag and
 * OnEndDrag pass their events to it until the release.
 */
#include "ui/navigation_drawer/DrawerEdgeHandle.h"

#include <cmath>

#include "platform/host/SceneObject.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/navigation_drawer/NavigationDrawerView.h"

namespace Kelvo3D::UI {

void DrawerEdgeHandle::OnBeginDrag(const Platform::PointerEventData& event) {
    _pulling = {};
    NavigationDrawerView* view = Target.Get();
    if (!view) return;
    // Only a pull away from the edge: a drag along it (a scroll, a stroke) is left alone.
    const Platform::Vector2 moved = event.Position - event.PressPosition;
    const float outwards = _side == NavigationSideType::Left ? moved.x : -moved.x;
    // The sideways part must be larger than the vertical one: on the left, (12, 8) pulls, while
    // (8, 8) and (-12, 0) do not.
    if (outwards <= 0.0f || std::fabs(moved.y) >= outwards) return;
    // A view that is already showing refuses, and the rest of the drag is then ignored.
    if (view->BeginEdgeDrag(event)) _pulling = view;
}

void DrawerEdgeHandle::OnDrag(const Platform::PointerEventData& event) {
    if (auto* view = _pulling.Get()) view->EdgeDrag(event);
}

void DrawerEdgeHandle::OnEndDrag(const Platform::PointerEventData& event) {
    if (auto* view = _pulling.Get()) view->EndEdgeDrag(event);
    _pulling = {};
}

DrawerEdgeHandle& DrawerEdgeHandle::Add(Platform::SceneObject& screen, NavigationSideType side) {
    Platform::SceneObject& strip = Platform::WidgetBuilder::Create(OBJECT_NAME, screen);
    const float x = side == NavigationSideType::Left ? 0.0f : 1.0f;
    auto& rect = Platform::WidgetBuilder::Rect(strip);
    rect.SetAnchors({x, 0.0f}, {x, 1.0f});
    // The pivot on the same edge keeps the strip's whole width inside the screen.
    rect.Pivot = {x, 0.5f};
    rect.SizeDelta = {WIDTH, 0.0f};
    rect.AnchoredPosition = {0.0f, 0.0f};
    // Invisible, but it takes the touches that start on it.
    Platform::WidgetBuilder::AddImage(strip, nullptr, Theme::INVISIBLE, true);
    auto& handle = strip.AddComponent<DrawerEdgeHandle>();
    handle._side = side;
    return handle;
}

}  // namespace Kelvo3D::UI
