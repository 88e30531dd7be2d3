/*
 * Checks the PNG and JPEG code on images built in memory. Round trips encode a generated picture,
 * decode it and compare: byte for byte for PNG, within a tolerance at block centres for JPEG. The
 * rejection tests feed in garbage as well as real encoder output that is cut short or has its
 * header patched. The file tests write into a temporary folder of their own, which is removed
 * after each test.
 */
#include "platform/render/RgbaImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {
namespace {

namespace fs = std::filesystem;

// Every pixel different, alpha included, so that a swapped channel, a flipped row order or a
// dropped alpha all show.
RgbaImage Gradient(int width, int height) {
    RgbaImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            // The factors 37 and 53 are odd, so red differs in each column and green in each row
            // for sides up to 256, even though the sums wrap: x = 7 gives 270, stored as 14.
            p[0] = static_cast<std::uint8_t>(x * 37 + 11);
            p[1] = static_cast<std::uint8_t>(y * 53 + 7);
            p[2] = static_cast<std::uint8_t>((x + y) * 19);
            p[3] = static_cast<std::uint8_t>(255 - x * 3 - y * 5);
        }
    return image;
}

// Four flat 16×16 blocks: JPEG keeps flat colours close, so block centres are checkable.
RgbaImage Blocks() {
    RgbaImage image(32, 32);
    const std::uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {240, 240, 240}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Two blocks to a row: (24, 8) gives 0 * 2 + 1 = 1, the green block, and (8, 24) gives
            // 1 * 2 + 0 = 2, the blue one.
            const auto& c = colours[(y / 16) * 2 + x / 16];
            std::uint8_t* p = image.Pixel(x, y);
            // Alpha 100 tells a decoder that keeps alpha (PNG) from one that makes pixels opaque
            // (JPEG, 255).
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 100;
        }
    return image;
}

// Computes the CRC-32 that PNG chunks carry, lowest bit first; the register starts as all ones and
// is inverted at the end.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four existing bytes, highest first: 20000 (0x4e20) becomes 00 00 4e 20.
void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A valid PNG whose header claims another size, with the header's CRC fixed so that only the
// size check can reject it.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = EncodePng(Gradient(2, 2));
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and sits behind
    // them at 29. It must be computed after both sizes are in place.
    PutBigEndian(png, 29, Crc32(png.data() + 12, 17));
    return png;
}

// A JPEG whose frame header claims another size.
std::vector<std::uint8_t> JpegClaiming(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> jpeg = EncodeJpeg(Blocks(), 80);
    // Skips the two-byte start marker and looks for a baseline (c0) or progressive (c2) frame
    // header. Length (2) and precision (1) follow the marker, so the height is at i + 5 and the
    // width at i + 7. The bound keeps i + 8 inside the data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header in the encoded JPEG";
    return jpeg;
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, double keep) {
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
    return bytes;
}

TEST(RgbaImageTest, PngRoundTripIsExactForOddSizes) {
    for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {17, 5}, {2, 31}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const RgbaImage original = Gradient(width, height);
        std::string error;
        const auto decoded = DecodePng(EncodePng(original), &error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->Width, width);
        EXPECT_EQ(decoded->Height, height);
        EXPECT_EQ(decoded->Rgba, original.Rgba);
    }
}

// Noise does not compress: the encoder's single pass must still find room for all of it.
TEST(RgbaImageTest, PngRoundTripIsExactForNoise) {
    RgbaImage original(301, 157);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : original.Rgba) {
        // A linear congruential generator, wrapping modulo 2^32, with a fixed seed so that each
        // run sees the same noise. The top byte is taken because the low bits repeat after few
        // steps.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    std::string error;
    const std::vector<std::uint8_t> bytes = EncodePng(original);
    // Confirms the premise: the 301 * 157 * 4 = 189028 raw bytes did not shrink.
    EXPECT_GE(bytes.size(), original.Rgba.size());
    const auto decoded = DecodePng(bytes, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->Rgba, original.Rgba);
}

TEST(RgbaImageTest, JpegRoundTripKeepsFlatColoursAndMakesPixelsOpaque) {
    const RgbaImage original = Blocks();
    std::string error;
    const auto decoded = DecodeJpeg(EncodeJpeg(original, 92), &error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->Width, 32);
    ASSERT_EQ(decoded->Height, 32);
    for (auto [x, y] : {std::pair{8, 8}, {24, 8}, {8, 24}, {24, 24}}) {
        const std::uint8_t* want = original.Pixel(x, y);
        const std::uint8_t* got = decoded->Pixel(x, y);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 6) << "pixel " << x << "," << y << " channel " << c;
        EXPECT_EQ(got[3], 255);
    }
}

TEST(RgbaImageTest, DecodeImageTellsTheFormatsApart) {
    const RgbaImage original = Blocks();
    const auto fromPng = DecodeImage(EncodePng(original));
    const auto fromJpeg = DecodeImage(EncodeJpeg(original, 90));
    ASSERT_TRUE(fromPng);
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromPng->Rgba, original.Rgba);  // lossless, alpha kept
    EXPECT_EQ(fromJpeg->Pixel(0, 0)[3], 255);
}

struct HostileCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* ErrorMentions;
};

TEST(RgbaImageTest, HostileBytesAreRejectedWithAReason) {
    const std::vector<std::uint8_t> garbage{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Just the first four of the eight signature bytes are right. In the table below, 20000x2 is a
    // mere 40000 pixels, so that case turns on the side length, not the area.
    const std::vector<HostileCase> cases = {
        {"empty PNG", {}, "PNG"},
        {"PNG signature then garbage", garbage, "PNG"},
        {"PNG cut in half", Truncated(EncodePng(Gradient(40, 40)), 0.5), "PNG"},
        {"PNG claiming 20000 wide", PngClaiming(20000, 2), "outside"},
        {"PNG claiming 16384x16384 (too many pixels)", PngClaiming(16384, 16384), "outside"},
        {"PNG claiming zero width", PngClaiming(0, 2), "PNG"},
        {"empty JPEG", {}, "JPEG"},
        {"JPEG marker then garbage", {0xff, 0xd8, 0xff, 0xe0, 0, 3, 1}, "JPEG"},
        {"JPEG cut in half", Truncated(EncodeJpeg(Blocks(), 80), 0.5), "JPEG"},
        {"JPEG claiming 30000x30000", JpegClaiming(30000, 30000), "outside"},
        {"JPEG claiming 9000x9000 (too many pixels)", JpegClaiming(9000, 9000), "outside"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        // The case name picks the decoder, so a new PNG case must start with one of these two
        // prefixes; all others go to DecodeJpeg.
        const bool isPng = std::string(c.Name).starts_with("PNG") || std::string(c.Name).starts_with("empty PNG");
        const auto decoded = isPng ? DecodePng(c.Bytes, &error) : DecodeJpeg(c.Bytes, &error);
        EXPECT_FALSE(decoded);
        EXPECT_NE(error.find(c.ErrorMentions), std::string::npos) << error;
        EXPECT_FALSE(DecodeImage(c.Bytes));
    }
}

TEST(RgbaImageTest, EncodersRefuseBytesThatDoNotMatchTheSize) {
    // 64 bytes are expected and 63 remain. Further down, x = 3 is one past the last column of a
    // picture three wide.
    RgbaImage broken(4, 4);
    broken.Rgba.pop_back();
    EXPECT_THROW(EncodePng(broken), std::invalid_argument);
    EXPECT_THROW(EncodeJpeg(broken), std::invalid_argument);
    EXPECT_THROW(EncodePng(RgbaImage()), std::invalid_argument);
    EXPECT_THROW(Gradient(3, 3).Pixel(3, 0), std::out_of_range);
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvo-image-XXXXXX").string();
        // mkdtemp fills in the X's in the buffer itself, so the pattern must be writable and holds
        // the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override { fs::remove_all(_folder); }
    static std::vector<std::uint8_t> Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path _folder;
};

TEST_F(ImageFileTest, WritePngReplacesTheFileAndLeavesNoTemporaries) {
    // WritePng has to create the shots folder itself. The second image has another size, so
    // leftovers of the first would show.
    const fs::path path = _folder / "shots" / "preview.png";
    ASSERT_EQ(WritePng(path, Gradient(5, 4)), "");
    const RgbaImage second = Gradient(7, 3);
    ASSERT_EQ(WritePng(path, second), "");

    const auto decoded = DecodePng(Read(path));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Rgba, second.Rgba);
    // A temporary file left by either write would raise the count above one.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ImageFileTest, WriteIntoAnImpossibleFolderFailsWithAReason) {
    const fs::path path = _folder / "plain-file.png";
    ASSERT_EQ(WritePng(path, Gradient(2, 2)), "");
    const std::vector<std::uint8_t> before = Read(path);
    // A folder cannot be created below a regular file.
    EXPECT_NE(WriteJpeg(path / "inside.jpg", Blocks()), "");
    EXPECT_EQ(Read(path), before);
}

}  // namespace
}  // namespace Kelvo3D::Platform
