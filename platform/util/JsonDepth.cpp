/*
 * Scans the text once, keeping the current and the greatest bracket depth; it does not check that
 * brackets match.
 */
#include "platform/util/JsonDepth.h"

#include <cstddef>

namespace Kelvo3D::Platform {

int JsonDepth(std::string_view json, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // For `[{}]` the depth reaches 2; with limit 1 the scan returns at '{'.
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace Kelvo3D::Platform
