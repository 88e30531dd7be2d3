#pragma once
// The user menu of the dashboard: a side drawer from the left edge with the user's avatar (a tap
// on it changes the picture, for accounts), name and address, the entries "Change Password"
// (never active), "Message Us" and "Privacy Policy", and the sign-out button ("Log Out", or
// "Exit" for a guest). What the entries do is the UserMenuController's.
//
// A window resource ("UserMenuView"), hidden until opened; widget paths as NavigationDrawerView's,
// e.g. UserMenuView/Drawer/Entries/MessageUs, UserMenuView/Drawer/Avatar.

#include "ui/navigation_drawer/NavigationDrawerView.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

class UserMenuView : public NavigationDrawerView {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::UserMenuView;
};

// Registers the "UserMenuView" resource.
void RegisterUserMenuViewResource();

}  // namespace Kelvo3D::UI
