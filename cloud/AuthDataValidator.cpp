/*
 * Checks what was typed into the account forms and returns the first failure, with the field it
 * belongs to and a message to show. Fields are checked in the order name, e-mail, password, and
 * the longer overloads build on the same helpers as the shorter ones. An e-mail is decoded from
 * UTF-8 and matched as code points, while a password is only measured, in UTF-16 units.
 */
#include "cloud/AuthDataValidator.h"

#include <locale>
#include <optional>
#include <regex>

namespace Kelvo3D::Cloud {
namespace {

// \w stands for any Unicode letter, digit or underscore: matched on code points with a UTF-8
// locale's classification, so "jürgen@müller.de" passes like its ASCII spelling.
constexpr const wchar_t* EMAIL_PATTERN =
    LR"(^(([\w-]+\.)+[\w-]+|([a-zA-Z]{1}|[\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,4})$)";

// Locale names differ between systems, and std::locale throws for one it does not know, so several
// are tried in turn. The classic locale is the last resort; with it, letters outside ASCII may
// fail to match.
std::locale UnicodeLocale() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        try {
            return std::locale(name);
        } catch (const std::runtime_error&) {
        }
    }
    return std::locale::classic();
}

const std::wregex& EmailRule() {
    static const std::wregex rule = [] {
        std::wregex re;
        // Must come before assign: imbue discards any pattern already set, and the pattern is
        // compiled with the locale in force at that moment.
        re.imbue(UnicodeLocale());
        re.assign(EMAIL_PATTERN, std::regex::ECMAScript);
        return re;
    }();
    return rule;
}

// Code points of UTF-8 text; none when it is not UTF-8.
std::optional<std::wstring> Decode(std::string_view text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x80 gives 0 and is rejected, as is a sequence cut off
        // by the end of the text.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
        // The mask drops the length bits. For "ü", bytes C3 BC, 0xC3 & 0x1F is 3, and (3 << 6) |
        // 0x3C gives 0xFC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and values past the Unicode range. C0 AF would decode
        // to 0x2F, below the 0x80 that two bytes must reach.
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        out.push_back(static_cast<wchar_t>(code));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// The password's length as the forms count it: UTF-16 code units.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes add nothing. Only lead bytes count, and four-byte ones count twice
        // because they need a surrogate pair: "aü" followed by an emoji is seven bytes but 1 + 1 +
        // 2 = 4 units.
        if ((byte & 0xC0) == 0x80) continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

AuthValidation Invalid(AuthTextAreaType area, std::string message) { return {false, area, std::move(message)}; }

// An empty optional means the check passed.
std::optional<AuthValidation> CheckEmail(std::string_view email) {
    if (email.empty()) return Invalid(AuthTextAreaType::Email, "Field \"Email\" is empty");
    if (!AuthDataValidator::ValidateEmail(email)) return Invalid(AuthTextAreaType::Email, "Email is incorrect");
    return std::nullopt;
}

std::optional<AuthValidation> CheckPassword(std::string_view password) {
    if (password.empty()) return Invalid(AuthTextAreaType::Password, "Field \"Password\" is empty");
    // A password of exactly the minimum length passes.
    if (Utf16Length(password) < AuthDataValidator::MIN_PASSWORD_LENGTH)
        return Invalid(AuthTextAreaType::Password, "Password is too short");
    return std::nullopt;
}

}  // namespace

AuthValidation AuthDataValidator::Validate(std::string_view email) {
    if (auto failed = CheckEmail(email)) return *failed;
    return {};
}

AuthValidation AuthDataValidator::Validate(std::string_view email, std::string_view password) {
    if (auto failed = CheckEmail(email)) return *failed;
    if (auto failed = CheckPassword(password)) return *failed;
    return {};
}

AuthValidation AuthDataValidator::Validate(std::string_view nickName, std::string_view email,
                                           std::string_view password) {
    // Only an empty name is refused; one made of spaces passes.
    if (nickName.empty()) return Invalid(AuthTextAreaType::NickName, "Field \"Name\" is empty");
    return Validate(email, password);
}

bool AuthDataValidator::ValidateEmail(std::string_view email) {
    if (email.empty()) return false;
    const auto decoded = Decode(email);
    // Text that is not valid UTF-8 counts as a wrong address, and the rule must match the whole
    // text, not a part of it.
    return decoded && std::regex_match(*decoded, EmailRule());
}

}  // namespace Kelvo3D::Cloud
