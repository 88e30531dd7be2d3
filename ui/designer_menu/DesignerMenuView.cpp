#include "ui/designer_menu/DesignerMenuView.h"

#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::UI {
namespace {

// Over the Designer window and its panels, below the dialogs its entries open (1000).
constexpr int SORT_ORDER = 960;

NavigationDrawerView& AddView(Platform::SceneObject& root) {
    auto& view = root.AddComponent<DesignerMenuView>();
    view._inDesigner = true;
    return view;
}

Platform::SceneObject& BuildDesignerMenuView() {
    return BuildNavigationDrawerWindow("DesignerMenuView", {.SortOrder = SORT_ORDER, .AccountButtons = true}, AddView);
}

}  // namespace

void RegisterDesignerMenuViewResource() { Platform::Resources::Register("DesignerMenuView", BuildDesignerMenuView); }

}  // namespace Kelvo3D::UI
