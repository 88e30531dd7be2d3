/*
 * Walks the text one character at a time: the lead byte fixes how many bytes must follow and which
 * range the second may take, then the rest are checked. Empty text is valid.
 */
#include "document/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace Kelvo3D::Document::Detail {

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const std::uint8_t lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The range narrows only the second byte; later ones are always 80 to BF.
        std::size_t tail = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            tail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            tail = 2;
            if (lead == 0xE0) {
                low = 0xA0;  // overlong below U+0800
            } else if (lead == 0xED) {
                high = 0x9F;  // U+D800..U+DFFF are surrogates, not characters
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            tail = 3;
            if (lead == 0xF0) {
                low = 0x90;  // overlong below U+10000
            } else if (lead == 0xF4) {
                high = 0x8F;  // above U+10FFFF
            }
        } else {
            // A stray continuation byte, C0 or C1 (always overlong), or F5 and above.
            return false;
        }
        // Must precede the reads below: a lead E2 with one byte left over has 2 <= 2 and fails.
        if (static_cast<std::size_t>(end - p) <= tail) {
            return false;
        }
        if (p[1] < low || p[1] > high) {
            return false;
        }
        for (std::size_t i = 2; i <= tail; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += tail + 1;
    }
    return true;
}

}  // namespace Kelvo3D::Document::Detail
