/*
 * Validates slash-separated paths and decides whether a user may touch them. CheckAccess splits
 * the path with SplitPath, which puts each piece through IsValidSegment, and only then compares
 * the first two segments with the user's space.
 */
#include "services/cloud/CloudPaths.h"

namespace Kelvo3D::Cloud {
namespace {

// Always returns false, so a check can record its reason and fail in one statement; `why` may be
// null.
bool Refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must exist. A lone 0xC3 at
        // the end has extra 1 and is refused here.
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Each length must need its bytes: C0 AF decodes to 0x2F, a slash in two bytes, and is
        // refused as below 0x80. ED A0 80 gives 0xD800, a surrogate, and F4 90 80 80 gives
        // 0x110000, past the end.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
            code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool IsValidSegment(std::string_view segment, std::string* why) {
    if (segment.empty()) return Refuse(why, "empty segment");
    if (segment.size() > MAX_SEGMENT_BYTES) return Refuse(why, "segment too long");
    // Only these two exact names are refused; "..." or ".a" pass.
    if (segment == "." || segment == "..") return Refuse(why, "dot segment");
    for (const char ch : segment) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return Refuse(why, "control character");
        if (c == '%') return Refuse(why, "encoded character");
        if (c == '\\') return Refuse(why, "backslash");
        if (c == '/') return Refuse(why, "slash in a key");
    }
    if (!IsUtf8(segment)) return Refuse(why, "invalid UTF-8");
    return true;
}

// Leading, trailing and doubled slashes all produce an empty segment and so refuse the path:
// "a/b/" fails on its third piece, and "" on its first.
std::optional<std::vector<std::string>> SplitPath(std::string_view path, std::string* why) {
    if (path.size() > MAX_PATH_BYTES) {
        Refuse(why, "path too long");
        return std::nullopt;
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!IsValidSegment(segment, why)) return std::nullopt;
        segments.emplace_back(segment);
        // Checked after adding, so 16 segments pass and the 17th refuses the path.
        if (segments.size() > MAX_SEGMENTS) {
            Refuse(why, "path too deep");
            return std::nullopt;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

// A malformed path is BadPath whoever asks; Denied is for well-formed ones. For uid "u1",
// "users/u1/a" is allowed, "users/u2/a" is denied, and "users/u1" is allowed only with nodeItself.
// An empty uid is denied everywhere.
PathAccess CheckAccess(std::string_view uid, std::string_view path, bool nodeItself, std::string* why) {
    const auto segments = SplitPath(path, why);
    if (!segments) return PathAccess::BadPath;
    if (uid.empty() || segments->size() < 2 || ((*segments)[0] != "users" && (*segments)[0] != "scenes") ||
        (*segments)[1] != uid || (segments->size() == 2 && !nodeItself)) {
        if (why) *why = "outside the user's own space";
        return PathAccess::Denied;
    }
    return PathAccess::Allowed;
}

}  // namespace Kelvo3D::Cloud
