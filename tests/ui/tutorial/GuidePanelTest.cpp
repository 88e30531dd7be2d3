/*
 * Clicks through the guide panel and checks which of its buttons report, which only close it, and
 * how its animated cards play. The fixture counts the panel's open and close reports, so each test
 * can tell a button that reports from one that just hides the panel. Leaving the tutorial goes
 * through the modal dialog, which needs a frame to appear after the click.
 */
#include "ui/tutorial/GuidePanel.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/tutorial/TutorialFixture.h"

namespace Kelvo3D::UI::DesignerWindowComponent {
namespace {

const std::string GUIDE = "MainWindow/GuidePanel";

class GuidePanelTest : public Testing::TutorialFixture {
protected:
    GuidePanelTest() : guide(Panel<GuidePanel>()) {
        guide.OnOpenTutorial.Subscribe([this] { ++opened; });
        guide.OnCloseTutorial.Subscribe([this] { ++closed; });
    }
    std::string Dialog(const std::string& part) const { return std::string(DIALOG) + part; }

    GuidePanel& guide;
    int opened = 0;
    int closed = 0;
};

TEST_F(GuidePanelTest, OffersStartOrExitDependingOnWhetherTheTutorialRuns) {
    guide.SetActive(true);
    Tick();
    EXPECT_TRUE(Visible(GUIDE + "/BtnOpenTutorial"));
    EXPECT_FALSE(Visible(GUIDE + "/BtnCloseTutorial"));
    // No tick follows, so the two buttons must swap at once, even while the panel is open.
    guide.SetTutorialButton(true);
    EXPECT_FALSE(Visible(GUIDE + "/BtnOpenTutorial"));
    EXPECT_TRUE(Visible(GUIDE + "/BtnCloseTutorial"));
    guide.SetTutorialButton(false);
    EXPECT_TRUE(Visible(GUIDE + "/BtnOpenTutorial"));
}

TEST_F(GuidePanelTest, StartReportsAndCloses) {
    guide.SetActive(true);
    Tick();
    Click(GUIDE + "/BtnOpenTutorial");
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(Visible(GUIDE));
}

TEST_F(GuidePanelTest, ExitAsksFirstAndOnlyExitReports) {
    guide.SetTutorialButton(true);
    guide.SetActive(true);
    Tick();
    Click(GUIDE + "/BtnCloseTutorial");
    EXPECT_FALSE(Visible(GUIDE));  // at once, before the question shows
    Tick();
    ASSERT_TRUE(Visible("ModalWindow/Root"));
    EXPECT_EQ(TextOf(Dialog("Header")), "Are you sure?");
    EXPECT_FALSE(Visible(Dialog("Body")));
    EXPECT_TRUE(Visible(Dialog("CloseButton")));
    EXPECT_EQ(TextOf(Dialog("Button1/Label")), "Exit");
    EXPECT_EQ(TextOf(Dialog("Button2/Label")), "Cancel");

    Click(Dialog("Button2"));
    Tick();
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(Visible("ModalWindow/Root"));

    // The first click closed the panel and cancelling did not bring it back, so it has to be
    // opened again before the second try.
    guide.SetActive(true);
    Tick();
    Click(GUIDE + "/BtnCloseTutorial");
    Tick();
    Click(Dialog("Button1"));
    Tick();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Visible("ModalWindow/Root"));
}

TEST_F(GuidePanelTest, BothCloseButtonsCloseWithoutReporting) {
    for (const char* button : {"/BtnClose", "/BtnClose2"}) {
        guide.SetActive(true);
        Tick();
        Click(GUIDE + button);
        EXPECT_FALSE(Visible(GUIDE)) << button;
    }
    // The counters only ever go up, so a sum of zero means that neither report was made.
    EXPECT_EQ(opened + closed, 0);
}

TEST_F(GuidePanelTest, EachCardPlaysOnceWhenShownAndItsPlayButtonPlaysItAgain) {
    ASSERT_FALSE(guide.GuideAnimations().empty());
    guide.SetActive(true);
    Tick();
    for (const auto& card : guide.GuideAnimations()) {
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->IsPlaying());
        EXPECT_FALSE(card->Animation()->GetState(card->Animation()->CurrentState())->Loop);
    }
    // Long enough for every card to finish its single run, so that playing again can only come
    // from the button.
    Wait(3.1);
    for (const auto& card : guide.GuideAnimations()) EXPECT_FALSE(card->IsPlaying());

    // The front card must restart while the back one stays still, so this needs at least two
    // cards.
    const std::string first = GUIDE + "/Container/" + guide.GuideAnimations().front()->Object().Name();
    Click(first + "/BtnPlay");
    Tick();
    EXPECT_TRUE(guide.GuideAnimations().front()->IsPlaying());
    EXPECT_FALSE(guide.GuideAnimations().back()->IsPlaying());
}

}  // namespace
}  // namespace Kelvo3D::UI::DesignerWindowComponent
