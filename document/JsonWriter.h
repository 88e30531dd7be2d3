#pragma once
// The writing half of the records' JSON form. Internal to the document library; callers use
// ToJson or KelvoSceneParser.

#include "document/DocumentJson.h"

#include <string>
#include <string_view>

namespace Kelvo3D::Document::Detail {

// Appends record's compact JSON to out. Failures throw DocumentError prefixed with context.
template <DocumentRecord T>
void AppendJson(std::string& out, const T& record, std::string_view context);

// Appends text as a JSON string literal; throws DocumentError (prefixed with context) when text is
// not valid UTF-8.
void AppendJsonString(std::string& out, std::string_view text, std::string_view context);

}  // namespace Kelvo3D::Document::Detail
