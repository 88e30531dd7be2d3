/*
 * Makes random tokens and SHA-256 digests and gives both as lowercase hex through one shared
 * helper, so the text is twice as long as the bytes.
 */
#include "services/cloud/CloudSecrets.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace Kelvo3D::Cloud {
namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0xa7 becomes "a7", and 0x05 keeps its zero as "05".
        out += HEX[data[i] >> 4];
        out += HEX[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from `got` until the buffer is full.
        const ssize_t n = getrandom(data.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    return Hex(data.data(), bytes);
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return Hex(digest, size);
}

}  // namespace Kelvo3D::Cloud
