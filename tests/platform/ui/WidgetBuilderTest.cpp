/*
 * Checks the laid-out rectangles, component reuse and click routing of the widgets that
 * WidgetBuilder makes. The stretch cases run one test body over a table: a parent box is placed on
 * a canvas, a child is stretched inside it and the child's screen rectangle is compared with the
 * table. The other tests build widgets on a fresh canvas, press them by path through UiDriver,
 * then look up their children to compare geometry and text.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WidgetBuilder.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

using Testing::ExpectRect;
using Testing::UiTest;

// Insets are listed left, right, bottom, top, and a rectangle's y is its bottom edge. So {30, 50,
// 10, 70} gives x 100 + 30 = 130, y 200 + 10 = 210, width 600 - 30 - 50 = 520 and height 400 - 10
// - 70 = 320.
struct StretchCase {
    const char* Name;
    Vector2 Pivot;
    WidgetBuilder::Insets Insets;
    UiRect Expected;  // inside the parent box at (100, 200), 600 × 400
};

// The edges land where the insets say whatever the pivot, since the pivot only decides which
// share of the lost size the anchored position makes up.
const StretchCase STRETCH_CASES[] = {
    {"no_insets_fills_the_parent", {0.5f, 0.5f}, {}, {100.0f, 200.0f, 600.0f, 400.0f}},
    {"uneven_insets_centre_pivot",
     {0.5f, 0.5f},
     {30.0f, 50.0f, 10.0f, 70.0f},
     {130.0f, 210.0f, 520.0f, 320.0f}},
    {"uneven_insets_left_pivot",
     {0.0f, 0.5f},
     {30.0f, 50.0f, 10.0f, 70.0f},
     {130.0f, 210.0f, 520.0f, 320.0f}},
    {"uneven_insets_top_right_pivot",
     {1.0f, 1.0f},
     {30.0f, 50.0f, 10.0f, 70.0f},
     {130.0f, 210.0f, 520.0f, 320.0f}},
    {"bottom_only", {0.5f, 0.5f}, {.Bottom = 150.0f}, {100.0f, 350.0f, 600.0f, 250.0f}},
};

class WidgetBuilderStretchTest : public UiTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(WidgetBuilderStretchTest, EdgesSitTheInsetsInsideTheParent) {
    SceneObject& parent = Box(MakeCanvas(), "Parent", 100.0f, 200.0f, 600.0f, 400.0f);
    SceneObject& child = WidgetBuilder::Create("Child", parent);
    // The pivot goes in before Stretch, so that Stretch works with the pivot of the case and not
    // with the one Create left.
    WidgetBuilder::Rect(child).Pivot = GetParam().Pivot;
    WidgetBuilder::Stretch(child, GetParam().Insets);
    ExpectRect(child.GetComponent<RectTransform>()->ScreenRect(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidgetBuilderStretchTest, ::testing::ValuesIn(STRETCH_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

class WidgetBuilderTest : public UiTest {};

TEST_F(WidgetBuilderTest, RectReusesTheRectTransformAndAddsOneOnlyWhenMissing) {
    SceneObject& canvas = MakeCanvas();
    SceneObject& widget = WidgetBuilder::Create("Widget", canvas);
    RectTransform* made = widget.GetComponent<RectTransform>();
    ASSERT_NE(made, nullptr);
    // Comparing addresses, then counting components, catches a second RectTransform that a
    // comparison of values would miss.
    EXPECT_EQ(&WidgetBuilder::Rect(widget), made);
    EXPECT_EQ(widget.GetComponents<RectTransform>().size(), 1u);

    SceneObject& bare = SceneObject::Create("Bare", &canvas);
    RectTransform& added = WidgetBuilder::Rect(bare);
    EXPECT_EQ(bare.GetComponent<RectTransform>(), &added);
}

// The glyph and the caption sit on top of their buttons; a press on them must still reach the button.
TEST_F(WidgetBuilderTest, GlyphAndCaptionLeaveThePressToTheirButton) {
    SceneObject& canvas = MakeCanvas();
    Button& icon = WidgetBuilder::AddIconButton("Icon", canvas, {.Size = 120.0f, .GlyphFraction = 0.5f});
    // The canvas centre is (540, 960), so the icon's centre lands at (540, 1260). Its glyph is 120
    // × 0.5 = 60 wide, which puts the corner expected below at (540 - 30, 1260 - 30) = (510,
    // 1230).
    WidgetBuilder::Place(icon.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 300.0f}, {120.0f, 120.0f});
    Button& text = WidgetBuilder::AddTextButton("Text", canvas, "Go", {.Size = {400.0f, 100.0f}});
    int iconClicks = 0, textClicks = 0;
    icon.OnClick.Subscribe([&] { ++iconClicks; });
    text.OnClick.Subscribe([&] { ++textClicks; });

    UiDriver::Click("Canvas/Icon");
    UiDriver::Click("Canvas/Text");

    EXPECT_EQ(iconClicks, 1);
    EXPECT_EQ(textClicks, 1);
    SceneObject* glyph = icon.Object().Find(WidgetBuilder::GLYPH_CHILD);
    ASSERT_NE(glyph, nullptr);
    ExpectRect(glyph->GetComponent<RectTransform>()->ScreenRect(), {510.0f, 1230.0f, 60.0f, 60.0f});
    SceneObject* caption = text.Object().Find(WidgetBuilder::CAPTION_CHILD);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetComponent<Text>()->Content, "Go");
}

}  // namespace
}  // namespace Kelvo3D::Platform
