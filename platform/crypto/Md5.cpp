#include "platform/crypto/Md5.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace Kelvo3D::Platform {

std::string Md5Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Only fails when the OpenSSL build offers no MD5 (a FIPS-only configuration): a broken
    // installation, not an input the caller could correct.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != 16)
        throw std::runtime_error("Md5Hex(): OpenSSL could not compute an MD5 digest");
    constexpr std::string_view HEX = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 0xf];
    }
    return out;
}

}  // namespace Kelvo3D::Platform
