/*
 * Runs TryParseHtmlColor over a table of texts, each with the colour it must give or nothing where
 * it must be refused. Every entry becomes a test of its own and passes through one body, which
 * compares acceptance first and the four channels after it. A separate test covers embedded NULs,
 * which the table's C strings cannot carry.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/render/ColorParse.h"

namespace Kelvo3D::Platform {
namespace {

struct ColorCase {
    const char* Name;
    const char* Text;
    // Red, green, blue and alpha, each from 0 to 1; empty where the text must be refused.
    std::optional<Vector4> Expected;
};

// GoogleTest finds this through the type's namespace and uses it to print the failing case,
// instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ColorCase& c) {
    return out << c.Name << " \"" << c.Text << "\"";
}

class ColorParseTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorParseTest, ParsesOrRejects) {
    const ColorCase& c = GetParam();
    const std::optional<Vector4> parsed = TryParseHtmlColor(c.Text);
    ASSERT_EQ(parsed.has_value(), c.Expected.has_value());
    if (!parsed) return;
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR((*parsed)[channel], (*c.Expected)[channel], 1e-6f) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P(
    Notation, ColorParseTest,
    ::testing::Values(
        // 0x55 = 85, 0x5C = 92, 0xA5 = 165.
        ColorCase{"six digits", "#555CA5", Vector4(85 / 255.0f, 92 / 255.0f, 165 / 255.0f, 1.0f)},
        ColorCase{"six digits lower case", "#c0439a", Vector4(192 / 255.0f, 67 / 255.0f, 154 / 255.0f, 1.0f)},
        ColorCase{"pure red", "#FF0000", Vector4(1.0f, 0.0f, 0.0f, 1.0f)},
        // Alpha is the last pair: 0x80 = 128.
        ColorCase{"eight digits", "#00FF0080", Vector4(0.0f, 1.0f, 0.0f, 128 / 255.0f)},
        // Each short digit doubles: F -> FF, 8 -> 88 (136), 0 -> 00.
        ColorCase{"three digits", "#F80", Vector4(1.0f, 136 / 255.0f, 0.0f, 1.0f)},
        ColorCase{"four digits", "#0F08", Vector4(0.0f, 1.0f, 0.0f, 136 / 255.0f)},
        ColorCase{"name", "red", Vector4(1.0f, 0.0f, 0.0f, 1.0f)},
        ColorCase{"name any case", "MaGeNtA", Vector4(1.0f, 0.0f, 1.0f, 1.0f)},
        ColorCase{"grey", "grey", Vector4(0.5f, 0.5f, 0.5f, 1.0f)},
        ColorCase{"gray", "gray", Vector4(0.5f, 0.5f, 0.5f, 1.0f)},
        ColorCase{"clear is transparent", "clear", Vector4(0.0f, 0.0f, 0.0f, 0.0f)},
        ColorCase{"empty", "", std::nullopt}, ColorCase{"hash only", "#", std::nullopt},
        ColorCase{"no hash", "FF0000", std::nullopt}, ColorCase{"five digits", "#FF000", std::nullopt},
        ColorCase{"seven digits", "#FF00000", std::nullopt},
        ColorCase{"nine digits", "#FF00000FF", std::nullopt},
        ColorCase{"not hexadecimal", "#GG0000", std::nullopt},
        ColorCase{"sign inside", "#-F0000", std::nullopt},
        ColorCase{"leading space", " #FF0000", std::nullopt},
        ColorCase{"trailing space", "#FF0000 ", std::nullopt},
        ColorCase{"two hashes", "##FF0000", std::nullopt},
        ColorCase{"unknown name", "chartreuse", std::nullopt},
        ColorCase{"name with hash", "#red", std::nullopt}),
    [](const ::testing::TestParamInfo<ColorCase>& info) {
        // Test names may hold only letters, digits and underscores here, so "six digits" becomes
        // six_digits. Names must still differ after that replacement, since GoogleTest needs them
        // unique.
        std::string name = info.param.Name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(ColorParse, EmbeddedNulIsNotPartOfAName) {
    using namespace std::string_view_literals;
    // The sv literal counts the NUL, making four characters; code that stopped at the NUL would
    // read a valid "red".
    EXPECT_FALSE(TryParseHtmlColor("red\0"sv).has_value());
    // Six characters and a NUL make seven, the length of a valid six-digit colour, so checking the
    // length alone would not refuse it.
    EXPECT_FALSE(TryParseHtmlColor("#FF000\0"sv).has_value());
}

}  // namespace
}  // namespace Kelvo3D::Platform
