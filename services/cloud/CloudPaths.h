#pragma once
// The one place that decides which paths a user may touch, for the database, the files and the
// change subscriptions alike, whichever face the request came through.
//
// A path is taken as given or refused whole: nothing is decoded, trimmed or collapsed here, so a
// check can never pass on one spelling and the store act on another.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Cloud {

constexpr std::size_t MAX_SEGMENT_BYTES = 128;
constexpr std::size_t MAX_PATH_BYTES = 512;
constexpr std::size_t MAX_SEGMENTS = 16;

// The segments of `path`, or nullopt with `why` set when a rule is broken (empty segment, "." or
// "..", '%', '\\', NUL or control characters, bad UTF-8, too long, too deep).
std::optional<std::vector<std::string>> SplitPath(std::string_view path, std::string* why = nullptr);

// One key, by the same rules as a segment.
bool IsValidSegment(std::string_view segment, std::string* why = nullptr);

enum class PathAccess { Allowed, BadPath, Denied };

// May the user `uid` read or write `path`? Only users/<uid>/… and scenes/<uid>/… (the nodes
// themselves included when `nodeItself` is allowed, as for the database's scene index).
PathAccess CheckAccess(std::string_view uid, std::string_view path, bool nodeItself, std::string* why = nullptr);

}  // namespace Kelvo3D::Cloud
