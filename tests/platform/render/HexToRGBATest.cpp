/*
 * Checks the hex colour parser from both sides. Accepted texts go through ToColor and are compared
 * channel by channel with the byte divided by 255; refused texts go through both entry points,
 * which must agree: an empty optional from TryToColor and std::invalid_argument from ToColor.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/render/HexToRGBA.h"

namespace Kelvo3D::Platform {
namespace {

struct ColorCase {
    const char* Name;
    std::string Text;
    int R, G, B, A;
};

class HexToRGBAValidTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(HexToRGBAValidTest, ChannelsAreTheBytesOverTwoFiftyFive) {
    const ColorCase& c = GetParam();
    const Platform::Vector4 color = HexToRGBA::ToColor(c.Text);
    EXPECT_FLOAT_EQ(color.x, c.R / 255.0f);
    EXPECT_FLOAT_EQ(color.y, c.G / 255.0f);
    EXPECT_FLOAT_EQ(color.z, c.B / 255.0f);
    EXPECT_FLOAT_EQ(color.w, c.A / 255.0f);
}

// The last argument names the cases, and GoogleTest needs those names to be unique and free of
// spaces and punctuation. WithAlpha ends in hex 80, which is 128.
INSTANTIATE_TEST_SUITE_P(Forms, HexToRGBAValidTest,
                         ::testing::Values(ColorCase{"Blue", "#555CA5", 85, 92, 165, 255},
                                           ColorCase{"Pink", "#C0439A", 192, 67, 154, 255},
                                           ColorCase{"NoHash", "C0439A", 192, 67, 154, 255},
                                           ColorCase{"LowerCase", "#c0439a", 192, 67, 154, 255},
                                           ColorCase{"WithAlpha", "#11223380", 17, 34, 51, 128},
                                           ColorCase{"TransparentBlack", "00000000", 0, 0, 0, 0},
                                           ColorCase{"White", "#FFFFFFFF", 255, 255, 255, 255}),
                         [](const auto& info) { return info.param.Name; });

class HexToRGBAInvalidTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HexToRGBAInvalidTest, IsNotAColour) {
    EXPECT_FALSE(HexToRGBA::TryToColor(GetParam()).has_value());
    EXPECT_THROW(HexToRGBA::ToColor(GetParam()), std::invalid_argument);
}

// Some texts have an accepted length and fail on a character alone, such as 0x123456 with its
// eight. The last literal is split after \0 because \0456 would be read as the octal escape \045
// and a 6; the explicit length 6 carries the string past its zero byte.
INSTANTIATE_TEST_SUITE_P(Texts, HexToRGBAInvalidTest,
                         ::testing::Values("", "#", "#ABC", "#12345", "#1234567", "#123456789", "##123456",
                                           "#12345G", "+1234567", " 123456", "0x123456", "yellow", "#yellow",
                                           std::string("12\0"
                                                       "456",
                                                       6)));

}  // namespace
}  // namespace Kelvo3D::Platform
