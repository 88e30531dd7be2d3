// The scene controller's wiring of the header, help pop-up, guide and tutorial, on the real
// window with no figures manager in the scene.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "appservices/PrefStorage.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/controllers/DesignerSceneController.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/tutorial/GuidePanel.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/tutorial/TutorialPart.h"
#include "ui/tutorial/TutorialPopupPanel.h"
#include "ui/video/VideoController.h"
#include "ui/video/VideoPart.h"
#include "ui/webview/WebPages.h"
#include "ui/webview/WebViewPanel.h"

namespace Kelvo3D::UI::Testing {
namespace {

using DesignerWindowComponent::GuidePanel;
using DesignerWindowComponent::TutorialPanel;
using DesignerWindowComponent::TutorialPopupPanelActionType;

// Adds the tutorial, video and web view parts to the shared window fixture and makes the
// controllers only when a test calls Open, so that a test can set preferences first.
class DesignerSceneControllerTest : public DesignerPanelsFixture {
protected:
    // The parts must be added before the first call to Window(), which registers the window's
    // resource and makes the window.
    DesignerSceneControllerTest() {
        AddTutorialPart();
        AddVideoPart();
        AddWebViewPart();
        // Replaces the launcher with one that reports success and opens nothing, so a test run
        // never starts a real browser.
        WebViewPanel::SetBrowserLauncher([](const std::string&) { return true; });
    }
    // A visit to the Designer: the window and its controller.
    void Open() {
        // The window is fetched first because the video controller takes it as an argument and the
        // scene controller is to find its panels there.
        DesignerWindow& window = Window();
        _controller = std::make_unique<Controller::DesignerSceneController>();
        _video = std::make_unique<Controller::VideoController>(window);
        Tick(2);
    }
    static bool DialogShown() { return UI::UiManager::Get<UI::ModalWindow>().RootEnabled(); }

    // As members of the derived class, both controllers are destroyed before the base destructor
    // resets the host.
    std::unique_ptr<Controller::DesignerSceneController> _controller;
    std::unique_ptr<Controller::VideoController> _video;
};

TEST_F(DesignerSceneControllerTest, AFirstVisitPulsesTheGuideButtonAndOffersTheTutorial) {
    // No preference is set beforehand and the host has a preferences file in a fresh temporary
    // folder, which is what makes this a first visit.
    Open();
    EXPECT_TRUE(Panel<HeaderPanel>().IsPulsing());
    EXPECT_TRUE(DialogShown());
    EXPECT_TRUE(AppServices::PrefStorage::IsShowDefaultTutorial());
}

// One way of answering the prompt and what must follow. For LaterAndDontAsk the toggle is clicked,
// then Button2; the tutorial stays closed and the next visit does not ask.
struct PromptAnswer {
    const char* Name;
    bool DontShowAgain;
    const char* Button;  // "Button1" Start, "Button2" Later
    bool TutorialOpens;
    bool PromptNextVisit;
};

class PromptAnswerTest : public DesignerSceneControllerTest, public ::testing::WithParamInterface<PromptAnswer> {};

// The prompt's "Don't show again" decides whether the next visit asks again, whichever button
// answers it; only Start opens the tutorial.
TEST_P(PromptAnswerTest, TheAnswerOpensTheTutorialAndKeepsOrDropsThePrompt) {
    const PromptAnswer& answer = GetParam();
    Open();
    ASSERT_TRUE(DialogShown());
    // The toggle has to be set before the button is clicked, since the button ends the dialog.
    if (answer.DontShowAgain) Platform::UiDriver::Click("ModalWindow/Root/Dialog/Toggle");
    Platform::UiDriver::Click(std::string("ModalWindow/Root/Dialog/") + answer.Button);
    Tick(2);
    EXPECT_EQ(Panel<TutorialPanel>().IsTutorialActive(), answer.TutorialOpens);
    EXPECT_EQ(AppServices::PrefStorage::IsShowDefaultTutorial(), answer.PromptNextVisit);
}

// The rows are the four combinations of toggle and button. PromptNextVisit is the opposite of
// DontShowAgain in each, and TutorialOpens is true just for Button1.
INSTANTIATE_TEST_SUITE_P(Answers, PromptAnswerTest,
                         ::testing::Values(PromptAnswer{"StartAndAskAgain", false, "Button1", true, true},
                                           PromptAnswer{"StartAndDontAsk", true, "Button1", true, false},
                                           PromptAnswer{"LaterAndAskAgain", false, "Button2", false, true},
                                           PromptAnswer{"LaterAndDontAsk", true, "Button2", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesignerSceneControllerTest, AReturningUserIsNotAskedAndTheGuideButtonStopsPulsing) {
    AppServices::PrefStorage::SetPrefValue(AppServices::PrefStorage::PrefKeys::TutorialOpened, 1);
    // Passing true goes with no prompt on opening, whereas IsShowDefaultTutorial() returning true
    // means the prompt is still due. Mind the opposite sense when changing either call.
    AppServices::PrefStorage::SetShowDefaultTutorial(true);
    Open();
    EXPECT_FALSE(Panel<HeaderPanel>().IsPulsing());
    EXPECT_FALSE(DialogShown());
}

TEST_F(DesignerSceneControllerTest, PopupActionsOpenTheirPageOrTheVideoAndCloseThePopup) {
    AppServices::PrefStorage::SetShowDefaultTutorial(true);
    Open();
    auto& popup = Panel<DesignerWindowComponent::TutorialPopupPanel>();
    const std::pair<TutorialPopupPanelActionType, std::string> pages[] = {
        {TutorialPopupPanelActionType::OpenTutorial, WebPages::Tutorials()},
        {TutorialPopupPanelActionType::OpenMessageUs, WebPages::Help()},
        {TutorialPopupPanelActionType::OpenNews, WebPages::News()},
    };
    for (const auto& [action, address] : pages) {
        // Each action closes the pop-up, so it is opened again for the next one; otherwise
        // RootEnabled() would be false whatever the action did.
        popup.SetActive(true);
        Tick();
        _controller->HandlePopupClick(action);
        // Gives the closing and the web view time to finish before either is read.
        Wait(0.3);
        EXPECT_FALSE(popup.RootEnabled());
        EXPECT_EQ(Panel<WebViewPanel>().Address(), address);
    }
    _controller->HandlePopupClick(TutorialPopupPanelActionType::OpenVideo);
    Tick(2);
    // The address and the minimized state are read from the class, not through _video.
    EXPECT_THAT(Controller::VideoController::VideoAddress(), ::testing::HasSubstr("t=0"));
    EXPECT_FALSE(Controller::VideoController::IsMinimized());
}

TEST_F(DesignerSceneControllerTest, GuideOpensTheTutorialAndItsExitClosesIt) {
    AppServices::PrefStorage::SetShowDefaultTutorial(true);
    Open();
    auto& guide = Panel<GuidePanel>();
    // Raises the guide's event directly, so the test covers the controller's wiring whether or not
    // the guide's own button is on screen.
    guide.OnOpenTutorial.Raise();
    EXPECT_TRUE(Panel<TutorialPanel>().IsTutorialActive());
    // A guide whose root is disabled cannot show its exit button, so either state is accepted.
    EXPECT_TRUE(Visible("GuidePanel/BtnCloseTutorial") || !guide.RootEnabled());
    guide.OnCloseTutorial.Raise();
    Tick();
    EXPECT_FALSE(Panel<TutorialPanel>().IsTutorialActive());
}

TEST_F(DesignerSceneControllerTest, TheMenuButtonReachesWhateverOpensTheDesignerMenu) {
    AppServices::PrefStorage::SetShowDefaultTutorial(true);
    int opened = 0;
    // The hook is set on the class, so it can be in place before Open makes the controller.
    Controller::DesignerSceneController::SetOpenDesignerMenu([&] { ++opened; });
    Open();
    Click("Header/BtnOpenMenu");
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
