#pragma once
// MD5 digests for identifiers (hashing a hardware address into a device id). Not for security:
// MD5 is broken for anything an attacker may choose.

#include <string>
#include <string_view>

namespace Kelvo3D::Platform {

// The MD5 digest of `bytes` as 32 lowercase hex digits, two per byte in byte order.
std::string Md5Hex(std::string_view bytes);

}  // namespace Kelvo3D::Platform
