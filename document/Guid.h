#pragma once
// Ids of scenes, figures and groups: random (version 4) GUIDs in their 36-character lowercase text
// form, 8-4-4-4-12 hexadecimal digits with hyphens.

#include <string>
#include <string_view>

namespace Kelvo3D::Document {

// A fresh id from the operating system's random source. Throws std::system_error if the source
// fails, which on Linux means the kernel cannot supply entropy at all.
std::string NewGuid();

// Whether text has the 36-character lowercase 8-4-4-4-12 form (any version).
bool IsGuidText(std::string_view text);

}  // namespace Kelvo3D::Document
