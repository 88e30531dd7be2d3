#pragma once
// UTF-8 as the UI sees it: strings arrive from documents, the network and the keyboard, so
// decoding never fails — every malformed sequence (bad lead byte, truncated or overlong
// sequence, surrogate, value past U+10FFFF) becomes one U+FFFD. Not a general text library:
// no normalisation, no grapheme clusters.

#include <string>
#include <string_view>

namespace Kelvo3D::Platform {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view codePoints);
void AppendUtf8(std::string& out, char32_t codePoint);
// Rewrites malformed sequences as U+FFFD; well-formed text comes back unchanged.
std::string SanitizeUtf8(std::string_view utf8);
std::size_t CountCodePoints(std::string_view utf8);

}  // namespace Kelvo3D::Platform
