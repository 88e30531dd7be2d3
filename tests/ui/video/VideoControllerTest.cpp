/*
 * Runs the video controller against a real host, window and player with a generated clip, and
 * checks opening, pausing, minimising, continuing and closing. The tests act through the
 * controller's static functions and through clicks on the controls, let time pass with Run, and
 * then read the player, the widgets and the address back. The fixture counts the minimise and
 * close events. Playback position and minimised state carry over from one call to the next, so the
 * order of calls within a test is part of what it checks.
 */
#include "ui/video/VideoController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "platform/video/VideoPlayer.h"
#include "tests/platform/video/TestClip.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/video/VideoAddressResolver.h"
#include "ui/video/VideoPart.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Controller {
namespace {

namespace fs = std::filesystem;
using Platform::UiDriver;

constexpr const char* PLAYER = "MainWindow/VideoPlayer";
constexpr const char* CONTROLS = "MainWindow/VideoPlayer/VideoPlayArea/Frame/Controls";
// Steps of a quarter second add up exactly, so positions print as written.
constexpr double STEP = 0.25;

// A Designer window with the video part, whose data folder holds a 50 s tutorial clip.
class VideoControllerTest : public ::testing::Test {
protected:
    // The order matters: the environment is cleared before anything can read it, the clip is on
    // disk before the host starts on its folder, the host exists before the window is made, and
    // the controller comes last because it takes the window.
    VideoControllerTest() {
        unsetenv(VideoAddressResolver::URL_SETTING);
        unsetenv("KELVO_DATA_DIR");
        Platform::Log::SetConsoleEnabled(false);
        std::string pattern = (fs::temp_directory_path() / "kelvo-video-ui-XXXXXX").string();
        // Throws because gtest's ASSERT macros cannot be used in a constructor.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _folder = pattern;
        fs::create_directories(_folder / "Videos");
        // 100 frames at 2 per second make 50 s. With a key frame every 2 frames, each whole second
        // starts on one. The grey value runs from 0 to 198, so it differs from frame to frame and
        // still fits into a byte.
        Platform::Testing::WriteClip(_folder / VideoAddressResolver::TUTORIAL_VIDEO_FILE,
                                     {.Width = 32, .Height = 32, .Frames = 100, .FramesPerSecond = 2,
                                      .KeyFrameInterval = 2, .Grey = [](int frame) { return frame * 2; }});
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{_folder, _folder / "prefs.json"});
        Platform::Screen::SetSize(1080, 1920);
        UI::AddVideoPart();
        UI::DesignerWindow::RegisterResource();
        window = &UI::UiManager::Get<UI::DesignerWindow>();
        _host->Tick(STEP);
        controller = std::make_unique<VideoController>(*window);
        VideoController::OnMinimize().Subscribe([this] { ++minimized; });
        VideoController::OnClose().Subscribe([this] { ++closed; });
    }
    ~VideoControllerTest() override {
        // The controller refers to the window and goes first, then the host; the folder is removed
        // once the host no longer uses its files. The error_code overload keeps remove_all from
        // throwing out of the destructor.
        controller.reset();
        _host.reset();
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
        unsetenv(VideoAddressResolver::URL_SETTING);
        Platform::Log::SetConsoleEnabled(true);
    }

    // A quarter is exact in binary, so the loop makes exactly the expected number of ticks:
    // Run(2.5) makes 10. A length that is no multiple of STEP would be rounded up to the next one.
    void Run(double seconds) {
        for (double t = 0.0; t < seconds; t += STEP) _host->Tick(STEP);
    }
    Platform::VideoPlayer& Player() { return *window->Panel<UI::VideoPanel>().Player(); }
    Platform::SceneObject& Find(const std::string& path) { return UiDriver::Require(path); }
    bool PlayAreaShown() { return Find(std::string(PLAYER) + "/VideoPlayArea").ActiveSelf(); }
    bool PlayerShown() { return Find(PLAYER).ActiveSelf(); }
    std::string TimeLabel() { return Find(std::string(CONTROLS) + "/TxtTime").GetComponent<Platform::Text>()->Content; }
    void Open() {
        VideoController::SetYoutubePlayerActive(true, true);
        VideoController::PlayVideoFromTimestamp(0.0);
    }
    void Continue() {
        VideoController::SetYoutubePlayerActive(true, true);
        VideoController::ContinueVideo();
    }
    // A tap on the backdrop above the frame.
    void TapBackdrop() {
        // On the 1080 × 1920 screen this is the middle of the width and 40 pixels below the upper
        // edge, since y counts upwards.
        Platform::EventSystem::PointerDown(0, {540.0f, 1880.0f});
        Platform::EventSystem::PointerUp(0, {540.0f, 1880.0f});
    }

    // Belongs to the UI manager, not to the fixture, and must not be used after the host has been
    // reset.
    UI::DesignerWindow* window = nullptr;
    std::unique_ptr<VideoController> controller;
    int minimized = 0;
    int closed = 0;

private:
    fs::path _folder;
    std::unique_ptr<Platform::Host> _host;
};

const std::string BASE(VideoAddressResolver::DEFAULT_URL);

TEST_F(VideoControllerTest, OpeningPlaysTheTutorialFromTheStart) {
    EXPECT_FALSE(PlayerShown());
    Open();
    EXPECT_TRUE(PlayerShown());
    EXPECT_TRUE(PlayAreaShown());
    EXPECT_EQ(VideoController::VideoAddress(), BASE + "&t=0");
    Run(3.0);
    EXPECT_TRUE(Player().IsPlaying()) << Player().Error();
    // Twelve steps of 0.25 add up to exactly 3, which is why such positions can be compared
    // without a tolerance.
    EXPECT_DOUBLE_EQ(Player().Time(), 3.0);
    EXPECT_EQ(TimeLabel(), "0:03 / 0:50");
    auto* picture = window->Panel<UI::VideoPanel>().Picture();
    ASSERT_NE(picture->Sprite, nullptr);
    // Compares pointers: the picture has to show the player's current frame itself, not an equal
    // one.
    EXPECT_EQ(picture->Sprite, Player().Frame());
}

TEST_F(VideoControllerTest, MinimizeAtFortyTwoAndAHalfThenContinueStartsAtFortyTwo) {
    VideoController::SetYoutubePlayerActive(true, true);
    VideoController::PlayVideoFromTimestamp(40.0);
    Run(2.5);
    UiDriver::Click(std::string(CONTROLS) + "/Minimize");
    EXPECT_EQ(minimized, 1);
    EXPECT_TRUE(VideoController::IsMinimized());
    // Started at 40 and run for 2.5 s.
    EXPECT_DOUBLE_EQ(VideoController::CurrentTime(), 42.5);
    EXPECT_FALSE(Player().IsPlaying());
    // Minimising hides the play area but leaves the player object active, whereas closing hides
    // both.
    EXPECT_FALSE(PlayAreaShown());
    EXPECT_TRUE(PlayerShown());

    Continue();
    // The address keeps the exact position, while playback starts at the whole second below it:
    // 42.5 becomes 42.
    EXPECT_EQ(VideoController::VideoAddress(), BASE + "&t=42.5");
    EXPECT_DOUBLE_EQ(Player().StartSecond, 42.0);
    EXPECT_DOUBLE_EQ(Player().Time(), 42.0);
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_TRUE(PlayAreaShown());
    EXPECT_FALSE(VideoController::IsMinimized());

    // Again, through the backdrop: the address names the new start only.
    Run(1.25);
    TapBackdrop();
    EXPECT_EQ(minimized, 2);
    Continue();
    // Playback went on from 42, so 1.25 s later it stands at 43.25, not at 43.75. The new start
    // time replaces the old one in the address instead of being added behind it.
    EXPECT_EQ(VideoController::VideoAddress(), BASE + "&t=43.25");
    EXPECT_DOUBLE_EQ(Player().Time(), 43.0);
}

TEST_F(VideoControllerTest, CloseHidesPlayerAndPictureAndRaisesOnClose) {
    Open();
    Run(1.0);
    UiDriver::Click(std::string(CONTROLS) + "/CloseVideo");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(minimized, 0);
    EXPECT_FALSE(PlayerShown());
    EXPECT_FALSE(PlayAreaShown());
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_FALSE(VideoController::IsMinimized());
    // Closing stops playback but the last position can still be read.
    EXPECT_DOUBLE_EQ(VideoController::CurrentTime(), 1.0);
}

// PlayVideo goes by the minimised state, not by the position. After the minimise at 2.25 it
// continues from second 2; after the close the position was 3, yet it starts again at 0.
TEST_F(VideoControllerTest, PlayVideoContinuesAfterAMinimizeAndStartsOverOtherwise) {
    VideoController::SetYoutubePlayerActive(true, true);
    VideoController::PlayVideo();
    EXPECT_EQ(VideoController::VideoAddress(), BASE + "&t=0");
    Run(2.25);
    UiDriver::Click(std::string(CONTROLS) + "/Minimize");
    VideoController::SetYoutubePlayerActive(true, true);
    VideoController::PlayVideo();
    EXPECT_EQ(VideoController::VideoAddress(), BASE + "&t=2.25");
    EXPECT_DOUBLE_EQ(Player().Time(), 2.0);

    Run(1.0);
    UiDriver::Click(std::string(CONTROLS) + "/CloseVideo");
    VideoController::SetYoutubePlayerActive(true, true);
    VideoController::PlayVideo();
    EXPECT_EQ(VideoController::VideoAddress(), BASE + "&t=0");
    EXPECT_DOUBLE_EQ(Player().Time(), 0.0);
}

TEST_F(VideoControllerTest, AConfiguredAddressWithoutQueryGetsAQuestionMark) {
    // The controller already exists at this point, so the setting has to be read when playback
    // starts and not when the controller is built.
    setenv(VideoAddressResolver::URL_SETTING, "https://videos.example/tutorial", 1);
    VideoController::SetYoutubePlayerActive(true, true);
    VideoController::PlayVideoFromTimestamp(3.0);
    // Without a query in the address the start time has to open one with "?"; a whole second is
    // written without decimals.
    EXPECT_EQ(VideoController::VideoAddress(), "https://videos.example/tutorial?t=3");
    EXPECT_TRUE(Player().IsPlaying()) << Player().Error();
}

TEST_F(VideoControllerTest, AnAddressThatNamesNoPackagedVideoShowsThatItIsNotAvailable) {
    // An absolute file address outside the data folder, which the resolver refuses. The player
    // must report the error, and the time label shows the notice in place of a position.
    setenv(VideoAddressResolver::URL_SETTING, "file:///etc/passwd", 1);
    Open();
    Run(0.5);
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_THAT(Player().Error(), ::testing::HasSubstr("names no video"));
    EXPECT_EQ(TimeLabel(), UI::VIDEO_NOT_AVAILABLE_TEXT);
}

TEST_F(VideoControllerTest, ThePlayPauseButtonResumesWhereThePictureStands) {
    VideoController::SetYoutubePlayerActive(true, true);
    VideoController::PlayVideoFromTimestamp(10.0);
    Run(1.5);
    UiDriver::Click(std::string(CONTROLS) + "/PlayPause");
    EXPECT_FALSE(Player().IsPlaying());
    // The second that passes while paused must not count: 10 + 1.5 stays 11.5. Unlike continuing
    // after a minimise, resuming does not fall back to the whole second.
    Run(1.0);
    UiDriver::Click(std::string(CONTROLS) + "/PlayPause");
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_DOUBLE_EQ(Player().Time(), 11.5);
}

struct TimeCase {
    double Seconds;
    double Length;
    const char* Text;
};

// Fractions are cut off, not rounded: 42.9 shows as 0:42 and 3599.5 as 59:59. From one hour on,
// hours appear and minutes get two digits, so 3661 becomes 1:01:01. A negative position shows as
// 0:00.
TEST(VideoPanelTest, FormatsPositionAndLength) {
    const TimeCase cases[] = {
        {0.0, 0.0, "0:00 / 0:00"},   {42.9, 70.0, "0:42 / 1:10"},      {600.0, 3599.5, "10:00 / 59:59"},
        {3661.0, 7200.0, "1:01:01 / 2:00:00"}, {-3.0, 12.0, "0:00 / 0:12"},
    };
    for (const TimeCase& c : cases) EXPECT_EQ(UI::VideoPanel::FormatTime(c.Seconds, c.Length), c.Text) << c.Seconds;
}

}  // namespace
}  // namespace Kelvo3D::Controller
