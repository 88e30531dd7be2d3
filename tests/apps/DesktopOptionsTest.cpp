/*
 * Feeds command lines word by word to ConsumeDesktopFlag and checks what ends up in the options.
 * Parse plays the part of the program's own argument loop and sorts the outcome three ways: a
 * value set, an error text, or a word left for another mode. The tests cover a full command line,
 * the defaults and refused values.
 */
#include "apps/designer/DesktopOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvo3D::Desktop {
namespace {

// An empty Error means that every word was either taken or left in Unknown.
struct Parsed {
    DesktopOptions Options;
    std::string Error;
    std::vector<std::string> Unknown;
};

// Taken by value because the flag reader needs writable char pointers, which point into these
// strings while the loop runs.
Parsed Parse(std::vector<std::string> words) {
    std::vector<char*> args{const_cast<char*>("kelvo3d")};
    for (auto& word : words) args.push_back(word.data());
    Parsed parsed;
    // Starts after the program's name and stops at the first error. The reader moves `i` on to a
    // flag's value, so after "--size 960x540" the loop continues with the word behind the size.
    for (int i = 1; i < static_cast<int>(args.size()) && parsed.Error.empty(); ++i)
        if (!ConsumeDesktopFlag(args, i, parsed.Options, parsed.Error)) parsed.Unknown.push_back(args[i]);
    return parsed;
}

TEST(DesktopOptionsTest, TakesEveryFlagWithItsValue) {
    const Parsed parsed = Parse({"--window", "--new-scene", "--onboarding", "--viewer", "--size", "960x540", "--environment", "desk",
                                 "--screenshot-folder", "/tmp/shots", "--quit-after", "2.5", "--screenshot-on-quit",
                                 "/tmp/last.png", "--place", "Torus", "--script", "x.k3d"});
    ASSERT_EQ(parsed.Error, "");
    const DesktopOptions& o = parsed.Options;
    EXPECT_TRUE(o.ForceWindow);
    EXPECT_TRUE(o.NewScene);
    EXPECT_TRUE(o.Onboarding);
    EXPECT_TRUE(o.Viewer);
    EXPECT_EQ(o.Width, 960);
    EXPECT_EQ(o.Height, 540);
    EXPECT_EQ(o.Environment, "desk");
    EXPECT_EQ(o.ScreenshotFolder, "/tmp/shots");
    // 2.5 has an exact binary form, so plain equality holds.
    EXPECT_EQ(o.QuitAfterSeconds, 2.5);
    EXPECT_EQ(o.ScreenshotOnQuit, std::filesystem::path("/tmp/last.png"));
    EXPECT_EQ(o.Place, "Torus");
    // Flags of other modes are left to their owners, values included.
    EXPECT_EQ(parsed.Unknown, (std::vector<std::string>{"--script", "x.k3d"}));
}

TEST(DesktopOptionsTest, DefaultsAreAPortraitWindowInTheRoom) {
    const Parsed parsed = Parse({});
    EXPECT_EQ(parsed.Options.Width, 540);
    EXPECT_EQ(parsed.Options.Height, 960);
    EXPECT_EQ(parsed.Options.Environment, "room");
    EXPECT_FALSE(parsed.Options.NewScene);
    EXPECT_FALSE(parsed.Options.Viewer);
    EXPECT_FALSE(parsed.Options.QuitAfterSeconds);
}

TEST(DesktopOptionsTest, RejectsBadOrMissingValues) {
    // Some values are well formed but out of bounds, such as "10x10" and "0"; others only begin
    // like a number, such as "3s", or name something that is not on offer.
    const std::vector<std::vector<std::string>> cases = {
        {"--size"},
        {"--size", "big"},
        {"--size", "10x10"},
        {"--environment", "../../etc/passwd"},
        {"--environment", ""},
        {"--quit-after", "0"},
        {"--quit-after", "-1"},
        {"--quit-after", "nan"},
        {"--quit-after", "3s"},
        {"--screenshot-on-quit", ""},
        {"--place", "pyramid"},
        {"--place"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words.front() + (words.size() > 1 ? " '" + words[1] + "'" : std::string(" (no value)")));
        const Parsed parsed = Parse(words);
        EXPECT_NE(parsed.Error, "");
        // A known flag with a bad value still counts as taken, so it shows up as an error and not
        // as an unknown word.
        EXPECT_TRUE(parsed.Unknown.empty());
    }
}

}  // namespace
}  // namespace Kelvo3D::Desktop
