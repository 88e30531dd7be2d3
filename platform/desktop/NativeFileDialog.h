#pragma once
// The desktop's own "open a file" dialog, run as the desktop's chooser program (`zenity` on
// GNOME and most others, `kdialog` on KDE), so the app gets the dialog the user knows without
// linking a toolkit. The program is started with an argument vector (no shell ever sees the
// title, folder or patterns), its standard output is read without blocking the frame loop, and
// it is killed when the host goes (the window closed with the dialog still up).
//
// Which program: the setting KELVO_FILE_DIALOG (environment, then the settings file) forces one
// — "none" for no native dialog, "zenity" or "kdialog" for that program found on PATH even
// without a display (tests put a stand-in first on PATH) — and "auto" or no setting finds one
// on PATH when a display is present (DISPLAY or WAYLAND_DISPLAY), kdialog first on a KDE desktop.
// A host can turn the automatic choice off (headless runs have no window for a dialog to sit
// over); a forced setting still applies there.
//
// Outcomes: a path on the first line of its output with exit status 0 is chosen; exit status 1,
// or status 0 with nothing written, is the user's cancel; any other status or a signal, or
// status 1 with the toolkit saying it could not open the display, means the program itself
// failed, so a caller can offer its own list.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tasks/Task.h"

namespace Kelvo3D::Platform {

enum class FileDialogProgram { None, Zenity, KDialog };

struct FileDialogRequest {
    std::string Title;
    std::filesystem::path StartFolder;  // made absolute; left out when empty or not a folder
    std::string FilterName;             // e.g. "Pictures"
    std::vector<std::string> Patterns;  // e.g. "*.png"; none: every file
};

enum class FileDialogOutcome {
    Chosen,       // Path holds the file
    Cancelled,    // the user closed it choosing nothing
    Unavailable,  // no chooser program, or it could not be started
    Failed,       // it started and ended in error
    Busy,         // another dialog of this host is still open; this one was not opened
};

struct FileDialogResult {
    FileDialogOutcome Outcome = FileDialogOutcome::Unavailable;
    std::filesystem::path Path;
    std::string Detail;  // for the log: the program, its exit status
};

class NativeFileDialog {
public:
    static constexpr const char* SETTING = "KELVO_FILE_DIALOG";
    // More output than this is not a path; the rest is dropped.
    static constexpr std::size_t MAX_OUTPUT = 64 * 1024;

    // The program a dialog would use now; None when there is none.
    static FileDialogProgram Program();
    static const char* ProgramName(FileDialogProgram program);
    // The program's file: the first executable `name` in $PATH's folders; empty when none.
    static std::filesystem::path FindOnPath(const std::string& name);
    // The argument vector (without the program itself) that asks `program` for one file.
    static std::vector<std::string> Arguments(FileDialogProgram program, const FileDialogRequest& request);

    // Opens the dialog and completes, on the frame thread, when it is closed. Must be awaited
    // from the frame thread; frames go on while it is open.
    static Task<FileDialogResult> Open(FileDialogRequest request);
    static bool IsOpen();
    // Kills the open dialog, if any; its Open completes as Cancelled.
    static void CloseOpen();

    // False: no automatic choice for this host (a forced setting still applies).
    static void SetAutomaticAllowed(bool allowed);
};

}  // namespace Kelvo3D::Platform
