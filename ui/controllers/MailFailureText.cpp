/*
 * Strips the layer's prefix, fills in a stock reason if nothing is left, shortens, then
 * capitalises and adds the full stop.
 */
#include "ui/controllers/MailFailureText.h"

#include <string_view>

namespace Kelvo3D::UI {

std::string MailFailureSentence(std::string error) {
    constexpr std::string_view PREFIX = "mail: ";
    constexpr std::size_t LONGEST = 160;
    if (error.rfind(PREFIX, 0) == 0) error.erase(0, PREFIX.size());
    // Also keeps front() and back() below valid, as they need a non-empty string.
    if (error.empty()) error = "the mail could not be sent";
    if (error.size() > LONGEST) {
        // For a two-byte character at 159 and 160, cut steps back to 159 and the character is
        // dropped whole.
        std::size_t cut = LONGEST;
        while (cut > 0 && (static_cast<unsigned char>(error[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
        error = error.substr(0, cut) + "\u2026";
    }
    if (error.front() >= 'a' && error.front() <= 'z') error.front() = static_cast<char>(error.front() - 'a' + 'A');
    if (error.back() != '.') error += '.';
    return error;
}

}  // namespace Kelvo3D::UI
