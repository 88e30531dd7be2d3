/*
 * Keeps the account form's values between typing and sending: name and e-mail go to the host's
 * preferences, the password to the host's state. GetCredential joins e-mail and password for
 * KelvoAuth::SignIn, and KelvoAuth::SignOut calls Reset after an e-mail sign-in.
 */
#include "cloud/EmailProvider.h"

#include "cloud/ClientJson.h"
#include "cloud/CloudConnection.h"
#include "cloud/KelvoAuth.h"
#include "platform/host/Host.h"

namespace Kelvo3D::Cloud {
namespace {

// The destructor overwrites the characters when the host's state goes, before the string frees
// them.
struct PasswordState {
    std::string Password;
    ~PasswordState() { std::fill(Password.begin(), Password.end(), '\0'); }
};

Platform::Preferences& Store() { return Platform::Host::Current().GetPreferences(); }
std::string& HeldPassword() { return Platform::Host::Current().State<PasswordState>().Password; }

}  // namespace

std::string EmailProvider::DisplayName() { return Store().GetString(DISPLAY_NAME_KEY); }
void EmailProvider::SetDisplayName(const std::string& name) { Store().SetString(DISPLAY_NAME_KEY, name); }
std::string EmailProvider::Email() { return Store().GetString(EMAIL_KEY); }
void EmailProvider::SetEmail(const std::string& email) { Store().SetString(EMAIL_KEY, email); }
const std::string& EmailProvider::Password() { return HeldPassword(); }
void EmailProvider::SetPassword(std::string password) {
    // The old characters are overwritten in place first, because the assignment may free or swap
    // their buffer without clearing it.
    std::fill(HeldPassword().begin(), HeldPassword().end(), '\0');
    HeldPassword() = std::move(password);
}

void EmailProvider::Reset() {
    SetDisplayName("");
    SetEmail("");
    SetPassword("");
}

std::optional<EmailCredential> EmailProvider::GetCredential() {
    std::string email = Email();
    if (email.empty() || Password().empty()) return std::nullopt;
    return EmailCredential{std::move(email), Password()};
}

// Sends the name as stored at the time of the call, so SetDisplayName must come first. Does
// nothing when nobody is signed in.
void EmailProvider::UpdateDisplayName() {
    if (!KelvoAuth::User()) return;
    CloudConnection::Send(CloudConnection::Request("POST", "/v1/auth/profile", KelvoAuth::SessionToken(),
                                                   JsonFields().Text("displayName", DisplayName()).Finish()));
}

}  // namespace Kelvo3D::Cloud
