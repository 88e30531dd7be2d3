/*
 * Checks where UI rectangles land on screen, from the canvas scale factor down to nested, scaled
 * and stretched children. Two parameterised suites run tables of hand-computed cases, one through
 * ScaleFactorFor and one through ScreenRect, while the LayoutTest cases build small widget trees
 * on the shared fixture. Expected rectangles are in screen pixels, with the origin at the
 * bottom-left and Y growing upwards. The two parameterised suites do not derive from UiTest, so
 * their tests create a Host of their own.
 */
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

using Testing::ExpectRect;
using Testing::UiTest;

// Name becomes the suffix of the generated test name, so GoogleTest needs it to be unique in the
// table and made of letters, digits and underscores. Match runs from 0 (width only) to 1 (height
// only).
struct ScalerCase {
    const char* Name;
    int ScreenWidth;
    int ScreenHeight;
    float Match;
    bool Swap;
    float Expected;
};

class CanvasScalerTest : public ::testing::TestWithParam<ScalerCase> {};

// Reference 1080 × 1920. Factors worked out by hand:
// half-size portrait: 0.5 either way; 1440 × 2560 ⇒ 4/3;
// 1080 × 2400 (taller phone): width 1, height 1.25, blended at 0.5 ⇒ sqrt(1.25) ≈ 1.118;
// landscape 1920 × 1080 with the reference swapped ⇒ 1; without swapping, width 1920/1080 and
// height 1080/1920 blend to sqrt(1) = 1 at 0.5 but to 1920/1080 at 0 (width only).
const ScalerCase SCALER_CASES[] = {
    {"same_as_reference", 1080, 1920, 0.5f, true, 1.0f},
    {"half_size", 540, 960, 0.5f, true, 0.5f},
    {"larger_phone", 1440, 2560, 0.5f, true, 4.0f / 3.0f},
    {"taller_phone_blended", 1080, 2400, 0.5f, true, 1.1180340f},
    {"taller_phone_match_height", 1080, 2400, 1.0f, true, 1.25f},
    {"landscape_swapped", 1920, 1080, 0.5f, true, 1.0f},
    {"landscape_tablet_swapped", 2560, 1600, 0.0f, true, 2560.0f / 1920.0f},
    {"landscape_not_swapped_match_width", 1920, 1080, 0.0f, false, 1920.0f / 1080.0f},
    {"degenerate_screen", 0, 1920, 0.5f, true, 1.0f},
};

// The screen size is passed in as an argument, so one host serves any row without its screen being
// set. For the swapped tablet, 2560 × 1600 reads the reference as 1920 × 1080, and a match of 0
// leaves just 2560 / 1920 ≈ 1.333. A zero width has no finite logarithm; that row expects the
// neutral factor 1.
TEST_P(CanvasScalerTest, ScaleFactorBlendsWidthAndHeightInLogSpace) {
    const ScalerCase& c = GetParam();
    Host host;
    auto& object = SceneObject::Create("Canvas");
    auto& scaler = object.AddComponent<CanvasScaler>();
    scaler.MatchWidthOrHeight = c.Match;
    scaler.SwapReferenceWithOrientation = c.Swap;
    EXPECT_NEAR(scaler.ScaleFactorFor({static_cast<float>(c.ScreenWidth), static_cast<float>(c.ScreenHeight)}),
                c.Expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasScalerTest, ::testing::ValuesIn(SCALER_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

class LayoutTest : public UiTest {};

struct AnchorCase {
    const char* Name;
    Vector2 AnchorMin, AnchorMax, Pivot, Position, SizeDelta;
    UiRect Expected;  // screen pixels on a 1080 × 1920 screen at scale 1, parent = whole canvas
};

// Worked out against the canvas rect (0, 0, 1080, 1920).
const AnchorCase ANCHOR_CASES[] = {
    {"centre_point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
    {"centre_offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {200, 100}, {450, 890, 200, 100}},
    {"top_left_pivot", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {300, 120}, {20, 1770, 300, 120}},
    {"bottom_right_pivot", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 50}, {970, 10, 100, 50}},
    {"stretch_with_margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}, {20, 50, 1040, 1820}},
    {"top_bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 160}, {0, 1760, 1080, 160}},
    {"bottom_half", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1080, 960}},
};

class AnchorTest : public ::testing::TestWithParam<AnchorCase> {};

// Traced for top_left_pivot: both anchors sit at (0, 1920), the position moves the pivot to (20,
// 1890), and a pivot of 1 in y puts the bottom edge 120 lower, at 1770. Where the anchors differ,
// SizeDelta is added to the span between them: stretch_with_margins is 1080 - 40 = 1040 wide, and
// its centred pivot splits the 40 into 20 on each side.
TEST_P(AnchorTest, AnchorsPivotAndOffsetsPlaceTheRect) {
    const AnchorCase& c = GetParam();
    // The screen size is not set here, so the expected numbers rest on a new Host starting at 1080
    // × 1920.
    Host host;
    auto& canvas = SceneObject::Create("Canvas");
    // No CanvasScaler goes on this canvas, which keeps canvas units equal to pixels.
    canvas.AddComponent<Canvas>();
    auto& child = SceneObject::Create("Child", &canvas);
    auto& rect = child.AddComponent<RectTransform>();
    rect.AnchorMin = c.AnchorMin;
    rect.AnchorMax = c.AnchorMax;
    rect.Pivot = c.Pivot;
    rect.AnchoredPosition = c.Position;
    rect.SizeDelta = c.SizeDelta;
    ExpectRect(rect.ScreenRect(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnchorTest, ::testing::ValuesIn(ANCHOR_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LayoutTest, NestedRectsFollowTheirParentAndTheCanvasScale) {
    host.GetScreen().Width = 540;
    host.GetScreen().Height = 960;  // half the reference: scale factor 0.5
    auto& canvas = MakeCanvas();
    auto& panel = Box(canvas, "Panel", 100, 200, 400, 600);
    auto& inner = SceneObject::Create("Inner", &panel);
    auto& rect = inner.AddComponent<RectTransform>();
    // With both anchors and the pivot at the parent's top-right corner, a negative position moves
    // the rect inwards.
    rect.AnchorMin = {1, 1};
    rect.AnchorMax = {1, 1};
    rect.Pivot = {1, 1};
    rect.AnchoredPosition = {-10, -10};
    rect.SizeDelta = {80, 40};
    // Panel in canvas units: (100, 200)-(500, 800); inner's top-right at (490, 790), size 80 × 40
    // ⇒ (410, 750, 80, 40) in units ⇒ halved in pixels.
    ExpectRect(rect.ScreenRect(), {205, 375, 40, 20});
}

TEST_F(LayoutTest, ObjectScaleScalesTheRectAboutItsPivotAndItsChildren) {
    auto& canvas = MakeCanvas();
    auto& panel = SceneObject::Create("Panel", &canvas);
    auto& rect = panel.AddComponent<RectTransform>();
    // Anchors, pivot and position keep their defaults, which centre the rect in its parent.
    rect.SizeDelta = {200, 100};  // centred: (440, 910, 200, 100)
    // The pivot at (540, 960) stays put: the width becomes 200 × 0.5 = 100 from x = 490, and the
    // height 100 × 2 = 200 from y = 860. The child inherits both factors, so its 20 × 10 turns
    // into 10 × 20.
    panel.GetTransform().SetLocalScale({0.5f, 2.0f, 1.0f});
    ExpectRect(rect.ScreenRect(), {490, 860, 100, 200});
    auto& child = Box(panel, "Child", 0, 0, 20, 10);  // at the panel's bottom-left, scaled with it
    ExpectRect(child.GetComponent<RectTransform>()->ScreenRect(), {490, 860, 10, 20});
}

TEST_F(LayoutTest, StretchedPanelFollowsTheScreenIntoLandscape) {
    auto& canvas = MakeCanvas();
    auto& bar = SceneObject::Create("Bar", &canvas);
    auto& rect = bar.AddComponent<RectTransform>();
    rect.AnchorMin = {0, 1};
    rect.AnchorMax = {1, 1};
    rect.Pivot = {0.5f, 1};
    rect.SizeDelta = {0, 160};
    ExpectRect(rect.ScreenRect(), {0, 1760, 1080, 160});

    // No Tick follows the resize, so ScreenRect and ScaleFactor must work from the current screen
    // size and not from a value cached earlier.
    host.GetScreen().Width = 2400;
    host.GetScreen().Height = 1080;
    // Landscape reads the reference as 1920 × 1080: factor sqrt(1.25 × 1) ≈ 1.118; the bar keeps
    // the full width and 160 units of height.
    const float factor = canvas.GetComponent<Canvas>()->ScaleFactor();
    EXPECT_NEAR(factor, 1.1180340f, 1e-4f);
    // The bar is 160 × 1.118 ≈ 178.9 px high and hangs from the top edge, so its bottom lies at
    // about 901.1.
    ExpectRect(rect.ScreenRect(), {0, 1080 - 160 * factor, 2400, 160 * factor}, 1e-2f);
}

}  // namespace
}  // namespace Kelvo3D::Platform
