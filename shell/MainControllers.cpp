/*
 * Builds the main scene's controllers and keeps them in the current host's state, so each host has
 * its own set. Create makes them and joins them up: the link and the user menu both depend on the
 * authentication controller, and onboarding gets a callback that opens the sign-in window. The
 * controller accessors only read that state and give null until Create has run.
 */
#include "shell/MainControllers.h"

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "ui/auth/AuthWindow.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/onboarding/OnBoardingPanel.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

// Members are destroyed in reverse order, so UserMenu and AuthLink, which are built from Auth, go
// before it. Keep them declared after it.
struct State {
    std::unique_ptr<UI::DashboardController> Dashboard;
    std::unique_ptr<Cloud::AuthController> Auth;
    std::unique_ptr<UI::AuthWindowLink> AuthLink;
    std::unique_ptr<UI::UserMenuController> UserMenu;
    bool DecideAtStart = true;
};

State& Current() { return Platform::Host::Current().State<State>(); }

}  // namespace

void MainControllers::Create() {
    State& state = Current();
    // Auth stands for the whole set: once it exists, nothing is made or started again.
    if (state.Auth) return;
    state.Dashboard = std::make_unique<UI::DashboardController>();
    state.Auth = std::make_unique<Cloud::AuthController>();
    state.AuthLink = std::make_unique<UI::AuthWindowLink>(
        *state.Auth, [] { UI::UiManager::Get<UI::DashboardView>().SetActive(true); });
    state.UserMenu = std::make_unique<UI::UserMenuController>(&state.Auth->OnAvatar);
    // Onboarding ends where a device without a user goes next: the sign-in window's first view.
    Scenes::Intro::Ui::OnBoardingPanel::SetOpenSignIn([] {
        UI::UiManager::Get<UI::AuthWindowComponent::AuthWindow>().OpenView(Cloud::AuthViewType::Intro);
        UI::UiManager::LoadingWindow().SetActive(false);
    });
    // Comes last so that the link and the onboarding callback are in place when the decision runs.
    // Create reads the flag only here, so changing it afterwards starts nothing.
    if (state.DecideAtStart) Platform::Forget(state.Auth->TrySignIn(), "sign-in decision");
}

Cloud::AuthController* MainControllers::Auth() { return Current().Auth.get(); }
UI::DashboardController* MainControllers::Dashboard() { return Current().Dashboard.get(); }
UI::UserMenuController* MainControllers::UserMenu() { return Current().UserMenu.get(); }
void MainControllers::SetSignInDecisionAtStart(bool decide) { Current().DecideAtStart = decide; }
bool MainControllers::SignInDecisionAtStart() { return Current().DecideAtStart; }

}  // namespace Kelvo3D::Shell
