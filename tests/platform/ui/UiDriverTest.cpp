/*
 * Presses three buttons of the same name through UiDriver, addressing them by path, and checks
 * which ones respond. Each button appends its index to clicked, so the string records both the
 * choice and the order of clicks. A path or press that UiDriver rejects arrives as a
 * UiDriverError, which ErrorOf turns into text to match against. The last test inspects the
 * UiRenderer draw list for the same widgets.
 */
#include "platform/ui/UiDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiRenderer.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::HasSubstr;

class UiDriverTest : public Testing::UiTest {
protected:
    UiDriverTest() : canvas(MakeCanvas()) {
        auto& panel = Box(canvas, "Panel", 0, 0, 1080, 1920);
        for (int i = 0; i < 3; ++i) {
            auto& object = ImageBox(panel, "Button", 0, 200.0f * i, 300, 100);
            // The index is captured by value because the loop variable is gone by the time a click
            // arrives. The buttons sit at y = 0, 200 and 400 and are 100 high, so they never
            // overlap.
            object.AddComponent<Button>().OnClick.Subscribe([this, i] { clicked += std::to_string(i); });
        }
    }
    // Returns "no error" when the action succeeds, so a missing failure shows up as a readable
    // mismatch. Other exception types pass through and fail the test.
    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const UiDriverError& error) {
            return error.what();
        }
        return "no error";
    }
    SceneObject& canvas;
    std::string clicked;
};

TEST_F(UiDriverTest, ClickByPathGoesThroughTheRoutingAndIndexesPickSameNamedSiblings) {
    UiDriver::Click("Canvas/Panel/Button");
    UiDriver::Click("Canvas/Panel/Button[2]");
    EXPECT_EQ(clicked, "02");
    canvas.Find("Panel")->Child(0).SetActive(false);
    UiDriver::Click("Canvas/Panel/Button");  // the first active one of that name
    EXPECT_EQ(clicked, "021");
    // The index counts inactive siblings too: the first button is switched off, yet the third is
    // still [2]. A path without an index behaves differently and skips inactive ones, as the click
    // above shows.
    EXPECT_EQ(WidgetPath(canvas.Find("Panel")->Child(2)), "Canvas/Panel/Button[2]");
    EXPECT_EQ(FindWidget(WidgetPath(canvas.Find("Panel")->Child(2))), &canvas.Find("Panel")->Child(2));
}

struct ErrorCase {
    const char* Name;
    std::string Path;
    std::string Message;
};

const ErrorCase ERROR_CASES[] = {
    {"unknown_root", "Nope/Button", "no widget at 'Nope/Button': no loaded scene has a root object 'Nope'"},
    {"unknown_child", "Canvas/Panel/Missing", "no widget at 'Canvas/Panel/Missing': 'Canvas/Panel' has no child 'Missing'"},
    {"index_past_siblings", "Canvas/Panel/Button[7]", "'Canvas/Panel' has no child 'Button[7]'"},
    {"bad_segment", "Canvas//Button", "'' is not a name or Name[index]"},
    {"empty", "", "the path is empty"},
};

// UiDriverTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class UiDriverErrorTest : public UiDriverTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(UiDriverErrorTest, APathThatMatchesNothingFailsNamingThePath) {
    // For the same bad path FindWidget returns null, while Click throws.
    EXPECT_EQ(FindWidget(GetParam().Path), nullptr);
    EXPECT_THAT(ErrorOf([&] { UiDriver::Click(GetParam().Path); }), HasSubstr(GetParam().Message));
    EXPECT_TRUE(clicked.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UiDriverErrorTest, ::testing::ValuesIn(ERROR_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UiDriverTest, HiddenCoveredAndNonInteractableWidgetsCannotBePressed) {
    auto& first = canvas.Find("Panel")->Child(0);
    first.GetComponent<Button>()->Interactable = false;
    EXPECT_THAT(ErrorOf([] { UiDriver::Click("Canvas/Panel/Button[0]"); }),
                HasSubstr("'Canvas/Panel/Button[0]' is not interactable"));
    first.GetComponent<Button>()->Interactable = true;

    // Created after Panel, so it lies above it, and it spans y 0 to 150, which hides the first
    // button and leaves the one at 200 free.
    auto& blocker = ImageBox(canvas, "Blocker", 0, 0, 1080, 150);  // on top of the first button
    EXPECT_THAT(ErrorOf([] { UiDriver::Click("Canvas/Panel/Button[0]"); }), HasSubstr("is covered by 'Canvas/Blocker'"));
    blocker.AddComponent<CanvasGroup>().BlocksRaycasts = false;  // now touches pass through
    UiDriver::Click("Canvas/Panel/Button[0]");
    EXPECT_EQ(clicked, "0");

    // The button itself stays active; an inactive parent is enough to hide it.
    canvas.Find("Panel")->SetActive(false);
    EXPECT_THAT(ErrorOf([] { UiDriver::Click("Canvas/Panel/Button[1]"); }), HasSubstr("is not visible"));
}

TEST_F(UiDriverTest, PressAndReleaseElsewhereIsNoClick) {
    UiDriver::Press("Canvas/Panel/Button[0]");
    UiDriver::Release("Canvas/Panel/Button[1]");
    EXPECT_TRUE(clicked.empty());
    // The earlier Release freed the pointer even though it produced no click, so a second one has
    // nothing to release.
    EXPECT_THAT(ErrorOf([] { UiDriver::Release("Canvas/Panel/Button[1]"); }), HasSubstr("pointer 0 is not pressed"));
}

TEST_F(UiDriverTest, RendererDrawsActiveGraphicsBackToFrontWithGroupAlpha) {
    auto& overlay = MakeCanvas("Overlay", 1);
    auto& shade = ImageBox(overlay, "Shade", 0, 0, 50, 50);
    shade.GetComponent<Image>()->Color = {0, 0, 0, 0.8f};
    overlay.AddComponent<CanvasGroup>().Alpha = 0.5f;
    canvas.Find("Panel")->Child(1).SetActive(false);
    const UiDrawList list = UiRenderer::Build();
    // Panel is a plain Box without an Image and adds no quad.
    ASSERT_EQ(list.Quads.size(), 3u);  // buttons 0 and 2, then the overlay canvas on top
    EXPECT_FLOAT_EQ(list.Quads[0].Rect.Y, 0.0f);
    EXPECT_FLOAT_EQ(list.Quads[1].Rect.Y, 400.0f);
    EXPECT_FLOAT_EQ(list.Quads[2].Rect.Width, 50.0f);
    // The image's alpha is multiplied by its group's: 0.8 × 0.5 = 0.4.
    EXPECT_FLOAT_EQ(list.Quads[2].Color.w, 0.4f);
}

}  // namespace
}  // namespace Kelvo3D::Platform
