// kelvo3d --data-dir keeps a run's data apart: what one scripted run stored there (an account in
// the embedded cloud and a scene saved to it), the next run with the same folder finds; a run
// without it starts from nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/io/OwnedTemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// Single quotes keep spaces and shell signs in a path literal. A path that itself held a single
// quote would end the quoting early.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct ProgramRun {
    // Stays -1 for a program that ended without an exit code, for example by a signal, so it
    // cannot be taken for one of the codes the tests expect.
    int ExitCode = -1;
    std::string Output;
};

// Runs the real program through the shell and reads back what it printed. The name keeps the
// script, text and output folder of each run apart, so several runs can share one folder.
ProgramRun RunScript(const fs::path& folder, const std::string& name, const std::string& text, const std::string& extra) {
    const fs::path script = folder / (name + ".kelvo");
    // The unnamed stream closes at the end of this statement, so the whole script is on disk
    // before the program starts.
    std::ofstream(script) << text;
    const fs::path output = folder / (name + ".txt");
    // KELVO_DATA_DIR points at the source tree's data and is set for every run; the folder under
    // test comes only through `extra`. The error stream is redirected after the output, so both
    // land in the same file.
    const std::string command = "env KELVO_DATA_DIR=" + Quoted(fs::path(KELVO_SOURCE_DIR) / "data") + " " +
                                Quoted(KELVO3D_BINARY) + " --headless --script " + Quoted(script) + " --out " +
                                Quoted(folder / (name + "-out")) + " " + extra + " > " + Quoted(output) + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream file(output);
    ProgramRun run;
    run.Output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// FIND signs in with the address and password this script signs up with, so the two must change
// together.
constexpr const char* SAVE = R"(new-scene
wait 2
sign-up kept@example.org secret-kept-1
add-primitive cube 0.5 0.55
frames 5
save-to-cloud Kept
cloud-scenes 1
)";

constexpr const char* FIND = R"(new-scene
wait 2
sign-in kept@example.org secret-kept-1
cloud-scenes 1
)";

TEST(DataDirTest, ARunFindsWhatTheLastRunWithTheSameFolderStored) {
    Kelvo3D::Platform::OwnedTemporaryFolder folder("kelvo-data-dir-test");
    // Neither "data" nor the folder below it exists yet, so the first run has to make both levels.
    const fs::path data = folder.Path() / "data" / "made-when-missing";

    const ProgramRun save = RunScript(folder.Path(), "save", SAVE, "--data-dir " + Quoted(data));
    // Stops here on failure, as the second run can find nothing if the first stored nothing.
    ASSERT_EQ(save.ExitCode, 0) << save.Output;
    EXPECT_TRUE(fs::exists(data / "preferences.json")) << save.Output;

    const ProgramRun find = RunScript(folder.Path(), "find", FIND, "--data-dir " + Quoted(data));
    EXPECT_EQ(find.ExitCode, 0) << find.Output;

    // The control run: the same script without the folder must fail to sign in, which shows that
    // the account came from the folder.
    const ProgramRun elsewhere = RunScript(folder.Path(), "elsewhere", FIND, "");
    EXPECT_EQ(elsewhere.ExitCode, 1) << elsewhere.Output;
    EXPECT_NE(elsewhere.Output.find("The email or password is incorrect."), std::string::npos)
        << "a run with a folder of its own has no such account: " << elsewhere.Output;
}

TEST(DataDirTest, AFolderThatCannotBeMadeIsRefusedBeforeAnythingRuns) {
    Kelvo3D::Platform::OwnedTemporaryFolder folder("kelvo-data-dir-test");
    // A plain file takes the place of a parent folder, so "file/below" cannot be created whatever
    // the user's rights are.
    std::ofstream(folder.Path() / "file") << "not a folder";
    const ProgramRun run = RunScript(folder.Path(), "refused", FIND, "--data-dir " + Quoted(folder.Path() / "file" / "below"));
    // Code 2 tells a refused command line from the 1 that a failing script gives in the test
    // above.
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_NE(run.Output.find("--data-dir"), std::string::npos) << run.Output;
}

}  // namespace
