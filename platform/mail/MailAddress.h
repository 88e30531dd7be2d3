#pragma once
// The syntax check an address passes before it is used in a mail: in an envelope (MAIL FROM,
// RCPT TO) or a header (From, To). Deliberately narrower than RFC 5321's grammar: a dot-atom
// local part and a host name of letters, digits and hyphens with at least one dot, the form every
// real mailbox has. Quoted local parts, comments and address literals are refused, so an accepted
// address can never carry a line break, a space, angle brackets or a second address.

#include <string_view>

namespace Kelvo3D::Platform {

class MailAddress {
public:
    static constexpr std::size_t MAX_LENGTH = 254;
    static constexpr std::size_t MAX_LOCAL_LENGTH = 64;

    static bool IsValid(std::string_view address);
};

}  // namespace Kelvo3D::Platform
