// Opens the real window on a virtual X display and looks at what it drew. Skipped where there
// is no xvfb-run.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "appservices/PrefStorage.h"
#include "figures/FigureColors.h"
#include "platform/host/Preferences.h"
#include "platform/render/RgbaImage.h"

namespace Kelvo3D::Desktop {
namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = 360;
constexpr int HEIGHT = 640;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        _folder = fs::temp_directory_path() /
                  ("kelvo-window-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        // A returning user: a first run would open with the tutorial prompt over the scene.
        Platform::Preferences preferences(_folder / "preferences.json");
        preferences.SetInt(AppServices::PrefStorage::TUTORIAL_OPENED_KEY, 1);
        preferences.SetInt(AppServices::PrefStorage::SHOW_DEFAULT_TUTORIAL_KEY, 0);
        preferences.Save();
    }
    void TearDown() override {
        if (!_folder.empty()) fs::remove_all(_folder);
    }

    // The exit status of a window run of a few seconds that saves its last frame to `shot`.
    int RunWindow(const fs::path& shot, const std::string& extra, int width = WIDTH, int height = HEIGHT) {
        const char* binary = std::getenv("KELVO3D_BINARY");  // to check another build
        const std::string command = "KELVO_DATA_HOME=" + Quoted(_folder) + " KELVO_DATA_DIR=" +
                                    Quoted(fs::path(KELVO_SOURCE_DIR) / "data") +
                                    " xvfb-run -a -s '-screen 0 1280x1024x24' " +
                                    Quoted(binary && *binary ? binary : KELVO3D_BINARY) + " --window --new-scene --size " +
                                    std::to_string(width) + "x" + std::to_string(height) +
                                    " --quit-after 3 --screenshot-on-quit " + Quoted(shot) + " " + extra + " > " +
                                    Quoted(_folder / "output.txt") + " 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream output(_folder / "output.txt");
        _output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static Platform::RgbaImage Load(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::string error;
        auto image = Platform::DecodePng(bytes, &error);
        EXPECT_TRUE(image) << path << ": " << error;
        return image ? *image : Platform::RgbaImage{};
    }

    // Pixels within a few steps of the local player's selection colour: the outline.
    static int OutlinePixels(const Platform::RgbaImage& image) {
        const Platform::Vector4 colour = Figures::FigureColors::DEFAULT_SELECTION_COLOR * 255.0f;
        int count = 0;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const std::uint8_t* p = image.Pixel(x, y);
                // Outlines are drawn in exactly this colour; a surface tinted by the plane highlight is not.
                if (std::abs(p[0] - colour.x) < 8 && std::abs(p[1] - colour.y) < 8 && std::abs(p[2] - colour.z) < 8)
                    ++count;
            }
        return count;
    }

    fs::path _folder;
    std::string _output;
};

TEST_F(DesktopWindowTest, ShowsTheRoomAndAPlacedFigureWithItsOutline) {
    const fs::path empty = _folder / "empty.png";
    ASSERT_EQ(RunWindow(empty, ""), 0) << _output;
    const Platform::RgbaImage room = Load(empty);
    ASSERT_EQ(room.Width, WIDTH);
    ASSERT_EQ(room.Height, HEIGHT);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < room.Height; y += 4)
        for (int x = 0; x < room.Width; x += 4) {
            const std::uint8_t* p = room.Pixel(x, y);
            colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 100u) << "the room is textured and lit, not one colour";
    EXPECT_LT(OutlinePixels(room), 20) << "nothing is selected in an empty scene";

    const fs::path placed = _folder / "placed.png";
    ASSERT_EQ(RunWindow(placed, "--place cube"), 0) << _output;
    EXPECT_NE(_output.find("placed a cube"), std::string::npos) << _output;
    EXPECT_GT(OutlinePixels(Load(placed)), 200) << "the new cube is selected and outlined";
}

// The main scene's start-up holds portrait and turns the window; the Designer allows any shape
// and gives the window back the one asked for.
TEST_F(DesktopWindowTest, TheDesignerOpensInTheAskedLandscapeSize) {
    const fs::path shot = _folder / "landscape.png";
    ASSERT_EQ(RunWindow(shot, "", HEIGHT, WIDTH), 0) << _output;
    const Platform::RgbaImage image = Load(shot);
    EXPECT_EQ(image.Width, HEIGHT);
    EXPECT_EQ(image.Height, WIDTH);
}

TEST_F(DesktopWindowTest, AnEnvironmentThatCannotBeReadFailsTheRun) {
    EXPECT_EQ(RunWindow(_folder / "none.png", "--environment no-such-room"), 1);
    EXPECT_NE(_output.find("cannot read the environment"), std::string::npos) << _output;
    EXPECT_FALSE(fs::exists(_folder / "none.png"));
}

TEST_F(DesktopWindowTest, TheViewerOpensOnItsMenuWithoutTheDesigner) {
    ASSERT_EQ(RunWindow(_folder / "viewer.png", "--viewer"), 0) << _output;
    EXPECT_NE(_output.find("viewer menu open"), std::string::npos) << _output;
    EXPECT_EQ(_output.find("Designer open"), std::string::npos) << _output;
    EXPECT_TRUE(fs::exists(_folder / "viewer.png"));
}

// Without a window there is nothing to watch with, but the menu's scene still loads on its own.
TEST(DesktopWindowWithoutDisplayTest, TheViewerReportsItsMenu) {
    const fs::path output = fs::temp_directory_path() / ("kelvo-viewer-" + std::to_string(::getpid()) + ".txt");
    const fs::path home = fs::temp_directory_path() / ("kelvo-viewer-home-" + std::to_string(::getpid()));
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER KELVO_DATA_HOME=" + Quoted(home) +
                                " KELVO_DATA_DIR=" + Quoted(fs::path(KELVO_SOURCE_DIR) / "data") + " " +
                                Quoted(KELVO3D_BINARY) + " --viewer > " + Quoted(output) + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream file(output);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    fs::remove(output);
    fs::remove_all(home);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("viewer menu scene '1_viewer_menu' loaded, Team name field and button shown"), std::string::npos)
        << text;
    // The main scene's start-up is not part of the viewer.
    EXPECT_EQ(text.find("start-up: complete"), std::string::npos) << text;
}

// Without a display SDL would quietly open a window nobody sees and the run would report the
// Designer open.
TEST(DesktopWindowWithoutDisplayTest, SaysSoAndFails) {
    const fs::path output = fs::temp_directory_path() / ("kelvo-nodisplay-" + std::to_string(::getpid()) + ".txt");
    const fs::path home = fs::temp_directory_path() / ("kelvo-nodisplay-home-" + std::to_string(::getpid()));
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER KELVO_DATA_HOME=" + Quoted(home) +
                                " KELVO_DATA_DIR=" +
                                Quoted(fs::path(KELVO_SOURCE_DIR) / "data") + " " + Quoted(KELVO3D_BINARY) +
                                " --window --new-scene --quit-after 2 > " + Quoted(output) + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream file(output);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    fs::remove(output);
    fs::remove_all(home);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("--window needs a display"), std::string::npos) << text;
    EXPECT_EQ(text.find("Designer open"), std::string::npos) << text;
}

}  // namespace
}  // namespace Kelvo3D::Desktop
