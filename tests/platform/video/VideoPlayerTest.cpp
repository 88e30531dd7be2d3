/*
 * Plays generated clips through a VideoPlayer and tells from one decoded pixel which frame is on
 * screen. Time moves only when a test ticks the host, so positions can be compared almost exactly
 * and no test waits for a real clock. The fixture writes a fresh clip into its own folder and
 * records errors and finishes through callbacks. Later tests swap in other addresses, unusable
 * input and a shortened file to see how opening and playback end.
 */
#include "platform/video/VideoPlayer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "tests/platform/video/TestClip.h"

namespace Kelvo3D::Platform {
namespace {

namespace fs = std::filesystem;
using Testing::ClipShape;
using Testing::WriteClip;

// The default clip: 30 frames at 10 fps, a key frame every 5 frames, frame i in grey 10 + 6 i.
int GreyOf(int frame) { return ClipShape{}.Grey(frame); }

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEnabled(false);
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and
        // the string then holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "kelvo-video-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        _clip = _folder / "clip.webm";
        WriteClip(_clip, ClipShape{});
        player = &SceneObject::Create("Video").AddComponent<VideoPlayer>();
        player->Url = _clip.string();
        player->OnError.Subscribe([this](const std::string& message) { errors.push_back(message); });
        player->OnFinished.Subscribe([this] { ++finished; });
    }
    void TearDown() override {
        // The host, and with it the player, outlives this call, so the folder may go while the
        // clip is still open, which POSIX allows.
        fs::remove_all(_folder);
        Log::SetConsoleEnabled(true);
    }

    // Ticks the host in equal steps. The small margin stops rounding from adding a tick: ten steps
    // of 0.1 sum to slightly less than 1.0 and would otherwise be followed by an eleventh.
    void Run(double seconds, double step = 0.05) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) host.Tick(step);
    }
    // The grey of the picture's centre pixel.
    int ShownGrey() const {
        const auto frame = player->Frame();
        // -1 is further from every grey in the clips than the tolerance, so a missing picture
        // fails the comparison.
        if (!frame) return -1;
        // Four bytes per pixel: for 70 × 48 the centre is row 24, column 35, at byte (24 × 70 +
        // 35) × 4 = 6860. Reading the first channel is enough for a grey picture.
        const std::size_t centre =
            (static_cast<std::size_t>(frame->Height() / 2) * frame->Width() + frame->Width() / 2) * 4;
        return frame->Pixels()[centre];
    }

    Host host;
    VideoPlayer* player = nullptr;
    std::vector<std::string> errors;
    int finished = 0;
    fs::path _folder;
    fs::path _clip;
};

// Being less than half of 6, the tolerance lets a pixel match one frame of the default clip and
// not its neighbour.
constexpr int GREY_TOLERANCE = 2;  // lossy coding; neighbouring frames differ by 6

TEST_F(VideoPlayerTest, PlaysOnTheSteppedClockAndShowsThePictureDue) {
    int prepared = 0;
    player->OnPrepared.Subscribe([&] { ++prepared; });
    player->Prepare();
    ASSERT_TRUE(player->IsPrepared()) << player->Error();
    EXPECT_EQ(prepared, 1);
    EXPECT_NEAR(player->Length(), 3.0, 0.01);
    ASSERT_NE(player->Frame(), nullptr);
    EXPECT_EQ(player->Frame()->Width(), 70);
    // Preparing alone already shows frame 0, before Play is called.
    EXPECT_NEAR(ShownGrey(), GreyOf(0), GREY_TOLERANCE);

    player->Play();
    Run(0.5);
    EXPECT_NEAR(player->Time(), 0.5, 1e-6);
    // At 10 fps frame 5 falls due exactly at 0.5 s, so rounding in the summed steps must not leave
    // frame 4 on screen.
    EXPECT_NEAR(ShownGrey(), GreyOf(5), GREY_TOLERANCE);
    Run(0.7);
    EXPECT_NEAR(player->Time(), 1.2, 1e-6);
    EXPECT_NEAR(ShownGrey(), GreyOf(12), GREY_TOLERANCE);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, FollowsUnscaledTime) {
    // With the time scale at 0, scaled time would stand still and the position would stay at 0.
    host.SetTimeScale(0.0);
    player->Play();
    Run(0.5);
    EXPECT_NEAR(player->Time(), 0.5, 1e-6);
}

TEST_F(VideoPlayerTest, PauseHoldsTimeAndPictureAndPlayResumes) {
    player->Play();
    Run(0.8);
    player->Pause();
    const double paused = player->Time();
    const auto version = player->Frame()->Version();
    Run(1.0);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_DOUBLE_EQ(player->Time(), paused);
    // An unchanged version shows that the picture was not even rewritten during the pause, which
    // equal pixels alone could not prove.
    EXPECT_EQ(player->Frame()->Version(), version);

    player->Play();
    Run(0.4);
    EXPECT_NEAR(player->Time(), paused + 0.4, 1e-6);
    EXPECT_NEAR(ShownGrey(), GreyOf(12), GREY_TOLERANCE);
}

TEST_F(VideoPlayerTest, HiddenItHoldsItsPosition) {
    player->Play();
    Run(0.5);
    player->Object().SetActive(false);
    // The second spent inactive does not count: 0.5 + 0.2 = 0.7. Unlike after Pause, the player
    // goes on without another Play.
    Run(1.0);
    player->Object().SetActive(true);
    Run(0.2);
    EXPECT_NEAR(player->Time(), 0.7, 1e-6);
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(VideoPlayerTest, StartSecondSeeksOnEveryPlay) {
    player->StartFromSecond = true;
    player->StartSecond = 2.3;
    player->Play();
    // Decoding from the start could not reach frame 23 within one call's budget: it sought.
    EXPECT_DOUBLE_EQ(player->Time(), 2.3);
    // Key frames come every 5 frames, so reaching frame 23 means starting at 20 and decoding on
    // from there.
    EXPECT_NEAR(ShownGrey(), GreyOf(23), GREY_TOLERANCE);

    Run(0.2);
    player->Pause();
    player->StartSecond = 1.0;
    // With StartFromSecond set, Play after a pause jumps to StartSecond, here back from 2.5 to
    // 1.0, and does not resume.
    player->Play();
    EXPECT_DOUBLE_EQ(player->Time(), 1.0);
    EXPECT_NEAR(ShownGrey(), GreyOf(10), GREY_TOLERANCE);
}

TEST_F(VideoPlayerTest, SeeksWhenFarBehindInsteadOfCrawling) {
    player->Play();
    host.Tick(2.0);  // one long stall: more frames due than a tick decodes
    EXPECT_NEAR(player->Time(), 2.0, 1e-6);
    EXPECT_NEAR(ShownGrey(), GreyOf(20), GREY_TOLERANCE);
}

TEST_F(VideoPlayerTest, FinishesOnceAtTheEndAndPlaysAgainFromTheStart) {
    player->Play();
    // Runs a second past the end of the 3 s clip, so a repeated finish event would be counted. The
    // last picture, frame 29, has to stay up.
    Run(4.0, 0.1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_NEAR(player->Time(), 3.0, 0.01);
    EXPECT_NEAR(ShownGrey(), GreyOf(29), GREY_TOLERANCE);

    player->Play();
    Run(0.3);
    EXPECT_NEAR(player->Time(), 0.3, 1e-6);
    EXPECT_NEAR(ShownGrey(), GreyOf(3), GREY_TOLERANCE);
}

TEST_F(VideoPlayerTest, StopReturnsToTheFirstPicture) {
    player->Play();
    Run(1.0);
    player->Stop();
    // The checks follow Stop without a tick, so the return to frame 0 has to happen within the
    // call.
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_DOUBLE_EQ(player->Time(), 0.0);
    EXPECT_NEAR(ShownGrey(), GreyOf(0), GREY_TOLERANCE);
}

TEST_F(VideoPlayerTest, TheResolverTurnsAddressesIntoFilesAndANewAddressOpensANewFile) {
    const fs::path other = _folder / "other.webm";
    // A single grey of 200 lies outside the first clip's range of 10 to 184, so the two files
    // cannot be confused.
    WriteClip(other, ClipShape{.Frames = 10, .Grey = [](int) { return 200; }});
    VideoPlayer::SetUrlResolver([&](std::string_view url) -> std::optional<fs::path> {
        if (url == "video:first") return _clip;
        if (url == "video:second") return other;
        return std::nullopt;
    });
    player->Url = "video:first";
    player->Play();
    Run(0.3);
    EXPECT_NEAR(ShownGrey(), GreyOf(3), GREY_TOLERANCE);

    player->Url = "video:second";
    // The address changed while the first clip was playing. Play must notice that, open the new
    // file and show its picture at once, as no tick follows.
    player->Play();
    EXPECT_NEAR(player->Length(), 1.0, 0.01);
    EXPECT_NEAR(ShownGrey(), 200, GREY_TOLERANCE);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, TheDefaultResolverTakesLocalPathsOnly) {
    EXPECT_EQ(VideoPlayer::ResolveUrl("/videos/a.webm"), fs::path("/videos/a.webm"));
    EXPECT_EQ(VideoPlayer::ResolveUrl("file:///videos/a.webm"), fs::path("/videos/a.webm"));
    // After two slashes "videos" is the host part, not a folder, so this is not a local path. The
    // three slashes above leave the host empty.
    EXPECT_EQ(VideoPlayer::ResolveUrl("file://videos/a.webm"), std::nullopt);
    EXPECT_EQ(VideoPlayer::ResolveUrl("https://example.org/a.webm"), std::nullopt);
    EXPECT_EQ(VideoPlayer::ResolveUrl("/videos/a\n.webm"), std::nullopt);
}

// Bad input: what the player is given and the words its error must contain.
struct BadVideo {
    const char* Name;
    // Creates the bad input inside the test's own folder and returns the address to give to the
    // player.
    std::string (*Make)(const fs::path& folder);
    const char* ErrorPart;
};

std::string MissingFile(const fs::path& folder) { return (folder / "missing.webm").string(); }
std::string RandomBytes(const fs::path& folder) {
    const fs::path path = folder / "noise.webm";
    std::ofstream out(path, std::ios::binary);
    // A fixed seed gives the same bytes on each run with the same C library.
    std::srand(7);
    for (int i = 0; i < 300; ++i) out.put(static_cast<char>(std::rand() & 0xff));
    return path.string();
}
std::string OtherHost(const fs::path&) { return "https://elsewhere.example/video.webm"; }
std::string Oversized(const fs::path& folder) {
    const fs::path path = folder / "wide.webm";
    // The clip itself is valid and just too wide, so the size check is what has to turn it down.
    WriteClip(path, ClipShape{.Width = VideoPlayer::MAX_DIMENSION + 4, .Height = 16, .Frames = 2});
    return path.string();
}
// A folder exists but is no regular file, and it gets the same error as a missing one.
std::string Folder(const fs::path& folder) { return folder.string(); }

class VideoPlayerFailureTest : public VideoPlayerTest, public ::testing::WithParamInterface<BadVideo> {};

TEST_P(VideoPlayerFailureTest, ReportsAndNeverPlays) {
    CapturingLogSink log;
    player->Url = GetParam().Make(_folder);
    player->Play();
    // Ticking on after the failed Play shows that the error is reported once and not again on each
    // tick.
    Run(0.5);
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_THAT(player->Error(), ::testing::HasSubstr(GetParam().ErrorPart));
    ASSERT_EQ(errors.size(), 1u);
    // The same message must reach the callback, Error() and a warning in the log.
    EXPECT_EQ(errors.front(), player->Error());
    EXPECT_THAT(log.Lines(LogLevel::Warning), ::testing::Contains(::testing::HasSubstr(GetParam().ErrorPart)));
    EXPECT_DOUBLE_EQ(player->Time(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(BadInput, VideoPlayerFailureTest,
                         ::testing::Values(BadVideo{"MissingFile", MissingFile, "is not a video file"},
                                           BadVideo{"RandomBytes", RandomBytes, "cannot open"},
                                           BadVideo{"OtherHost", OtherHost, "names no video"},
                                           BadVideo{"Oversized", Oversized, "outside 1..4096"},
                                           BadVideo{"Folder", Folder, "is not a video file"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VideoPlayerTest, ATruncatedFileEndsPlaybackWithoutHanging) {
    const fs::path cut = _folder / "cut.webm";
    {
        std::ifstream in(_clip, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Cutting at 60 percent keeps the start of the file, so it may still open and then run out
        // of data in the middle.
        bytes.resize(bytes.size() * 6 / 10);
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    player->Url = cut.string();
    player->Play();
    // 5 s is longer than the whole clip, so a player stuck waiting for the lost part would still
    // be playing at the check.
    Run(5.0, 0.1);
    EXPECT_FALSE(player->IsPlaying());
    // Either it played what was there to its end, or it reported the damage.
    EXPECT_EQ(finished + static_cast<int>(errors.size()), 1);
}

}  // namespace
}  // namespace Kelvo3D::Platform
