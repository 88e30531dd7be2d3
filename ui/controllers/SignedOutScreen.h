#pragma once
// What a sign-out leaves on screen: nothing of the user who went. The sign-in and sign-up forms
// are emptied (the address too), the dashboard is hidden and the menus forget the avatar, so the
// next person at the device starts from a clean sign-in window.

namespace Kelvo3D::UI {

void ForgetUserOnScreen();

}  // namespace Kelvo3D::UI
