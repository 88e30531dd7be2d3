/*
 * Drives the tutorial pop-up with simulated clicks, drags and pointer events and checks what a
 * user would see: the scaling card, the page dots, the back arrow and the page in view. The
 * fixture subscribes to OnClick and gathers the reported action types in clicks, which the tests
 * then compare with what they expect. Each test first shows the panel, then acts, then waits for
 * the animation before it looks at the result. The tests for the action buttons and for the
 * backdrop also check that the stored wish to see the tutorial prompt stays as it was.
 */
#include "ui/tutorial/TutorialPopupPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appservices/PrefStorage.h"
#include "platform/render/HexToRGBA.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "tests/ui/tutorial/TutorialFixture.h"

namespace Kelvo3D::UI::DesignerWindowComponent {
namespace {

const std::string POPUP = "MainWindow/TutorialPopupPanel";
const std::string CARD = POPUP + "/AnimationRoot";
const std::string PAGE1 = CARD + "/Pages/Content/Page1/";
const std::string PAGE2 = CARD + "/Pages/Content/Page2/";
const std::string DOTS = CARD + "/Dots/";

class TutorialPopupPanelTest : public Testing::TutorialFixture {
protected:
    // The constructor body runs after clicks has been built, so the callback may push into it as
    // soon as it is subscribed, although clicks is declared after popup.
    TutorialPopupPanelTest() : popup(Panel<TutorialPopupPanel>()) {
        popup.OnClick.Subscribe([this](TutorialPopupPanelActionType type) { clicks.push_back(type); });
    }

    // Waits slightly longer than the scaling takes, so that the card has its full size before a
    // test clicks or measures anything on it.
    void Show() {
        popup.SetActive(true);
        Wait(TutorialPopupPanel::SCALE_SECONDS + 0.05);
    }
    // Joins the fill colours of the three dots from left to right, so one comparison covers them
    // all and a failure shows which dot is wrong. On the first page the result is "FFFFFF 737373
    // 737373"; a colour that is neither of the two becomes "other". The right dot is read too,
    // although it is expected to be hidden.
    static std::string DotColors() {
        std::string colors;
        for (const char* dot : {"BtnCircleLeft", "BtnCircleCenter", "BtnCircleRight"}) {
            const Platform::Vector4 color = Platform::FindWidget(DOTS + dot + "/Fill")->GetComponent<Platform::Image>()->Color;
            if (!colors.empty()) colors += " ";
            colors += color == Platform::HexToRGBA::ToColor("FFFFFF")   ? "FFFFFF"
                      : color == Platform::HexToRGBA::ToColor("737373") ? "737373"
                                                                   : "other";
        }
        return colors;
    }
    // Takes the caller's __LINE__, because a failure in here would otherwise not tell which of the
    // many calls it came from. Pages count from 0.
    void ExpectFirstPage(int line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(popup.Page(), 0);
        EXPECT_EQ(DotColors(), "FFFFFF 737373 737373");
        ExpectADotPerPage();
        EXPECT_FALSE(Visible(CARD + "/BtnBack"));
    }
    // Two pages, two dots: a third that never lights would promise a page that is not there.
    static void ExpectADotPerPage() {
        EXPECT_TRUE(Visible(DOTS + "BtnCircleLeft"));
        EXPECT_TRUE(Visible(DOTS + "BtnCircleCenter"));
        EXPECT_FALSE(Visible(DOTS + "BtnCircleRight"));
    }
    void ExpectSecondPage(int line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(popup.Page(), 1);
        EXPECT_EQ(DotColors(), "737373 FFFFFF 737373");
        EXPECT_TRUE(Visible(CARD + "/BtnBack"));
    }

    TutorialPopupPanel& popup;
    std::vector<TutorialPopupPanelActionType> clicks;
};

// The waits bracket the animation: after 0.1 s the scale must lie strictly between 0 and 1, and
// after 0.25 s it must be exactly 1. A change to the scaling time has to stay within these bounds
// or change the waits as well.
TEST_F(TutorialPopupPanelTest, ScalesInWhenShownAndOutBeforeItHides) {
    EXPECT_FALSE(Visible(POPUP));
    popup.SetActive(true);
    Platform::SceneObject& card = *Platform::FindWidget(CARD);
    EXPECT_TRUE(Visible(POPUP));
    EXPECT_EQ(card.GetTransform().LocalScale().x, 0.0f);
    Wait(0.1);
    EXPECT_GT(card.GetTransform().LocalScale().x, 0.0f);
    EXPECT_LT(card.GetTransform().LocalScale().x, 1.0f);
    Wait(0.15);
    EXPECT_EQ(card.GetTransform().LocalScale().x, 1.0f);

    Click(CARD + "/BtnClose");
    Wait(0.1);
    // The panel has to stay visible while the card shrinks; hiding it at once would cut the
    // closing animation off.
    EXPECT_TRUE(Visible(POPUP));
    EXPECT_LT(card.GetTransform().LocalScale().x, 1.0f);
    Wait(0.15);
    EXPECT_FALSE(Visible(POPUP));
    EXPECT_FALSE(popup.RootEnabled());
}

// Reaches each page by more than one way (page button, dot, back arrow), and also clicks the dot
// of the page already shown, which must leave everything as it is.
TEST_F(TutorialPopupPanelTest, DotsAndBackArrowFollowThePageHoweverItWasReached) {
    Show();
    ExpectFirstPage(__LINE__);
    Click(PAGE1 + "BtnOpenVideoPanel");
    Wait(0.3);
    ExpectSecondPage(__LINE__);
    Click(DOTS + "BtnCircleCenter");  // already there
    Wait(0.3);
    ExpectSecondPage(__LINE__);
    Click(CARD + "/BtnBack");
    Wait(0.3);
    ExpectFirstPage(__LINE__);
    Click(DOTS + "BtnCircleLeft");  // already there
    Wait(0.3);
    ExpectFirstPage(__LINE__);
    Click(DOTS + "BtnCircleCenter");
    Wait(0.3);
    ExpectSecondPage(__LINE__);
    Click(DOTS + "BtnCircleLeft");
    Wait(0.3);
    ExpectFirstPage(__LINE__);
}

TEST_F(TutorialPopupPanelTest, ASwipeTurnsThePageAndAShortPullSnapsBack) {
    Show();
    // Drags are given as fractions of the list's width on screen: 5 % is too short and snaps back,
    // 40 % turns the page. A negative x pulls the pages to the left, towards the second one.
    const float width = Platform::FindWidget(CARD + "/Pages")->GetComponent<Platform::RectTransform>()->ScreenRect().Width;
    Platform::UiDriver::Drag(CARD + "/Pages", {-width * 0.05f, 0.0f});
    Wait(0.3);
    ExpectFirstPage(__LINE__);
    Platform::UiDriver::Drag(CARD + "/Pages", {-width * 0.4f, 0.0f});
    Wait(0.3);
    ExpectSecondPage(__LINE__);
    // Settled exactly on the page, so its button sits where the card shows it.
    EXPECT_NEAR(Platform::UiDriver::PressPoint(PAGE2 + "BtnOpenVideo").x, Platform::Screen::Width() / 2.0f, 1.0f);
    Platform::UiDriver::Drag(CARD + "/Pages", {width * 0.4f, 0.0f});
    Wait(0.3);
    ExpectFirstPage(__LINE__);
}

// Button is the widget's name below its page and also serves as the name of the test instance.
struct ActionCase {
    const char* Button;
    TutorialPopupPanelActionType Type;
};

// The fixture already brings the gtest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class TutorialPopupActionTest : public TutorialPopupPanelTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(TutorialPopupActionTest, ReportsTheChoiceAndLeavesTheTutorialPromptToItsOwnToggle) {
    ASSERT_TRUE(AppServices::PrefStorage::IsShowDefaultTutorial());
    Show();
    // The video button sits on the second page, so that case has to turn the page first. The turn
    // goes through a button as well, yet must not be reported as a choice.
    if (GetParam().Type == TutorialPopupPanelActionType::OpenVideo) {
        Click(PAGE1 + "BtnOpenVideoPanel");
        Wait(0.3);
        EXPECT_TRUE(clicks.empty());  // only a page turn
        Click(PAGE2 + GetParam().Button);
    } else {
        Click(PAGE1 + GetParam().Button);
    }
    // ElementsAre demands exactly one entry, so a choice reported twice fails too.
    EXPECT_THAT(clicks, ::testing::ElementsAre(GetParam().Type));
    EXPECT_TRUE(AppServices::PrefStorage::IsShowDefaultTutorial()) << "the prompt comes back until told not to";
}

INSTANTIATE_TEST_SUITE_P(Buttons, TutorialPopupActionTest,
                         ::testing::Values(ActionCase{"BtnOpenOnlineTutorials", TutorialPopupPanelActionType::OpenTutorial},
                                           ActionCase{"BtnFeedback", TutorialPopupPanelActionType::OpenMessageUs},
                                           ActionCase{"BtnNews", TutorialPopupPanelActionType::OpenNews},
                                           ActionCase{"BtnOpenVideo", TutorialPopupPanelActionType::OpenVideo}),
                         [](const auto& info) { return std::string(info.param.Button); });

TEST_F(TutorialPopupPanelTest, TheBackdropClosesAndClosingLeavesThePromptAlone) {
    Show();
    // Down and up at the same point near a screen corner make a click beside the card. It must
    // close the panel without reporting an action.
    Platform::EventSystem::PointerDown(0, {20.0f, 20.0f});
    Platform::EventSystem::PointerUp(0, {20.0f, 20.0f});
    Wait(0.25);
    EXPECT_FALSE(Visible(POPUP));
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(AppServices::PrefStorage::IsShowDefaultTutorial());
}

}  // namespace
}  // namespace Kelvo3D::UI::DesignerWindowComponent
