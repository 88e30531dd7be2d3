#pragma once
// The reading half of the records' JSON form. Internal to the document library; callers use
// FromJson or KelvoSceneParser.

#include "document/DocumentJson.h"
#include "document/ReadLimits.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kelvo3D::Document::Detail {

// NUL bytes the parser needs after the text. RapidJSON's UTF-8 check takes all the continuation
// bytes a lead byte announces before judging them, so a lead byte at the very end reads up to
// three bytes past the terminator; the padding keeps those reads (and the in-place writes that
// follow them) inside the buffer.
constexpr std::size_t JSON_PADDING = 4;

// Parses text[0, size) into out. The text is parsed in place and destroyed: it must be writable
// and followed by JSON_PADDING NUL bytes. Of the limits, the depth, record and array bounds apply
// here.
// Failures throw DocumentError whose message starts with context and gives the byte offset.
template <DocumentRecord T>
void ParseJsonInPlace(char* text, std::size_t size, T& out, const ReadLimits& limits, std::string_view context);

}  // namespace Kelvo3D::Document::Detail
