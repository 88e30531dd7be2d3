#pragma once
// The designer menu: a side drawer from the left edge with the Designer's scene-level entries
// (Save, Home, Collaborate, Export, Import, in this order) under the user's avatar, name and
// address, and the account buttons at its foot (see NavigationDrawerView). What the entries do
// is the DesignerMenuController's.
//
// A window resource ("DesignerMenuView"), hidden until opened. Widget paths below it are those
// of NavigationDrawerView, e.g. DesignerMenuView/Drawer/Entries/Save, DesignerMenuView/Backdrop.

#include <vector>

#include "ui/navigation_drawer/NavigationDrawerView.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

class DesignerMenuView : public NavigationDrawerView {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::DesignerMenuView;

    // The entries the first time; afterwards only which of them are active.
    void Build(const std::vector<NavigationDrawerSettings>& entries) { Initialize(entries); }
};

// Registers the "DesignerMenuView" resource.
void RegisterDesignerMenuViewResource();

}  // namespace Kelvo3D::UI
