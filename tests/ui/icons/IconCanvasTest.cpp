/*
 * Checks the icon canvas by reading back single pixels and by adding up alpha, which for an opaque
 * shape equals its area in pixels. Shapes are placed so that the tested pixel centres lie plainly
 * inside, plainly outside or exactly on an edge. Further tests cover blending, clipping, the copy
 * into a texture and the lookup of registered sprites.
 */
#include "ui/icons/IconCanvas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "ui/icons/SpriteAsset.h"

namespace Kelvo3D::UI {
namespace {

using Platform::Vector2;
using Platform::Vector4;

// Pixels are stored row by row with four bytes each. In a canvas 64 wide, pixel (42, 32) starts at
// byte (32 * 64 + 42) * 4 = 8360.
std::array<int, 4> PixelAt(const IconCanvas& canvas, int x, int y) {
    const auto* p = &canvas.Pixels()[(static_cast<std::size_t>(y) * canvas.Width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Starts at byte 3 and steps by 4 to read alpha alone; a half covered pixel adds about 0.5. The
// sum is an area only for shapes drawn with alpha 1 on an empty canvas.
double CoverageSum(const IconCanvas& canvas) {
    double sum = 0.0;
    for (std::size_t i = 3; i < canvas.Pixels().size(); i += 4) sum += canvas.Pixels()[i] / 255.0;
    return sum;
}

TEST(IconCanvasTest, CircleIsSolidInsideHalfCoveredOnItsEdgeEmptyOutsideAndHasItsArea) {
    IconCanvas canvas(64, 64);
    // Centred on a pixel's centre, so pixel (42, 32) has its centre exactly on the edge.
    canvas.FillCircle({32.5f, 32.5f}, 10.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(PixelAt(canvas, 32, 32)[3], 255);
    EXPECT_NEAR(PixelAt(canvas, 42, 32)[3], 128, 2);
    // The centre (44.5, 32.5) is 12 from the middle, 2 beyond the radius and so past the soft
    // edge.
    EXPECT_EQ(PixelAt(canvas, 44, 32)[3], 0);
    EXPECT_EQ(PixelAt(canvas, 32, 20)[3], 0);
    // The area is about 314.2, so the sum may be off by about 3.1 pixels.
    EXPECT_NEAR(CoverageSum(canvas), std::numbers::pi * 100.0, std::numbers::pi * 100.0 * 0.01);
}

TEST(IconCanvasTest, RingCoversItsBandAndLeavesItsMiddleEmpty) {
    IconCanvas canvas(64, 64);
    canvas.StrokeCircle({32.0f, 32.0f}, 20.0f, 4.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(PixelAt(canvas, 32, 32)[3], 0);
    EXPECT_EQ(PixelAt(canvas, 52, 32)[3], 255);  // centre (52.5, 32.5) ~20.5 from the middle
    EXPECT_EQ(PixelAt(canvas, 58, 32)[3], 0);
    // A width of 4 around radius 20 reaches from 18 to 22, which gives 160 pi, or about 503
    // pixels.
    const double band = std::numbers::pi * (22.0 * 22.0 - 18.0 * 18.0);
    EXPECT_NEAR(CoverageSum(canvas), band, band * 0.01);
}

TEST(IconCanvasTest, PolygonCoverageSumsToItsAreaAndSelfCrossingsFillEvenOdd) {
    IconCanvas triangle(64, 64);
    const std::array<Vector2, 3> points{Vector2(10.0f, 10.0f), Vector2(50.0f, 14.0f), Vector2(20.0f, 45.0f)};
    triangle.FillPolygon(points, {1.0f, 1.0f, 1.0f, 1.0f});
    // Half the cross product of two sides: (40 * 35 - 10 * 4) / 2 = 680.
    const double area = 0.5 * std::abs((50.0 - 10.0) * (45.0 - 10.0) - (20.0 - 10.0) * (14.0 - 10.0));
    EXPECT_NEAR(CoverageSum(triangle), area, area * 0.01);

    // A five-pointed star drawn in one stroke: its middle pentagon is crossed twice.
    IconCanvas star(64, 64);
    std::array<Vector2, 5> tips;
    for (int i = 0; i < 5; ++i) {
        // Each step turns 144 degrees and so skips a tip, which makes the outline cross itself.
        // The first tip is at (32, 4).
        const double angle = -std::numbers::pi / 2 + i * 4.0 * std::numbers::pi / 5.0;
        tips[i] = Vector2(32.0f + 28.0f * static_cast<float>(std::cos(angle)), 32.0f + 28.0f * static_cast<float>(std::sin(angle)));
    }
    star.FillPolygon(tips, {1.0f, 1.0f, 1.0f, 1.0f});
    // The middle is enclosed twice, and an even count is left empty; a nonzero winding rule would
    // fill it.
    EXPECT_EQ(PixelAt(star, 31, 31)[3], 0);
    EXPECT_EQ(PixelAt(star, 31, 8)[3], 255);  // inside the top point
}

// One background under the same half transparent blue stroke, with the bytes expected where they
// meet.
struct BlendCase {
    const char* Name;
    Vector4 Background;
    std::array<int, 4> Expected;
};

class IconCanvasBlendTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(IconCanvasBlendTest, HalfTransparentStrokeBlendsSourceOverInStraightAlpha) {
    IconCanvas canvas(32, 32);
    canvas.Clear(GetParam().Background);
    // The stroke covers y from 12 to 20, so pixel (16, 16) is fully covered and the blend is free
    // of edge coverage.
    canvas.StrokeLine({4.0f, 16.0f}, {28.0f, 16.0f}, 8.0f, {0.0f, 0.0f, 1.0f, 0.5f});
    const auto pixel = PixelAt(canvas, 16, 16);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], GetParam().Expected[c], 1) << "channel " << c;
    EXPECT_EQ(PixelAt(canvas, 16, 2), PixelAt(canvas, 2, 30)) << "pixels away from the stroke keep the background";
}

// OverHalfWhite works out as alpha 0.5 + 0.5 * 0.5 = 0.75, or 191. Red is 0.25 / 0.75, or 85, and
// blue is (0.5 + 0.25) / 0.75 = 1, or 255.
INSTANTIATE_TEST_SUITE_P(
    Backgrounds, IconCanvasBlendTest,
    ::testing::Values(BlendCase{"OverOpaqueRed", {1.0f, 0.0f, 0.0f, 1.0f}, {128, 0, 128, 255}},
                      // Straight alpha: the colour stays full blue, only the alpha is partial.
                      BlendCase{"OverTransparent", {0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 255, 128}},
                      BlendCase{"OverHalfWhite", {1.0f, 1.0f, 1.0f, 0.5f}, {85, 85, 255, 191}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(IconCanvasTest, TranslucentPolylineCoversItsJointsOnce) {
    IconCanvas canvas(64, 64);
    const std::array<Vector2, 3> corner{Vector2(8.0f, 32.0f), Vector2(32.0f, 32.0f), Vector2(32.0f, 8.0f)};
    canvas.StrokePolyline(corner, 6.0f, {1.0f, 1.0f, 1.0f, 0.5f});
    // Pixel (31, 31) lies within both segments. Blending them one after the other would give 0.75
    // there, about 191, instead of 128.
    EXPECT_EQ(PixelAt(canvas, 31, 31)[3], PixelAt(canvas, 16, 31)[3]);
    EXPECT_NEAR(PixelAt(canvas, 16, 31)[3], 128, 1);
}

TEST(IconCanvasTest, RoundedRectCutsItsCornersAndTextureKeepsThePixels) {
    IconCanvas canvas(40, 30);
    canvas.FillRoundedRect({4.0f, 4.0f}, {36.0f, 26.0f}, 8.0f, {0.2f, 0.4f, 0.6f, 1.0f});
    EXPECT_EQ(PixelAt(canvas, 20, 15), (std::array<int, 4>{51, 102, 153, 255}));
    // The corner's circle is centred at (12, 12) with radius 8, and this pixel's centre is about
    // 10.6 away from it.
    EXPECT_EQ(PixelAt(canvas, 4, 4)[3], 0);     // cut by the corner's radius
    EXPECT_EQ(PixelAt(canvas, 4, 15)[3], 255);  // straight side
    EXPECT_EQ(PixelAt(canvas, 37, 15)[3], 0);

    const auto texture = canvas.ToTexture("box");
    EXPECT_EQ(texture->Width(), 40);
    EXPECT_EQ(texture->Height(), 30);
    EXPECT_EQ(texture->Pixels(), canvas.Pixels());
    EXPECT_EQ(texture->Name(), "box");
}

TEST(IconCanvasTest, ShapesReachingPastTheEdgesAreClipped) {
    IconCanvas canvas(16, 16);
    // The centre lies off the canvas, yet the circle reaches x = 6, so pixel (0, 8) must still be
    // filled.
    canvas.FillCircle({-4.0f, 8.0f}, 10.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    // Both ends lie far outside; the part crossing the canvas must still reach the last pixel of
    // the diagonal.
    canvas.StrokeLine({-100.0f, -100.0f}, {100.0f, 100.0f}, 3.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(PixelAt(canvas, 0, 8)[3], 255);
    EXPECT_EQ(PixelAt(canvas, 15, 15)[3], 255);
    EXPECT_EQ(PixelAt(canvas, 15, 0)[3], 0);
    EXPECT_THROW(IconCanvas(0, 4), std::invalid_argument);
}

TEST(SpriteAssetTest, LoadSpriteFindsTheExactPathAndWarnsAboutAMissingOne) {
    // Keeps the expected warning off the console; the sink below captures it for the check.
    Platform::Log::SetConsoleEnabled(false);
    Platform::Host host;
    Platform::CapturingLogSink log;
    auto small = IconCanvas(2, 2).ToTexture("cone-small");
    RegisterSprite("Icons/cone-small", small);
    EXPECT_EQ(LoadSprite("Icons/cone-small"), small);
    // The missing path is the beginning of a registered one, so a lookup by prefix would wrongly
    // find a sprite here.
    EXPECT_EQ(LoadSprite("Icons/cone"), nullptr);
    EXPECT_THAT(log.Lines(Platform::LogLevel::Warning), ::testing::Contains(::testing::HasSubstr("Icons/cone")));
    Platform::Log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace Kelvo3D::UI
