/*
 * Checks which video addresses lead to a file in the data folder and which are refused, and that
 * the shipped tutorial can really be played. The table test builds a small folder tree on disk and
 * compares each resolved path with the expected file. The setting test covers the environment
 * variable that replaces the default address, and the last test sends that default through a
 * resolver into a real player. The variable is shared by the whole process, so the tests that
 * depend on it unset it first.
 */
#include "ui/video/VideoAddressResolver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/video/VideoPlayer.h"

namespace Kelvo3D::Controller {
namespace {

namespace fs = std::filesystem;

constexpr const char* TUTORIAL = "https://video.kelvo3d.example/watch?v=basic-tutorial";

// A data folder with the tutorial video and one other file, and a file beside the folder.
class VideoAddressResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the XXXXXX, so it needs the string's own writable
        // buffer; afterwards pattern holds the real path.
        std::string pattern = (fs::temp_directory_path() / "kelvo-resolver-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        data = root / "data";
        fs::create_directories(data / "Videos");
        std::ofstream(data / VideoAddressResolver::TUTORIAL_VIDEO_FILE) << "video";
        std::ofstream(data / "Videos" / "other.webm") << "video";
        std::ofstream(root / "secret.webm") << "not packaged";
        // The link's own path lies inside the data folder but its target does not, so comparing
        // path text alone would let it through.
        fs::create_symlink(root / "secret.webm", data / "Videos" / "link.webm");
    }
    // remove_all deletes a symlink itself and does not follow it, so one call on root clears the
    // whole tree.
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    fs::path data;
};

// Name appears in the failure message, since all cases share one loop.
struct ResolveCase {
    const char* Name;
    std::string Address;
    const char* Expected;  // below the data folder; null: refused
};

TEST_F(VideoAddressResolverTest, MapsTheTutorialAndPackagedFilesAndRefusesEverythingElse) {
    const std::string inside = "file://" + data.string();
    // Start times may come before or after the video's own parameter, or be appended several times
    // with a question mark, and must still lead to the tutorial. For files, ".." is accepted as
    // long as the result stays inside the data folder.
    const ResolveCase cases[] = {
        {"known address", TUTORIAL, "Videos/basic-tutorial.webm"},
        {"with ?t= appended", std::string(TUTORIAL) + "&t=42.5", "Videos/basic-tutorial.webm"},
        {"start time first", "https://video.kelvo3d.example/watch?t=7&v=basic-tutorial", "Videos/basic-tutorial.webm"},
        {"start times piled up", std::string(TUTORIAL) + "?t=1?t=2", "Videos/basic-tutorial.webm"},
        {"file inside data", inside + "/Videos/other.webm", "Videos/other.webm"},
        {"file inside data with t", inside + "/Videos/other.webm?t=3", "Videos/other.webm"},
        {"file inside after ..", inside + "/Videos/../Videos/other.webm", "Videos/other.webm"},
        {"file outside via ..", inside + "/../secret.webm", nullptr},
        {"file outside", "file://" + (root / "secret.webm").string(), nullptr},
        {"symlink leaving data", inside + "/Videos/link.webm", nullptr},
        {"missing file inside", inside + "/Videos/none.webm", nullptr},
        {"the data folder itself", inside, nullptr},
        {"relative file", "file://Videos/other.webm", nullptr},
        {"other video", "https://video.kelvo3d.example/watch?v=other", nullptr},
        {"other host", "https://elsewhere.example/watch?v=basic-tutorial", nullptr},
        {"bare path", (data / "Videos" / "other.webm").string(), nullptr},
        {"control character", std::string(TUTORIAL) + "\n", nullptr},
        {"empty", "", nullptr},
    };
    for (const ResolveCase& c : cases) {
        // Passes the known address and the data folder explicitly, unlike the one-argument form
        // that the player test uses.
        const std::optional<fs::path> resolved = VideoAddressResolver::Resolve(c.Address, TUTORIAL, data);
        if (!c.Expected) {
            EXPECT_EQ(resolved, std::nullopt) << c.Name;
        } else {
            ASSERT_TRUE(resolved) << c.Name;
            // Both sides are made canonical, because the resolved path may be spelled differently,
            // for instance when the temporary folder itself is reached through a symlink.
            EXPECT_EQ(fs::weakly_canonical(*resolved), fs::weakly_canonical(data / c.Expected)) << c.Name;
        }
    }
}

TEST(VideoAddressResolverSettingTest, TheSettingReplacesTheDefault) {
    unsetenv(VideoAddressResolver::URL_SETTING);
    EXPECT_EQ(VideoAddressResolver::TutorialAddress(), VideoAddressResolver::DEFAULT_URL);
    // The last argument 1 makes setenv overwrite a value that is already there.
    setenv(VideoAddressResolver::URL_SETTING, "https://cdn.example/tutorial", 1);
    EXPECT_EQ(VideoAddressResolver::TutorialAddress(), "https://cdn.example/tutorial");
    setenv(VideoAddressResolver::URL_SETTING, "", 1);
    EXPECT_EQ(VideoAddressResolver::TutorialAddress(), VideoAddressResolver::DEFAULT_URL);
    // Leaves the variable unset, so that later tests in the same process see the default address.
    unsetenv(VideoAddressResolver::URL_SETTING);
}

// The video we ship: the tutorial address plays it as a portrait clip of 10 to 20 seconds.
TEST(ShippedTutorialVideoTest, TheTutorialAddressPlaysThePackagedVideo) {
    unsetenv(VideoAddressResolver::URL_SETTING);
    Platform::Log::SetConsoleEnabled(false);
    Platform::Host host(Platform::HostOptions{fs::path(KELVO_SOURCE_DIR) / "data", {}});
    // The resolver has to be in place before Play, as the player is given a web address and needs
    // it to find the local file.
    Platform::VideoPlayer::SetUrlResolver([](std::string_view url) { return VideoAddressResolver::Resolve(url); });
    auto& player = Platform::SceneObject::Create("Player").AddComponent<Platform::VideoPlayer>();
    // The start time is joined with "&" because the default address already carries a query.
    player.Url = VideoAddressResolver::TutorialAddress() + "&t=0";
    player.Play();
    // 30 ticks of 1/60 s make half a second, the time the player gets to prepare and deliver a
    // first frame.
    for (int i = 0; i < 30; ++i) host.Tick(1.0 / 60.0);
    ASSERT_TRUE(player.IsPrepared()) << player.Error();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_GE(player.Length(), 10.0);
    EXPECT_LE(player.Length(), 20.0);
    ASSERT_NE(player.Frame(), nullptr);
    EXPECT_GT(player.Frame()->Height(), player.Frame()->Width());
    Platform::Log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace Kelvo3D::Controller
