/*
 * Turns colour text into four floats in [0, 1]. A leading "#" settles the route with no falling
 * back: such text is read as hex digits or rejected, and other text is compared with a table of
 * names. Neither route keeps state between calls, and both report a bad value as an empty
 * optional.
 */
#include "platform/render/ColorParse.h"

#include <array>
#include <cstddef>

namespace Kelvo3D::Platform {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Takes the digits without the "#"; their number alone tells the form.
std::optional<Vector4> ParseHex(std::string_view digits) {
    // One digit per channel stands for the doubled digit ("#F80" is "#FF8800").
    const bool shortForm = digits.size() == 3 || digits.size() == 4;
    if (!shortForm && digits.size() != 6 && digits.size() != 8) return std::nullopt;
    const std::size_t width = shortForm ? 1 : 2;
    const std::size_t channels = digits.size() / width;

    // Alpha starts at 1, so the forms with three channels, which never write it, come out opaque.
    std::array<float, 4> rgba{0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t channel = 0; channel < channels; ++channel) {
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const int digit = HexDigit(digits[channel * width + i]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        // 17 is 16 + 1, which repeats the digit: 8 becomes 136 (0x88) and F becomes 255, so a
        // short form still reaches exactly 1.0.
        if (shortForm) value *= 17;
        rgba[channel] = static_cast<float>(value) / 255.0f;
    }
    return Vector4(rgba[0], rgba[1], rgba[2], rgba[3]);
}

struct NamedColor {
    std::string_view Name;
    Vector4 Value;
};

constexpr std::array<NamedColor, 11> NAMED_COLORS{{
    {"red", {1.0f, 0.0f, 0.0f, 1.0f}},
    {"green", {0.0f, 1.0f, 0.0f, 1.0f}},
    {"blue", {0.0f, 0.0f, 1.0f, 1.0f}},
    {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"black", {0.0f, 0.0f, 0.0f, 1.0f}},
    {"yellow", {1.0f, 1.0f, 0.0f, 1.0f}},
    {"cyan", {0.0f, 1.0f, 1.0f, 1.0f}},
    {"magenta", {1.0f, 0.0f, 1.0f, 1.0f}},
    {"grey", {0.5f, 0.5f, 0.5f, 1.0f}},
    {"gray", {0.5f, 0.5f, 0.5f, 1.0f}},
    {"clear", {0.0f, 0.0f, 0.0f, 0.0f}},
}};

}  // namespace

std::optional<Vector4> TryParseHtmlColor(std::string_view text) {
    // The emptiness test must come first, as front() on an empty view is undefined.
    if (!text.empty() && text.front() == '#') return ParseHex(text.substr(1));
    for (const NamedColor& named : NAMED_COLORS)
        if (EqualsIgnoringCase(text, named.Name)) return named.Value;
    return std::nullopt;
}

}  // namespace Kelvo3D::Platform
