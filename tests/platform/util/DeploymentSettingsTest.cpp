/*
 * Checks how a named setting is looked up: first in the process environment, then in a text file
 * whose path comes from another environment variable, and last in a fallback. Each test writes its
 * own version of the file and reads it back through Get or GetInt.
 */
#include "platform/util/DeploymentSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Kelvo3D::Platform {
namespace {

class DeploymentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side from sharing a file.
        _file = std::filesystem::temp_directory_path() /
                ("kelvo-settings-" + std::to_string(::getpid()) + ".conf");
        ::setenv(DeploymentSettings::FILE_VARIABLE, _file.c_str(), 1);
        ::unsetenv("KELVO_TEST_NAME");
    }
    void TearDown() override {
        std::filesystem::remove(_file);
        ::unsetenv(DeploymentSettings::FILE_VARIABLE);
        ::unsetenv("KELVO_TEST_NAME");
    }
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // next Get sees just this text.
    void Write(const std::string& text) { std::ofstream(_file) << text; }

    std::filesystem::path _file;
};

TEST_F(DeploymentSettingsTest, TheEnvironmentWinsOverTheFile) {
    Write("KELVO_TEST_NAME=from-file\n");
    EXPECT_EQ(DeploymentSettings::Get("KELVO_TEST_NAME"), "from-file");
    ::setenv("KELVO_TEST_NAME", "from-env", 1);
    EXPECT_EQ(DeploymentSettings::Get("KELVO_TEST_NAME"), "from-env");
}

TEST_F(DeploymentSettingsTest, ReadsTheFileLineByLine) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // The last assignment counts, an empty one unsets the name again, and the value starts after
    // the first "=", so "a=b" stays whole.
    const Case cases[] = {
        {"# KELVO_TEST_NAME=commented\n", std::nullopt},
        {"  KELVO_TEST_NAME =  spaced value \r\n", "spaced value"},
        {"KELVO_TEST_NAME=first\nKELVO_TEST_NAME=second\n", "second"},
        {"KELVO_TEST_NAME=set\nKELVO_TEST_NAME=\n", std::nullopt},
        {"KELVO_TEST_NAME_LONGER=other\nnot a setting\n", std::nullopt},
        {"KELVO_TEST_NAME=a=b", "a=b"},
    };
    for (const auto& c : cases) {
        Write(c.text);
        EXPECT_EQ(DeploymentSettings::Get("KELVO_TEST_NAME"), c.expected) << c.text;
    }
}

TEST_F(DeploymentSettingsTest, AMissingFileLeavesTheFallback) {
    EXPECT_EQ(DeploymentSettings::Get("KELVO_TEST_NAME", "fallback"), "fallback");
}

TEST_F(DeploymentSettingsTest, NumbersOutsideTheirRangeOrMalformedAreTheFallback) {
    // With the range 1 to 65535, "0" and "70000" fall just outside or above it, and "12ab" must
    // not be read as 12.
    const std::pair<const char*, int> cases[] = {{"587", 587}, {"0", 7}, {"70000", 7}, {"12ab", 7}, {"-3", 7}, {"", 7}};
    for (const auto& [text, expected] : cases) {
        Write(std::string("KELVO_TEST_NAME=") + text + "\n");
        EXPECT_EQ(DeploymentSettings::GetInt("KELVO_TEST_NAME", 7, 1, 65535), expected) << text;
    }
}

}  // namespace
}  // namespace Kelvo3D::Platform
