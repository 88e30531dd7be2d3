/*
 * Drives the onboarding panel as a user would, by clicking Next, Skip and Get Started or by
 * swiping, and checks which page, text, clip and button result. The fixture loads the scene with
 * generated clips, and a few ticks then let those clips be prepared. Page turns are followed by
 * half a second of waiting so that they can finish. The parameterised suite at the end takes both
 * ways out through the same sign-in and unload sequence.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/video/VideoPlayer.h"
#include "tests/ui/onboarding/OnboardingFixture.h"

namespace Kelvo3D::Scenes::Intro::Ui {
namespace {

using Testing::OnboardingFixture;
using ::testing::HasSubstr;

constexpr const char* FIRST_HEADER = "Design on real surfaces";
constexpr const char* SECOND_HEADER = "Shape it with your fingers";
constexpr const char* THIRD_HEADER = "Create together";

std::string NextLabel() { return Platform::UiDriver::Require("OnboardingCanvas/OnBoardingPanel/Info/BtnNext/Label")
                                     .GetComponent<Platform::Text>()->Content; }

// The test clips hold one flat grey per frame, so the first byte tells which frame is shown. -1
// stands for no frame yet, a value no pixel byte can have.
int FirstGrey(const Platform::VideoPlayer& player) {
    auto frame = player.Frame();
    return frame ? frame->Pixels()[0] : -1;
}

class OnBoardingPanelTest : public OnboardingFixture {};

TEST_F(OnBoardingPanelTest, TheFirstPageWaitsUnderTheLoadingWindowUntilEveryClipIsPrepared) {
    // The last page does not start (so does not prepare its clip) until the test lets it.
    Start({0, 1, 2}, [](Platform::SceneObject& canvas) {
        canvas.Find("OnBoardingPanel/Pages/Content/Page2")->SetActive(false);
    });
    // 30 frames are half a second, far more than the 4 that are enough once the last page may
    // start.
    for (int frame = 0; frame < 30; ++frame) {
        Tick();
        ASSERT_TRUE(LoadingShown()) << "frame " << frame;
        ASSERT_FALSE(Panel().IsReady());
        ASSERT_EQ(TextOf("Info/Texts/TxtHeader"), "");
    }
    // Having its own clip ready is not enough for page 0 to play, as the panel still waits for
    // page 2.
    EXPECT_TRUE(Panel().FrameItem(0)->IsVideoPrepared());
    EXPECT_FALSE(Player(0).IsPlaying());

    Platform::UiDriver::Require("OnboardingCanvas/OnBoardingPanel/Pages/Content/Page2").SetActive(true);
    Tick(4);
    EXPECT_TRUE(Panel().IsReady());
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(TextOf("Info/Texts/TxtHeader"), FIRST_HEADER);
    EXPECT_EQ(TextOf("Info/Texts/TxtBody"),
              "Place cubes, spheres and your own drawings on the table in front of you.");
    EXPECT_TRUE(Player(0).IsPlaying());
    EXPECT_FALSE(Player(1).IsPlaying());
}

TEST_F(OnBoardingPanelTest, AMissingClipLeavesItsPageStillButNoLongerHoldsTheOnboardingUp) {
    // Page index 1 gets no file, which is the clip named onboarding-2.webm. Its failure has to end
    // the wait just as success does, or the loading window would stay up.
    Start({0, 2});
    Tick(4);
    ASSERT_TRUE(Panel().IsReady());
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(Panel().FrameItem(1)->IsVideoFailed());
    EXPECT_THAT(_log.Lines(), ::testing::Contains(HasSubstr("onboarding-2.webm")));

    Click("Info/BtnNext");
    Wait(0.5);
    EXPECT_EQ(Panel().CurrentFrameIndex(), 1);
    EXPECT_EQ(TextOf("Info/Texts/TxtHeader"), SECOND_HEADER);
    auto* picture = Platform::UiDriver::Require("OnboardingCanvas/OnBoardingPanel/Pages/Content/Page1/Video")
                        .GetComponent<Platform::Image>();
    EXPECT_EQ(picture->Sprite, nullptr);
    EXPECT_EQ(picture->Color, Panel().FrameItem(1)->StillColor);
}

TEST_F(OnBoardingPanelTest, TheLastPageOffersGetStartedWithoutSkipAndSwipingBackRestoresBoth) {
    Start();
    Tick(4);
    ASSERT_EQ(NextLabel(), "Next");
    Click("Info/BtnNext");
    Wait(0.5);
    Click("Info/BtnNext");
    Wait(0.5);
    EXPECT_EQ(Panel().CurrentFrameIndex(), 2);
    EXPECT_EQ(TextOf("Info/Texts/TxtHeader"), THIRD_HEADER);
    EXPECT_EQ(NextLabel(), "Get Started");
    EXPECT_FALSE(Visible("Info/BtnSkip"));

    // A finger moving right brings the previous page back.
    Platform::UiDriver::Drag("OnboardingCanvas/OnBoardingPanel/Pages", {500.0f, 0.0f});
    Wait(0.5);
    EXPECT_EQ(Panel().CurrentFrameIndex(), 1);
    // Previous means the page just left, not the one before it in order, so swiping from 2 to 1
    // gives 2.
    EXPECT_EQ(Panel().PreviousFrameIndex(), 2);
    EXPECT_EQ(TextOf("Info/Texts/TxtHeader"), SECOND_HEADER);
    EXPECT_EQ(NextLabel(), "Next");
    EXPECT_TRUE(Visible("Info/BtnSkip"));
    EXPECT_EQ(_signInOpened, 0);
}

TEST_F(OnBoardingPanelTest, APageChangeRewindsThePageLeftBehind) {
    Start();
    Tick(4);
    Wait(0.6);
    // The clip must have moved off its first frame, whose grey is 10, or the rewind checks below
    // would prove nothing. At 10 frames a second, 0.6 s is about six frames.
    ASSERT_GT(Player(0).Time(), 0.3);
    ASSERT_NE(FirstGrey(Player(0)), 10);

    Click("Info/BtnNext");
    Wait(0.5);
    EXPECT_EQ(Panel().PreviousFrameIndex(), 0);
    EXPECT_EQ(Panel().CurrentFrameIndex(), 1);
    EXPECT_FALSE(Player(0).IsPlaying());
    // Played for one frame and paused, to show the picture: still within the clip's first frame.
    EXPECT_LT(Player(0).Time(), 0.1);
    EXPECT_EQ(FirstGrey(Player(0)), 10);
    EXPECT_TRUE(Player(1).IsPlaying());
}

// How the user leaves: Skip on the first page, or Get Started on the last.
struct WayOut {
    const char* Name;
    // Clicks on Next before the exit button: 0 stays on the first page, 2 reaches the last of the
    // three.
    int PagesTurnedFirst;
    const char* Button;
};

class LeavingOnboarding : public OnboardingFixture, public ::testing::WithParamInterface<WayOut> {};

TEST_P(LeavingOnboarding, OpensSignInOnceAndUnloadsTheSceneAfterASecond) {
    Start();
    Tick(4);
    for (int i = 0; i < GetParam().PagesTurnedFirst; ++i) {
        Click("Info/BtnNext");
        Wait(0.5);
    }
    EXPECT_EQ(_signInOpened, 0);
    Click(GetParam().Button);
    EXPECT_EQ(_signInOpened, 1);
    EXPECT_TRUE(LoadingShown());
    // The two waits bracket one second: the scene is still loaded after 0.95 s and gone after 0.95
    // + 0.15 = 1.1 s.
    Wait(0.95);
    EXPECT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding));
    EXPECT_TRUE(LoadingShown());
    Wait(0.15);
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding));
    EXPECT_EQ(Platform::FindWidget("OnboardingCanvas"), nullptr);
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(_signInOpened, 1);
}

// Get Started is the same BtnNext, relabelled on the last page. The names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ways, LeavingOnboarding,
                         ::testing::Values(WayOut{"Skip", 0, "Info/BtnSkip"}, WayOut{"GetStarted", 2, "Info/BtnNext"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Scenes::Intro::Ui
