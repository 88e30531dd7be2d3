#pragma once
// What the user typed into the account forms, between the form and the backend. The name and
// e-mail are kept as preferences; the password lives in memory only, from the form to the
// credential, and is never written anywhere.

#include <optional>
#include <string>

namespace Kelvo3D::Cloud {

struct EmailCredential {
    std::string Email;
    std::string Password;
};

class EmailProvider {
public:
    static constexpr const char* DISPLAY_NAME_KEY = "display_name";
    static constexpr const char* EMAIL_KEY = "kelvo_email";

    static std::string DisplayName();
    static void SetDisplayName(const std::string& name);
    static std::string Email();
    static void SetEmail(const std::string& email);
    static const std::string& Password();
    static void SetPassword(std::string password);

    static void Reset();
    // None when the e-mail or the password is empty.
    static std::optional<EmailCredential> GetCredential();
    // Sends DisplayName to the signed-in user's profile; not awaited.
    static void UpdateDisplayName();
};

}  // namespace Kelvo3D::Cloud
