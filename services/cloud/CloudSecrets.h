#pragma once
// Random names and tokens from the OS, and the hash tokens are kept as.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kelvo3D::Cloud {

// `bytes` random bytes from getrandom(2), as lowercase hex; throws std::system_error on failure.
std::string RandomHex(std::size_t bytes);

// SHA-256 of `text`, as lowercase hex.
std::string Sha256Hex(std::string_view text);

}  // namespace Kelvo3D::Cloud
