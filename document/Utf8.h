#pragma once
// Strict UTF-8 checking shared by the JSON writer and reader and the packet codec: no overlong forms, no surrogates,
// nothing above U+10FFFF. Not a public interface of the document library.

#include <string_view>

namespace Kelvo3D::Document::Detail {

bool IsValidUtf8(std::string_view text);

}  // namespace Kelvo3D::Document::Detail
