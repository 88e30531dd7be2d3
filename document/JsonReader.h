#pragma once
// The reading half of the records' JSON form. Internal to the document library; callers use
// FromJson or KelvoSceneParser.

#include "document/DocumentJson.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kelvo3D::Document::Detail {

// Parses text[0, size) into out. The text is parsed in place and destroyed: it must be writable
// and followed by a NUL at text[size]. Failures throw DocumentError whose message starts with
// context and gives the byte offset.
template <DocumentRecord T>
void ParseJsonInPlace(char* text, std::size_t size, T& out, std::uint32_t maxDepth, std::string_view context);

}  // namespace Kelvo3D::Document::Detail
