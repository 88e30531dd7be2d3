/*
 * Decides by syntax alone, with no lookup, whether text has the plain local@host form. IsValid
 * splits the address at its last @, then holds the left side to dot-separated atoms and the right
 * side to a host name of at least two labels.
 */
#include "platform/mail/MailAddress.h"

#include <cctype>

namespace Kelvo3D::Platform {
namespace {

bool IsAtomChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Refused first, since what isalnum says of high bytes depends on the locale.
    if (byte >= 0x80) return false;
    if (std::isalnum(byte)) return true;
    constexpr std::string_view SPECIALS = "!#$%&'*+-/=?^_`{|}~";
    return SPECIALS.find(c) != std::string_view::npos;
}

bool IsDotAtom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    char previous = 0;
    for (char c : text) {
        if (c == '.') {
            if (previous == '.') return false;
        } else if (!IsAtomChar(c)) {
            return false;
        }
        previous = c;
    }
    return true;
}

bool IsHostLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (static_cast<unsigned char>(c) >= 0x80 || (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')) return false;
    return true;
}

bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t labels = 0;
    while (true) {
        const std::size_t dot = host.find('.');
        // Without a further dot, substr takes all that remains. "a.com." leaves an empty last
        // label and is refused.
        if (!IsHostLabel(host.substr(0, dot))) return false;
        ++labels;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return labels >= 2;
}

}  // namespace

bool MailAddress::IsValid(std::string_view address) {
    if (address.size() > MAX_LENGTH) return false;
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos) return false;
    const std::string_view local = address.substr(0, at);
    return local.size() <= MAX_LOCAL_LENGTH && IsDotAtom(local) && IsHostName(address.substr(at + 1));
}

}  // namespace Kelvo3D::Platform
