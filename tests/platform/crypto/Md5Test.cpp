/*
 * Runs known messages through Md5Hex and compares the text it returns with published digests. Each
 * table row becomes a separate test that takes its name from the row, so names must be unique and
 * hold only characters gtest allows.
 */
#include "platform/crypto/Md5.h"

#include <gtest/gtest.h>

#include <string>
#include <ostream>

namespace Kelvo3D::Platform {
namespace {

struct Md5Case {
    const char* Name;
    // Carries its own length. The NulByte row needs std::string(1, '\0'), one byte long; a plain
    // "\0" literal would convert to an empty string and repeat the Empty row.
    std::string Input;
    const char* Digest;
};
// gtest finds this by argument-dependent lookup, so a failure shows the row's name.
void PrintTo(const Md5Case& c, std::ostream* out) {
    *out << c.Name;
}

class Md5Test : public ::testing::TestWithParam<Md5Case> {};

TEST_P(Md5Test, DigestIsLowercaseHexInByteOrder) {
    EXPECT_EQ(Md5Hex(GetParam().Input), GetParam().Digest);
}

// The test suite of RFC 1321, appendix A.5, plus a NUL byte (the input is bytes, not a C string).
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Test,
    ::testing::Values(
        Md5Case{"Empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        Md5Case{"A", "a", "0cc175b9c0f1b6a831c399e269772661"},
        Md5Case{"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        Md5Case{"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Md5Case{"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Md5Case{"Alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                "d174ab98d277d9f5a5611c2c9f419d9f"},
        Md5Case{"Digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"},
        Md5Case{"NulByte", std::string(1, '\0'), "93b885adfe0da089cdf634904fd59f71"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Platform
