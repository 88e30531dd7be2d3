#pragma once
// The "dateChanged" text of a scene's index entry. Written in one fixed form, UTC
// "MM/dd/yyyy HH:mm:ss" (what the backend writes itself); read in that form and in the general
// forms earlier devices wrote in their own culture (US "M/d/yyyy h:mm:ss AM", day-first
// "dd/MM/yyyy HH:mm:ss" or "dd.MM.yyyy HH:mm:ss", ISO "yyyy-MM-dd HH:mm:ss"), so an entry
// written under another locale still sorts instead of dropping off the list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvo3D::Cloud {

// Seconds since 1970-01-01 UTC.
std::string FormatSceneDate(std::int64_t unixSeconds);
std::optional<std::int64_t> ParseSceneDate(std::string_view text);

}  // namespace Kelvo3D::Cloud
