#pragma once
// The long-lived controllers of the main scene, owned by the shell for the whole run (per host):
// the dashboard's, the authentication's (with the link that joins the sign-in window to it) and
// the user menu's. Made by the main scene's Controllers step.

#include <memory>

#include "cloud/AuthController.h"
#include "ui/controllers/AuthWindowLink.h"
#include "ui/controllers/DashboardController.h"
#include "ui/controllers/UserMenuController.h"

namespace Kelvo3D::Shell {

class MainControllers {
public:
    // Creates the controllers in their order (dashboard, then authentication); a second call
    // keeps the first set. Starts the sign-in decision when SignInDecisionAtStart() holds.
    static void Create();
    // Null before Create.
    static Cloud::AuthController* Auth();
    static UI::DashboardController* Dashboard();
    static UI::UserMenuController* UserMenu();

    // On by default: a device decides at start-up between onboarding and the dashboard. Scripts
    // turn it off to start quietly and take the decision with their own command.
    static void SetSignInDecisionAtStart(bool decide);
    static bool SignInDecisionAtStart();
};

}  // namespace Kelvo3D::Shell
