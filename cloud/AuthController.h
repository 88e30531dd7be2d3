#pragma once
// The account flows between the sign-in window's views and KelvoAuth: which view shows, the
// dialogs, the loading overlay, the start-up decision between onboarding and the dashboard.
//
// It holds no widget: the sign-in window, the dashboard and the dialogs subscribe to the events
// below and call the operations when their buttons are pressed (after AuthDataValidator passed).
// Flows are tasks that views start without awaiting (Platform::Forget); tests await them.
// One instance, alive as long as the main scene; frame thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/AuthDataValidator.h"
#include "platform/events/Event.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Cloud {

enum class AuthViewType : int {
    None = 0,
    Intro = 1,
    SignUp = 2,
    SignIn = 3,
    Password = 4,
    UserAgreement = 5,
    GuestUserAgreement = 6
};

// A dialog with one button; `OnButton` is what the button does (closing the dialog included).
struct AuthDialog {
    std::string Header;
    std::string Body;
    std::string Button = "Close";
    std::function<void()> OnButton;
};

class AuthController {
public:
    static constexpr double SIGN_IN_DECISION_SECONDS = 1.5;
    // How long the decision waits, past the first 1.5 s, for a stored session still being checked.
    static constexpr double RESTORE_WAIT_SECONDS = 10.0;
    static constexpr const char* PRIVACY_POLICY_LINK = "PRIVACY_POLICY_LINK";
    static constexpr const char* TERMS_AND_CONDITIONS_LINK = "TERMS_AND_CONDITIONS_LINK";

    AuthController() = default;
    ~AuthController() { *_alive = false; }
    AuthController(const AuthController&) = delete;
    AuthController& operator=(const AuthController&) = delete;

    // What the views and windows do.
    Platform::Event<AuthViewType> OnOpenView;  // show this view, hide the others (None: all hidden)
    Platform::Event<bool> OnLoading;           // the loading overlay shown or hidden
    Platform::Event<AuthDialog> OnDialog;
    Platform::Event<AuthTextAreaType, std::string> OnSignInFieldError;
    Platform::Event<std::string, std::string> OnFillSignIn;  // e-mail, password just registered
    Platform::Event<> OnResetForms;          // the sign-up fields and the sign-in password emptied
    Platform::Event<> OnShowDashboard;       // portrait, the user menu initialised, the dashboard shown
    Platform::Event<std::vector<std::uint8_t>> OnAvatar;  // the user's avatar file, when there is one
    Platform::Event<> OnLoadOnboarding;
    Platform::Event<std::string> OnOpenWebPage;

    // The views' events.
    void HandleOnSelectSignUp() { OpenView(AuthViewType::SignUp); }
    void HandleOnSelectSignIn() { OpenView(AuthViewType::SignIn); }
    void HandleOnSelectGuest() { OpenView(AuthViewType::GuestUserAgreement); }
    void HandleOnClose(AuthViewType target) { OpenView(target); }
    void HandleOnForgotPassword() { OpenView(AuthViewType::Password); }
    void HandleOnSignUpPrivacyPolicy() { OpenView(AuthViewType::UserAgreement); }
    void HandleOnPrivacyPolicy();
    void HandleOnTermsAndConditions();

    Platform::Task<void> TrySignIn();
    Platform::Task<void> HandleOnSignUp(std::string name, std::string email, std::string password);
    Platform::Task<void> HandleOnSignIn(std::string email, std::string password);
    Platform::Task<void> HandleOnPassword(std::string email);
    Platform::Task<void> HandleOnContinue();
    // The designer menu's and the user menu's sign-out: afterwards the Intro view.
    Platform::Task<void> SignOut();

    void OpenView(AuthViewType view) { OnOpenView.Raise(view); }

private:
    void SetDashboardMenu();
    void OpenPage(const char* setting);

    // Lets a flow left running (the avatar download) see that the controller went.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Kelvo3D::Cloud
