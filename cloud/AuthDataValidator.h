#pragma once
// The rules of the sign-up, sign-in and password-reset forms, checked before anything is sent;
// the first rule that fails names the field and says why, in the form's own words.

#include <string>
#include <string_view>

namespace Kelvo3D::Cloud {

enum class AuthTextAreaType : int { None = 0, NickName = 1, Email = 2, Password = 3 };

struct AuthValidation {
    bool Valid = true;
    AuthTextAreaType Area = AuthTextAreaType::None;
    std::string Message;
};

class AuthDataValidator {
public:
    static constexpr std::size_t MIN_PASSWORD_LENGTH = 6;

    // Password reset.
    static AuthValidation Validate(std::string_view email);
    // Sign-in.
    static AuthValidation Validate(std::string_view email, std::string_view password);
    // Sign-up.
    static AuthValidation Validate(std::string_view nickName, std::string_view email, std::string_view password);
    // UTF-8 text; false for empty or malformed text.
    static bool ValidateEmail(std::string_view email);
};

}  // namespace Kelvo3D::Cloud
