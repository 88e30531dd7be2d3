/*
 * Checks the native file dialog by letting it start real processes: shell scripts that take the
 * place of zenity or kdialog and answer as each test dictates. The fixture clears the display
 * variables, puts the scripts on PATH and owns the host, whose ticks move a dialog's task forward
 * while the script runs at its own pace. A test installs a script, forces or selects the program,
 * opens the dialog, then ticks until the task ends or a deadline passes.
 */
#include "platform/desktop/NativeFileDialog.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "tests/platform/desktop/StandInChooser.h"

namespace Kelvo3D::Platform {
namespace {

using Tests::StandInChooser;

// Signal 0 delivers nothing and only asks whether the process exists. A killed child that has not
// been waited for still counts as existing, so true means reaped as well as dead. The pid > 0
// guard matters because kill treats 0 as the caller's whole process group.
bool ProcessGone(int pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

class NativeFileDialogTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the host already exists when the variables are
    // cleared.
    NativeFileDialogTest() {
        Log::SetConsoleEnabled(false);
        for (const char* name : DISPLAY_VARIABLES) {
            // Only variables that were set are saved; one that was absent has no entry and stays
            // unset afterwards.
            if (const char* value = std::getenv(name)) _saved.emplace_back(name, value);
            ::unsetenv(name);
        }
    }
    ~NativeFileDialogTest() override {
        // Clears all of them first, so a variable that a test set but the machine lacked does not
        // survive.
        for (const char* name : DISPLAY_VARIABLES) ::unsetenv(name);
        for (const auto& [name, value] : _saved) ::setenv(name.c_str(), value.c_str(), 1);
    }

    // Frames until the dialog's task ends, bounded in wall time (the program runs on its own).
    FileDialogResult Finish(Task<FileDialogResult>& task) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
            host->Tick(1.0 / 60.0);
            // Gives the separate process real time to run; without the pause the loop would spin
            // through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(task.IsDone()) << "the dialog never ended";
        // EXPECT_TRUE does not stop the test, so a task that timed out must not be asked for its
        // result.
        return task.IsDone() ? task.Result() : FileDialogResult{};
    }
    FileDialogResult Run(FileDialogRequest request = {}) {
        auto task = NativeFileDialog::Open(std::move(request));
        return Finish(task);
    }
    // Frames until the stand-in has noted its process id.
    int WaitForPid() {
        // Pid() reads 0 while the file is missing or still empty. Nothing deletes that file
        // between dialogs, so within one test this waits only for the first; later it would return
        // the old id at once. On timeout it returns 0, which callers must check.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (chooser.Pid() == 0 && std::chrono::steady_clock::now() < deadline) {
            host->Tick(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return chooser.Pid();
    }

    // A dialog the user leaves up: `program` waits until it is killed; frames until it runs.
    Task<FileDialogResult> OpenAndLeaveOpen(const char* program) {
        // exec turns the shell into sleep under the same process id, so the id noted is the one
        // that gets killed. Without it, sleep would be a child that outlives the shell. The 30
        // seconds outlast the 10-second wait.
        chooser.Install(program, "exec sleep 30");
        StandInChooser::Force(program);
        auto open = NativeFileDialog::Open({});
        WaitForPid();
        return open;
    }

    static constexpr const char* DISPLAY_VARIABLES[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"};
    std::vector<std::pair<std::string, std::string>> _saved;
    // Declared before the host so that it is destroyed after it: a dialog still open is killed
    // before PATH and the setting are put back.
    StandInChooser chooser;
    // Optional so that a test can destroy the host early. Finish, Run and WaitForPid tick it, so
    // they must not be used after that.
    std::optional<Host> host{std::in_place};
};

// Exit status 1 alone does not decide the outcome: with "cannot open display" on the error stream
// it is a failure, while other warnings there leave it a cancel.
TEST_F(NativeFileDialogTest, WhatTheProgramAnswersIsAChoiceACancelOrAFailure) {
    struct Case {
        const char* What;
        const char* Program;
        const char* Body;
        FileDialogOutcome Outcome;
        // Empty for every outcome except Chosen.
        const char* Path;
    } cases[] = {
        {"a path and status 0", "zenity", "echo /home/ada/Pictures/face.png", FileDialogOutcome::Chosen, "/home/ada/Pictures/face.png"},
        {"kdialog's answer too", "kdialog", "printf '/tmp/a b.jpg\\n'", FileDialogOutcome::Chosen, "/tmp/a b.jpg"},
        {"only the first line counts", "zenity", "printf '/tmp/one.png\\n/tmp/two.png\\n'", FileDialogOutcome::Chosen, "/tmp/one.png"},
        {"status 1 is the cancel button", "zenity", "exit 1", FileDialogOutcome::Cancelled, ""},
        {"status 1 with text is still a cancel", "kdialog", "echo /tmp/x.png; exit 1", FileDialogOutcome::Cancelled, ""},
        {"status 0 and nothing written", "zenity", "exit 0", FileDialogOutcome::Cancelled, ""},
        {"an error status", "zenity", "echo 'it broke' >&2; exit 255", FileDialogOutcome::Failed, ""},
        {"status 1 with no display to open", "zenity",
         "echo '(zenity:1): Gtk-WARNING **: 02:37:32.358: cannot open display: :55' >&2; exit 1", FileDialogOutcome::Failed, ""},
        {"a cancel with the toolkit's chatter", "zenity", "echo 'dconf-WARNING **: failed to commit changes' >&2; exit 1",
         FileDialogOutcome::Cancelled, ""},
        {"a relative answer is not taken", "zenity", "echo face.png", FileDialogOutcome::Failed, ""},
        {"killed by a signal", "kdialog", "kill -9 $$", FileDialogOutcome::Failed, ""},
    };
    for (const Case& c : cases) {
        chooser.Install(c.Program, c.Body);
        StandInChooser::Force(c.Program);
        const FileDialogResult result = Run();
        EXPECT_EQ(result.Outcome, c.Outcome) << c.What << ": " << result.Detail;
        EXPECT_EQ(result.Path, std::filesystem::path(c.Path)) << c.What;
        // Needed for the next row too, since a dialog still open would make its Run come back
        // Busy.
        EXPECT_FALSE(NativeFileDialog::IsOpen()) << c.What;
    }
}

TEST_F(NativeFileDialogTest, TheFolderTitleAndFilterReachTheProgramAsArgumentsNeverThroughAShell) {
    // A folder whose name a shell would act on.
    const std::filesystem::path folder = chooser.Folder() / "my pics $(touch pwned) `touch pwned`; *";
    // The folder must exist, because a missing one is dropped from the arguments, as the last part
    // of this test shows.
    std::filesystem::create_directories(folder);
    const FileDialogRequest request{"Select a PNG image", folder, "Pictures", {"*.png", "*.jpg"}};

    // A cancel is enough here: the script notes its arguments before it runs its body.
    chooser.Install("zenity", "exit 1");
    StandInChooser::Force("zenity");
    Run(request);
    // The trailing slash is added for zenity only. Arguments are read back one per line, so none
    // of them may contain a newline.
    EXPECT_EQ(chooser.Arguments(), (std::vector<std::string>{"--file-selection", "--title=Select a PNG image",
                                                              "--filename=" + folder.string() + "/",
                                                              "--file-filter=Pictures | *.png *.jpg"}));

    chooser.Install("kdialog", "exit 1");
    StandInChooser::Force("kdialog");
    Run(request);
    // kdialog takes the title and folder as separate arguments, and its filter has the patterns
    // before the name, the reverse of zenity's.
    EXPECT_EQ(chooser.Arguments(), (std::vector<std::string>{"--title", "Select a PNG image", "--getopenfilename",
                                                              folder.string(), "*.png *.jpg|Pictures"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(chooser.Folder() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    // A start folder that is not there is left out rather than passed on.
    chooser.Install("zenity", "exit 1");
    StandInChooser::Force("zenity");
    // The empty filter adds no --file-filter, just as the missing folder adds no --filename.
    Run({"Title", chooser.Folder() / "missing", "", {}});
    EXPECT_EQ(chooser.Arguments(), (std::vector<std::string>{"--file-selection", "--title=Title"}));
}

TEST_F(NativeFileDialogTest, TheSettingForcesAProgramOrNoneAndOtherwiseADisplayIsNeeded) {
    using P = FileDialogProgram;
    // Both programs are installed, so the setting and environment alone decide the choice, not
    // what PATH offers.
    chooser.Install("zenity", "exit 1");
    chooser.Install("kdialog", "exit 1");

    struct Case {
        const char* What;
        const char* Setting;  // null: unset
        const char* Display;  // null: no display
        const char* Desktop;
        P Program;
    } cases[] = {
        {"no setting and no display", nullptr, nullptr, nullptr, P::None},
        {"no setting with a display: zenity first", nullptr, ":99", nullptr, P::Zenity},
        {"a KDE desktop: kdialog first", "auto", ":99", "KDE", P::KDialog},
        {"none, even with a display", "none", ":99", nullptr, P::None},
        {"forced without a display", "kdialog", nullptr, nullptr, P::KDialog},
        {"forced, any case", " Zenity ", nullptr, nullptr, P::Zenity},
        {"an unknown value is the automatic choice", "gtk", ":99", nullptr, P::Zenity},
    };
    for (const Case& c : cases) {
        // Each row sets or unsets all three variables, so nothing carries over from the row
        // before.
        if (c.Setting) StandInChooser::Force(c.Setting);
        else ::unsetenv(NativeFileDialog::SETTING);
        if (c.Display) ::setenv("WAYLAND_DISPLAY", c.Display, 1);
        else ::unsetenv("WAYLAND_DISPLAY");
        if (c.Desktop) ::setenv("XDG_CURRENT_DESKTOP", c.Desktop, 1);
        else ::unsetenv("XDG_CURRENT_DESKTOP");
        EXPECT_EQ(NativeFileDialog::Program(), c.Program) << c.What;
    }

    // A headless host makes no automatic choice; a forced one still holds.
    ::setenv("DISPLAY", ":99", 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv(NativeFileDialog::SETTING);
    // WAYLAND_DISPLAY is still set from the last row, so None here comes from this switch and not
    // from a missing display.
    NativeFileDialog::SetAutomaticAllowed(false);
    EXPECT_EQ(NativeFileDialog::Program(), P::None);
    StandInChooser::Force("zenity");
    EXPECT_EQ(NativeFileDialog::Program(), P::Zenity);
}

TEST_F(NativeFileDialogTest, NoProgramOnThePathOrOneThatCannotStartIsUnavailable) {
    StandInChooser::Force("zenity");
    // Forcing a program does not skip the PATH lookup, and nothing has been installed yet.
    EXPECT_EQ(NativeFileDialog::Program(), FileDialogProgram::None);
    EXPECT_EQ(Run().Outcome, FileDialogOutcome::Unavailable);

    // Found and executable, but nothing the system can run.
    chooser.Install("zenity", "");
    // Rewriting the file keeps the executable mode that Install gave it, so the lookup succeeds
    // and the failure comes only when the system looks for the interpreter.
    std::ofstream(chooser.Bin() / "zenity", std::ios::trunc) << "#!/nowhere/no-such-shell\n";
    const FileDialogResult result = Run();
    EXPECT_EQ(result.Outcome, FileDialogOutcome::Unavailable) << result.Detail;

    // Not executable: not a program to run.
    chooser.Install("kdialog", "echo /tmp/a.png");
    ::chmod((chooser.Bin() / "kdialog").c_str(), 0644);
    StandInChooser::Force("kdialog");
    EXPECT_EQ(Run().Outcome, FileDialogOutcome::Unavailable);
}

TEST_F(NativeFileDialogTest, FramesGoOnWhileItIsOpenASecondOpenIsRefusedAndClosingKillsIt) {
    auto first = OpenAndLeaveOpen("zenity");
    const int pid = chooser.Pid();
    ASSERT_GT(pid, 0);
    const std::uint64_t frames = host->FrameCount();
    for (int i = 0; i < 30; ++i) host->Tick(1.0 / 60.0);
    // Each tick counts exactly one frame, so an open dialog neither blocks nor skips any.
    EXPECT_EQ(host->FrameCount(), frames + 30);
    EXPECT_FALSE(first.IsDone());
    EXPECT_TRUE(NativeFileDialog::IsOpen());

    auto second = NativeFileDialog::Open({});
    // No tick has run since the second Open, so the refusal cannot depend on the frame loop.
    ASSERT_TRUE(second.IsDone()) << "refused at once";
    EXPECT_EQ(second.Result().Outcome, FileDialogOutcome::Busy);

    NativeFileDialog::CloseOpen();
    // Checked before any further tick: CloseOpen itself must kill and reap the process.
    EXPECT_TRUE(ProcessGone(pid));
    // The task still needs ticks to end. It reports Cancelled, whereas a program killed from
    // outside, as in the outcome table, reports Failed.
    EXPECT_EQ(Finish(first).Outcome, FileDialogOutcome::Cancelled);
    EXPECT_FALSE(NativeFileDialog::IsOpen());
    // And the next one opens again.
    chooser.Install("zenity", "echo /tmp/next.png");
    EXPECT_EQ(Run().Path, std::filesystem::path("/tmp/next.png"));
}

TEST_F(NativeFileDialogTest, ADialogLeftOpenGoesWithTheHost) {
    auto open = OpenAndLeaveOpen("kdialog");
    const int pid = chooser.Pid();
    ASSERT_GT(pid, 0);
    // Shows the process is alive beforehand, so that its absence below is the host's doing.
    ASSERT_FALSE(ProcessGone(pid));
    host.reset();
    EXPECT_TRUE(ProcessGone(pid)) << "killed and reaped with the host";
    // The task outlives the host and ends as canceled, unlike after CloseOpen, where it finishes
    // with a result.
    EXPECT_TRUE(open.IsCanceled());
}

}  // namespace
}  // namespace Kelvo3D::Platform
