/*
 * Carries out the account flows as coroutines that call KelvoAuth and report results only by
 * raising events. Sign-up, sign-in, password reset and guest entry raise the loading event with
 * true, await the operation, report its outcome and then raise it with false. Successful e-mail
 * sign-in, guest entry and the start-up check all meet in SetDashboardMenu. The flows use the
 * controller again after each wait, so it has to outlive them; only the avatar download checks for
 * itself whether the controller still exists.
 */
#include "cloud/AuthController.h"

#include "cloud/EmailProvider.h"
#include "cloud/KelvoAuth.h"
#include "cloud/KelvoStorage.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"
#include "platform/util/DeploymentSettings.h"

namespace Kelvo3D::Cloud {
namespace {

constexpr const char* REGISTER = "Register";
constexpr const char* CONFIRM_REGISTRATION = "Please check your mail and confirm registration";

}  // namespace

void AuthController::HandleOnPrivacyPolicy() { OpenPage(PRIVACY_POLICY_LINK); }
void AuthController::HandleOnTermsAndConditions() { OpenPage(TERMS_AND_CONDITIONS_LINK); }

// The setting's name serves both as the lookup key and as the text of the warning. When it has no
// value, no event is raised.
void AuthController::OpenPage(const char* setting) {
    const auto address = Platform::DeploymentSettings::Get(setting);
    if (!address) {
        Platform::Log::Warning(std::string(KelvoAuth::LOG_PREFIX) + setting + " is not set; no page to open");
        return;
    }
    OnOpenWebPage.Raise(*address);
}

Platform::Task<void> AuthController::TrySignIn() {
    OnLoading.Raise(true);
    auto decision = Platform::Delay(SIGN_IN_DECISION_SECONDS);
    co_await decision;
    // A stored session still being checked would otherwise send a signed-in user to onboarding.
    auto& scheduler = Platform::Host::Current().Scheduler();
    // Taken after the first delay, so the two waits add up: a check that never finishes is given
    // up about 11.5 s after the start, and CanSignIn then decides on whatever is known.
    const double until = scheduler.Time().RealTime + RESTORE_WAIT_SECONDS;
    auto restored = Platform::WaitUntil(
        [&scheduler, until] { return !KelvoAuth::IsRestoring() || scheduler.Time().RealTime >= until; });
    co_await restored;
    if (!KelvoAuth::CanSignIn()) {
        // Onboarding ends by showing the Intro view and hiding the overlay.
        OnLoadOnboarding.Raise();
        co_return;
    }
    SetDashboardMenu();
    OnLoading.Raise(false);
}

// The strings are taken by value because the coroutine's frame must own them: references could
// dangle once the caller has gone on during the wait.
Platform::Task<void> AuthController::HandleOnSignUp(std::string name, std::string email, std::string password) {
    OnLoading.Raise(true);
    EmailProvider::SetDisplayName(name);
    const AuthResult result = co_await KelvoAuth::SignUpByEmailProvider(email, password);
    if (result.Failed) {
        OnDialog.Raise({REGISTER, result.Message, "Close", {}});
    } else {
        // The button may be pressed long after this flow has ended, so the callback holds its own
        // copies of the e-mail and password. It fills the form before showing it.
        OnDialog.Raise({REGISTER, CONFIRM_REGISTRATION, "Close", [this, email, password] {
                            OnFillSignIn.Raise(email, password);
                            OpenView(AuthViewType::SignIn);
                        }});
    }
    OnLoading.Raise(false);
}

Platform::Task<void> AuthController::HandleOnSignIn(std::string email, std::string password) {
    OnLoading.Raise(true);
    // SignIn is told only the provider type; the credentials reach it through EmailProvider, so
    // both must be set before the call.
    EmailProvider::SetEmail(email);
    EmailProvider::SetPassword(std::move(password));
    const AuthResult result = co_await KelvoAuth::SignIn(AuthType::Email);
    // The password has served its one purpose; it is not kept for the next user of the device.
    EmailProvider::SetPassword("");
    if (result.Failed) {
        OnSignInFieldError.Raise(AuthTextAreaType::Password, "Password is incorrect");
    } else if (KelvoAuth::IsEmailVerificationDone()) {
        SetDashboardMenu();
    } else {
        // The sign-in itself succeeded, but the address is unconfirmed, so the dashboard stays
        // closed and the user is told to check the mail.
        OnDialog.Raise({REGISTER, CONFIRM_REGISTRATION, "Close", {}});
    }
    OnLoading.Raise(false);
}

Platform::Task<void> AuthController::HandleOnPassword(std::string email) {
    OnLoading.Raise(true);
    const bool sent = co_await KelvoAuth::SendPasswordResetEmail(std::move(email));
    if (sent) {
        OnDialog.Raise({"New password",
                        "An email has been sent to you.\nCheck your inbox and follow the instructions to create a new one.",
                        "Close", [this] { OpenView(AuthViewType::SignIn); }});
    } else {
        OnDialog.Raise({"New password", "The email could not be sent. Please try again later.", "Close", {}});
    }
    OnLoading.Raise(false);
}

Platform::Task<void> AuthController::HandleOnContinue() {
    OnLoading.Raise(true);
    co_await KelvoAuth::SignInAnonymous();
    // Success is judged by the state after the call, as no result is taken from SignInAnonymous
    // itself.
    if (KelvoAuth::CanSignIn()) {
        SetDashboardMenu();
    } else {
        // A dashboard with nobody signed in would read and write under an empty user id.
        OnDialog.Raise({"Guest", "Could not continue as a guest. Please check your connection and try again.", "Close",
                        {}});
    }
    // Keeps the overlay up for another half second, whether guest entry worked or not.
    auto settle = Platform::Delay(0.5);
    co_await settle;
    OnLoading.Raise(false);
}

Platform::Task<void> AuthController::SignOut() {
    co_await KelvoAuth::SignOut();
    OpenView(AuthViewType::Intro);
}

void AuthController::SetDashboardMenu() {
    OnShowDashboard.Raise();
    OnResetForms.Raise();
    OpenView(AuthViewType::None);
    if (!KelvoAuth::IsPasswordProvider()) return;  // a guest has no avatar
    // The download runs detached, so callers need not wait for it. The lambda captures nothing on
    // purpose: its arguments are copied into the coroutine's frame, while captures would vanish
    // with the temporary lambda at the first suspension.
    Platform::Forget(
        [](AuthController* controller, std::shared_ptr<bool> alive) -> Platform::Task<void> {
            auto avatar = co_await KelvoStorage::DownloadAvatar();
            // The flag is shared with the controller, whose destructor sets it to false. It must
            // be read after the wait and before the pointer is used.
            if (avatar && *alive) controller->OnAvatar.Raise(*avatar);
        }(this, _alive),
        "avatar");
}

}  // namespace Kelvo3D::Cloud
