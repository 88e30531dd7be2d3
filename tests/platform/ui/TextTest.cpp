/*
 * Follows text from raw bytes to drawn quads: UTF-8 decoding, line layout, the Text component, and
 * the error for a font file that does not exist. Layout and widget tests need an installed font
 * and skip themselves when Font::Default returns null, while the decoding and file-error tests run
 * without one. Because advances depend on the font, the layout tests mostly compare measured
 * widths with each other and count glyphs, and do not expect fixed pixel positions.
 */
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiRenderer.h"
#include "platform/ui/Utf8.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

struct Utf8Case {
    const char* Name;
    std::string Input;
    std::u32string Expected;
};

// A truncated sequence yields one U+FFFD and the character after it survives. A surrogate or a
// value past U+10FFFF, encoded with its full number of bytes, also collapses to one, whereas the
// overlong C0 AF yields one for each byte. Literals such as "\x80" "b" are split because a hex
// escape takes in every hex digit that follows, and b would become part of it.
const Utf8Case UTF8_CASES[] = {
    {"ascii", "Cube", U"Cube"},
    {"two_three_four_bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
    {"lone_continuation", "a\x80" "b", U"a\uFFFDb"},
    {"truncated_keeps_next_char", "\xE2\x82" "A", U"\uFFFDA"},
    {"truncated_at_end", "A\xF0\x9F\x98", U"A\uFFFD"},
    {"overlong_slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
    {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
    {"past_unicode", "\xF4\x90\x80\x80", U"\uFFFD"},
    {"invalid_lead", "\xFF" "x", U"\uFFFDx"},
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, DecodesOrReplacesWithoutFailing) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(DecodeUtf8(c.Input), c.Expected);
    // Replacement characters count too: "a\x80" "b" gives 3.
    EXPECT_EQ(CountCodePoints(c.Input), c.Expected.size());
    // Sanitised text is well-formed: decoding it again changes nothing.
    EXPECT_EQ(DecodeUtf8(SanitizeUtf8(c.Input)), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Test, ::testing::ValuesIn(UTF8_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = Font::Default();
        // A skip in SetUp keeps the test body from running, which is why Layout can dereference
        // font without a check.
        if (!font) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    // A maxWidth of 0 means no limit, so text without a newline stays on one line and its Width
    // can serve as a measure for other calls.
    TextLayout Layout(std::u32string_view text, float maxWidth = 0.0f,
                      HorizontalAlignment alignment = HorizontalAlignment::Left) {
        TextLayoutSettings settings;
        settings.PixelSize = 32;
        settings.MaxWidth = maxWidth;
        settings.Alignment = alignment;
        return LayoutText(*font, text, settings);
    }
    std::shared_ptr<Font> font;
};

TEST_F(TextLayoutTest, EveryCodePointIsPlacedAndSpacesLeaveNoMark) {
    const TextLayout layout = Layout(U"Save as");
    // The space keeps its own entry in Glyphs, so an index there matches the code point's index
    // while the text has no newline. Only the visible count leaves it out: 7 against 6.
    EXPECT_EQ(layout.Glyphs.size(), 7u);
    EXPECT_EQ(layout.VisibleGlyphCount(), 6u);
    EXPECT_EQ(layout.Lines.size(), 1u);
    // Pens advance left to right.
    for (std::size_t i = 1; i < layout.Glyphs.size(); ++i) EXPECT_GT(layout.Glyphs[i].X, layout.Glyphs[i - 1].X);
}

TEST_F(TextLayoutTest, WrapsAtSpacesWithinTheWidthAndBreaksLongWords) {
    const float oneWord = Layout(U"delete").Width;
    // Room for one word per line.
    const TextLayout wrapped = Layout(U"delete delete delete", oneWord + 2.0f);
    ASSERT_EQ(wrapped.Lines.size(), 3u);
    for (const TextLine& line : wrapped.Lines) EXPECT_LE(line.Width, oneWord + 2.0f);
    EXPECT_EQ(wrapped.Glyphs.back().Line, 2);
    // Six letters and the space at the break come first, so index 7 is the second word's first
    // letter.
    EXPECT_FLOAT_EQ(wrapped.Glyphs[7].X, 0.0f);  // second "delete" starts its line
    // Baseline grows down the text, opposite to the Y of a screen rect.
    EXPECT_GT(wrapped.Glyphs[7].Baseline, wrapped.Glyphs[0].Baseline);

    // A word wider than the box breaks between characters rather than overflowing.
    const TextLayout broken = Layout(U"abcdefghijklmnop", oneWord);
    EXPECT_GE(broken.Lines.size(), 2u);
    for (const TextLine& line : broken.Lines) EXPECT_LE(line.Width, oneWord);
    // Breaking inside a word neither drops a letter nor adds a hyphen.
    EXPECT_EQ(broken.Glyphs.size(), 16u);
}

TEST_F(TextLayoutTest, HardBreaksStartNewLinesAndCentringSplitsTheSlack) {
    const TextLayout layout = Layout(U"ab\nabcd", 400.0f, HorizontalAlignment::Center);
    ASSERT_EQ(layout.Lines.size(), 2u);
    // The newline gets no glyph, unlike a space, so the second line starts at index 2.
    EXPECT_EQ(layout.Glyphs.size(), 6u);
    // Each line is centred by its own width: one 40 px wide would start at (400 - 40) / 2 = 180.
    EXPECT_NEAR(layout.Glyphs[0].X, std::round((400.0f - layout.Lines[0].Width) / 2.0f), 0.5f);
    EXPECT_NEAR(layout.Glyphs[2].X, std::round((400.0f - layout.Lines[1].Width) / 2.0f), 0.5f);
}

TEST_F(TextLayoutTest, ACodePointNoFaceHasIsABoxAndMalformedUtf8IsAReplacementCharacter) {
    // U+10FFFD is a private-use code point no installed font draws.
    const TextLayout missing = Layout(U"a\U0010FFFDb");
    ASSERT_EQ(missing.Glyphs.size(), 3u);
    EXPECT_TRUE(missing.Glyphs[1].Glyph.Missing);
    EXPECT_GE(missing.Glyphs[1].Glyph.Page, 0);  // the box is drawn, not skipped
    EXPECT_GT(missing.Glyphs[1].Glyph.Advance, 0.0f);
    EXPECT_EQ(missing.MissingGlyphCount(), 1u);

    // C3 announces a two-byte character, but 28 is a plain '(' and not a continuation byte. C3
    // alone is replaced, '(' is kept and FF is replaced as well, which makes five glyphs: o, k,
    // U+FFFD, (, U+FFFD.
    const TextLayout malformed = Layout(DecodeUtf8("ok\xC3\x28\xFF"));
    ASSERT_EQ(malformed.Glyphs.size(), 5u);
    EXPECT_EQ(malformed.Glyphs[2].CodePoint, REPLACEMENT_CHARACTER);
    EXPECT_EQ(malformed.Glyphs[3].CodePoint, U'(');
    EXPECT_EQ(malformed.VisibleGlyphCount(), 5u);
}

TEST_F(TextLayoutTest, EmojiComesFromTheColourFaceWhenInstalledElseIsABox) {
    const TextLayout layout = Layout(U"\U0001F600");
    ASSERT_EQ(layout.Glyphs.size(), 1u);
    const GlyphInfo& glyph = layout.Glyphs[0].Glyph;
    EXPECT_GE(glyph.Page, 0);
    if (font->FaceCount() > 1) {  // the colour emoji face is installed
        EXPECT_TRUE(glyph.Colour);
        EXPECT_FALSE(glyph.Missing);
        // A bitmap emoji face comes in fixed sizes, so the scaled height may differ from the 32 px
        // asked for; 24 to 40 passes.
        EXPECT_NEAR(static_cast<float>(glyph.Height), 32.0f, 8.0f);  // scaled from its strike to the size asked
    } else {
        EXPECT_FALSE(glyph.Colour);  // a monochrome pictograph or the box
    }
}

class TextWidgetTest : public Testing::UiTest {};

TEST_F(TextWidgetTest, LabelDrawsOneQuadPerVisibleGlyphInsideItsRectAndTruncates) {
    if (!Font::Default()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    auto& canvas = MakeCanvas();
    auto& label = Box(canvas, "Label", 100, 100, 400, 60);
    auto& text = label.AddComponent<Text>();
    text.Content = "Hello \xF0world";  // a truncated sequence in the middle
    text.FontSize = 40.0f;
    text.Truncate = true;
    const UiDrawList list = UiRenderer::Build();
    // The label is the only graphic on the canvas, so the whole draw list belongs to it.
    ASSERT_EQ(list.Quads.size(), text.Layout().VisibleGlyphCount());
    for (const UiQuad& quad : list.Quads) {
        EXPECT_GE(quad.Rect.X, 100.0f);
        EXPECT_LE(quad.Rect.X + quad.Rect.Width, 500.0f);
        ASSERT_TRUE(quad.Image);
    }
    // Two lines of 40 px do not fit in 60 px: with truncation only the first is laid out.
    text.Content = "one\ntwo";
    // Layout reflects the new Content, and below the new Truncate, without a frame in between.
    EXPECT_EQ(text.Layout().Lines.size(), 1u);
    text.Truncate = false;
    EXPECT_EQ(text.Layout().Lines.size(), 2u);
}

TEST(FontTest, LoadingAMissingFileFailsNamingIt) {
    // Any exception other than a std::runtime_error leaves the try block uncaught here, and
    // GoogleTest then fails the test.
    try {
        Font::Load("/nonexistent/font.ttf");
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/font.ttf"), std::string::npos);
    }
}

}  // namespace
}  // namespace Kelvo3D::Platform
