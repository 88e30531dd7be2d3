#pragma once
// The one ZIP layout the documents use, written by hand: a local header, the deflated data, a
// central directory of one entry and its end record. A container this small needs nothing of a
// ZIP library, and writing it here lets the data be deflated in one call by libdeflate, which
// is faster than zlib at the same level and leaves a smaller stream. Internal to the document
// library.

#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

namespace Kelvo3D::Document::Detail {

// An archive holding data as one entry named name, deflated at level, stamped with the local
// time of modified. Throws DocumentError (prefixed with context) for an entry too large for an
// archive without the 64-bit extension.
std::vector<std::uint8_t> WriteSingleEntryZip(std::string_view name, std::string_view data, int level,
                                              std::time_t modified, std::string_view context);

}  // namespace Kelvo3D::Document::Detail
