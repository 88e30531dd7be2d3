#pragma once
// A thin strip along the screen's edge that pulls a closed side drawer out: a drag that starts
// in it and heads away from the edge opens the drawer under the finger, and the release settles
// it by the drawer's own rules (a flick by its direction, a slow release by the nearer end).
//
// It sits under everything else of its screen, so a button that reaches the edge keeps its
// touches; only a drag that would otherwise have started on the screen's bare face (the 3D view,
// the dashboard's margin) in the strip is the drawer's. A drag along the edge, or one that
// starts beside the strip, is never taken. Widget path: <screen>/DrawerEdge.

#include "platform/host/Ref.h"
#include "platform/ui/PointerHandlers.h"
#include "ui/navigation_drawer/NavigationDrawer.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class SceneObject;
}

namespace Kelvo3D::UI {

class NavigationDrawerView;

class DrawerEdgeHandle : public UIBase,
                         public Platform::BeginDragHandler,
                         public Platform::DragHandler,
                         public Platform::EndDragHandler {
public:
    static constexpr const char* OBJECT_NAME = "DrawerEdge";
    // Canvas units: about 6 dp on a phone of the reference width, so that a box selection or a
    // figure drag begun near the edge (2 % of the width, say) stays the scene's.
    static constexpr float WIDTH = 16.0f;

    // The drawer the strip pulls; none: the strip does nothing.
    Platform::Ref<NavigationDrawerView> Target;

    void OnBeginDrag(const Platform::PointerEventData& event) override;
    void OnDrag(const Platform::PointerEventData& event) override;
    void OnEndDrag(const Platform::PointerEventData& event) override;

    bool IsPulling() const { return static_cast<bool>(_pulling); }

    // A strip along `side`'s edge of `screen` (a full-screen rect), made as its child.
    static DrawerEdgeHandle& Add(Platform::SceneObject& screen, NavigationSideType side);

private:
    NavigationSideType _side = NavigationSideType::Left;
    Platform::Ref<NavigationDrawerView> _pulling;
};

}  // namespace Kelvo3D::UI
