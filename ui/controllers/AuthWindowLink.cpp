/*
 * Connects the sign-in windows with the authentication controller in both directions. View events
 * call controller handlers, with the form's values where needed, and controller events open views,
 * fill fields, show dialogs or leave for the dashboard or onboarding. The subscriptions are scoped
 * and collected in one list, so they last as long as their entries there.
 */
#include "ui/controllers/AuthWindowLink.h"

#include "appservices/ScenesManager.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "ui/auth/AuthWindow.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"
#include "ui/webview/WebViewApi.h"

namespace Kelvo3D::UI {

using AuthWindowComponent::AuthWindow;
using Cloud::AuthViewType;

// Subscribing to the views looks up the AuthWindow at once, so UiManager must be able to supply it
// when the link is constructed. The controller is used by reference in the handlers and has to
// outlive the subscriptions.
AuthWindowLink::AuthWindowLink(Cloud::AuthController& controller, std::function<void()> showDashboard)
    : _controller(controller), _showDashboard(std::move(showDashboard)) {
    SubscribeViews();
    SubscribeController();
}

void AuthWindowLink::SubscribeViews() {
    AuthWindow& window = UiManager::Get<AuthWindow>();
    // `c` is itself a reference, so capturing it with [&c] binds to the controller and not to this
    // local; the handlers stay valid after the method returns. The same goes for the view
    // references below.
    Cloud::AuthController& c = _controller;
    auto& s = _subscriptions;
    auto& intro = window.Intro();
    s.push_back(intro.OnSignUpSelect.SubscribeScoped([&c] { c.HandleOnSelectSignUp(); }));
    s.push_back(intro.OnSignInSelect.SubscribeScoped([&c] { c.HandleOnSelectSignIn(); }));
    s.push_back(intro.OnGuestClick.SubscribeScoped([&c] { c.HandleOnSelectGuest(); }));

    auto& signUp = window.SignUp();
    // The view says where closing should lead, and the controller decides what to do with that
    // target.
    s.push_back(signUp.OnClose.SubscribeScoped([&c](AuthViewType target) { c.HandleOnClose(target); }));
    // The fields are read when the event fires, not when subscribing, so the handler gets what the
    // user has typed by then. Forget takes the handler's result, so the event does not wait for
    // the sign-up to finish.
    s.push_back(signUp.OnSignUp.SubscribeScoped([&c, &signUp] {
        Platform::Forget(c.HandleOnSignUp(signUp.NickName(), signUp.Email(), signUp.Password()), "sign-up");
    }));
    // Sign-up has a privacy handler of its own, while both agreement views share
    // HandleOnPrivacyPolicy.
    s.push_back(signUp.OnClickPrivacyPolicy.SubscribeScoped([&c] { c.HandleOnSignUpPrivacyPolicy(); }));
    s.push_back(signUp.OnTermsAndConditions.SubscribeScoped([&c] { c.HandleOnTermsAndConditions(); }));

    auto& signIn = window.SignIn();
    s.push_back(signIn.OnClose.SubscribeScoped([&c](AuthViewType target) { c.HandleOnClose(target); }));
    s.push_back(signIn.OnSignIn.SubscribeScoped(
        [&c, &signIn] { Platform::Forget(c.HandleOnSignIn(signIn.Email(), signIn.Password()), "sign-in"); }));
    s.push_back(signIn.OnPassword.SubscribeScoped([&c] { c.HandleOnForgotPassword(); }));

    auto& password = window.Password();
    s.push_back(password.OnClose.SubscribeScoped([&c](AuthViewType target) { c.HandleOnClose(target); }));
    s.push_back(password.OnPassword.SubscribeScoped(
        [&c](std::string email) { Platform::Forget(c.HandleOnPassword(std::move(email)), "password reset"); }));

    auto& agreement = window.UserAgreement();
    s.push_back(agreement.OnClose.SubscribeScoped([&c](AuthViewType target) { c.HandleOnClose(target); }));
    s.push_back(agreement.OnPrivacyPolicy.SubscribeScoped([&c] { c.HandleOnPrivacyPolicy(); }));

    auto& guest = window.GuestUserAgreement();
    s.push_back(guest.OnClose.SubscribeScoped([&c](AuthViewType target) { c.HandleOnClose(target); }));
    s.push_back(guest.OnPrivacyPolicy.SubscribeScoped([&c] { c.HandleOnPrivacyPolicy(); }));
    s.push_back(guest.OnTermsAndConditions.SubscribeScoped([&c] { c.HandleOnTermsAndConditions(); }));
    s.push_back(guest.OnContinue.SubscribeScoped([&c] { Platform::Forget(c.HandleOnContinue(), "guest start"); }));
}

void AuthWindowLink::SubscribeController() {
    auto& s = _subscriptions;
    auto& c = _controller;
    // Windows are looked up on every use: a window destroyed with a scene is found or made again.
    s.push_back(c.OnOpenView.SubscribeScoped([](AuthViewType view) { UiManager::Get<AuthWindow>().OpenView(view); }));
    // One event both shows and hides the loading window, according to its flag.
    s.push_back(c.OnLoading.SubscribeScoped([](bool shown) { UiManager::LoadingWindow().SetActive(shown); }));
    s.push_back(c.OnDialog.SubscribeScoped([](Cloud::AuthDialog dialog) {
        auto& modal = UiManager::Get<ModalWindow>();
        ModalWindowSettings settings{.HeaderText = dialog.Header, .BodyText = dialog.Body};
        settings.ApplyBtn = ButtonSettings{.Text = dialog.Button, .Action = dialog.OnButton, .Style = ButtonStyleType::Type2};
        // With the close option off and only ApplyBtn filled in, the user answers through that
        // button, which runs the controller's OnButton action.
        settings.UseClose = false;
        modal.Create(std::move(settings));
    }));
    s.push_back(c.OnSignInFieldError.SubscribeScoped([](Cloud::AuthTextAreaType area, std::string message) {
        UiManager::Get<AuthWindow>().SignIn().SetActiveAttention(area, message);
    }));
    // Only fills in the form; signing in still takes the view's own OnSignIn event.
    s.push_back(c.OnFillSignIn.SubscribeScoped([](std::string email, std::string password) {
        auto& signIn = UiManager::Get<AuthWindow>().SignIn();
        signIn.SetEmail(email);
        signIn.SetPassword(password);
    }));
    // The sign-in password goes with the sign-up fields: it must not wait on screen for the next
    // user of the device.
    s.push_back(c.OnResetForms.SubscribeScoped([] {
        auto& window = UiManager::Get<AuthWindow>();
        window.SignUp().ResetData();
        window.SignIn().SetPassword("");
    }));
    // The one handler that captures `this`, because it needs the callback stored in the link.
    // Portrait is set first, so the dashboard is opened after the orientation request; an empty
    // callback is allowed and leaves just the orientation change.
    s.push_back(c.OnShowDashboard.SubscribeScoped([this] {
        Platform::Screen::SetOrientation(Platform::ScreenOrientation::Portrait);
        if (_showDashboard) _showDashboard();
    }));
    s.push_back(c.OnLoadOnboarding.SubscribeScoped(
        [] { Platform::Forget(AppServices::ScenesManager::LoadOnboardingScene(), "onboarding"); }));
    s.push_back(c.OnOpenWebPage.SubscribeScoped([](std::string address) { WebViewApi::Open("Kelvo3D", address, true); }));
}

}  // namespace Kelvo3D::UI
