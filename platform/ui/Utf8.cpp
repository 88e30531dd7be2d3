/*
 * Turns UTF-8 bytes into code points and back. Reading goes through DecodeOne, which moves the
 * caller's index past at least one byte per call, so the loops in DecodeUtf8 and CountCodePoints
 * end on any input. Writing goes through AppendUtf8, one code point at a time. SanitizeUtf8 chains
 * the two directions, so what it returns is well formed.
 */
#include "platform/ui/Utf8.h"

namespace Kelvo3D::Platform {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Decodes one code point at `i`, advancing past it. A malformed sequence yields one U+FFFD and
// consumes its lead byte plus the continuation bytes read before the fault was seen, so a
// truncated sequence never swallows the next character.
char32_t DecodeOne(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    ++i;
    if (lead < 0x80u) return lead;
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong two-byte forms, and
    // anything above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2u && lead <= 0xDFu) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return REPLACEMENT_CHARACTER;
    }
    for (int k = 1; k < length; ++k) {
        // `i` stays on the byte that broke the sequence, so it is read as a lead next: bytes E2 41
        // give U+FFFD and then 'A'.
        if (i >= s.size() || !IsContinuation(static_cast<unsigned char>(s[i]))) return REPLACEMENT_CHARACTER;
        value = (value << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
        ++i;
    }
    // Catches what the lead ranges let through: E0 80 80 builds 0, below the minimum of 0x800, and
    // ED A0 80 builds the surrogate U+D800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return REPLACEMENT_CHARACTER;
    return value;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string result;
    result.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) result.push_back(DecodeOne(utf8, i));
    return result;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view codePoints) {
    std::string result;
    result.reserve(codePoints.size());
    for (char32_t c : codePoints) AppendUtf8(result, c);
    return result;
}

std::string SanitizeUtf8(std::string_view utf8) { return EncodeUtf8(DecodeUtf8(utf8)); }

std::size_t CountCodePoints(std::string_view utf8) {
    std::size_t count = 0;
    // Using the same decoder keeps this equal to DecodeUtf8(utf8).size(), with each malformed
    // sequence counted as one.
    for (std::size_t i = 0; i < utf8.size(); ++count) DecodeOne(utf8, i);
    return count;
}

}  // namespace Kelvo3D::Platform
