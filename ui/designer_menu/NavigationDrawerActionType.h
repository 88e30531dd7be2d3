#pragma once
// The entries of the designer menu and the user menu, as their OnActionClick reports them. The
// values are fixed: the menus and the controllers that answer them agree on them.

#include <cstdint>

namespace Kelvo3D::UI {

enum class NavigationDrawerActionType : std::int32_t {
    None = 0,
    ChangePassword = 2,
    Feedback = 3,
    PrivacyPolicy = 4,
    Save = 5,
    Home = 6,
    Collaborate = 7,
    DisconnectCollaborate = 8,
    Export = 9,
    Import = 10,
    Tutorial = 11,
    SignOut = 12,
    Close = 13,
    Avatar = 14,
    ShowTouches = 16,
    MessageUs = 17,
};

}  // namespace Kelvo3D::UI
