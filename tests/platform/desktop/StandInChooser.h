#pragma once
// A stand-in for the desktop's chooser program: a shell script written into a scratch folder
// that is put first on PATH, with KELVO_FILE_DIALOG forcing that program. What it was started
// with is written to Arguments() (one argument a line) and its process id to Pid(). Everything
// is put back when it goes.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/NativeFileDialog.h"
#include "platform/io/OwnedTemporaryFolder.h"

namespace Kelvo3D::Tests {

class StandInChooser {
public:
    StandInChooser() : _folder("kelvo-chooser-test") {
        std::filesystem::create_directories(Bin());
        // PATH holds the stand-ins and the one tool they use, never the machine's own folders,
        // whose real zenity or kdialog would otherwise be found.
        const std::filesystem::path tools = _folder.Path() / "tools";
        std::filesystem::create_directories(tools);
        for (const char* sleep : {"/bin/sleep", "/usr/bin/sleep"})
            if (std::filesystem::exists(sleep)) {
                std::filesystem::create_symlink(sleep, tools / "sleep");
                break;
            }
        if (const char* path = std::getenv("PATH")) _path = path;
        if (const char* setting = std::getenv(Platform::NativeFileDialog::SETTING)) _setting = setting;
        ::setenv("PATH", (Bin().string() + ":" + tools.string()).c_str(), 1);
    }
    ~StandInChooser() {
        if (_path) ::setenv("PATH", _path->c_str(), 1);
        else ::unsetenv("PATH");
        if (_setting) ::setenv(Platform::NativeFileDialog::SETTING, _setting->c_str(), 1);
        else ::unsetenv(Platform::NativeFileDialog::SETTING);
    }
    StandInChooser(const StandInChooser&) = delete;
    StandInChooser& operator=(const StandInChooser&) = delete;

    std::filesystem::path Folder() const { return _folder.Path(); }
    std::filesystem::path Bin() const { return _folder.Path() / "bin"; }
    std::filesystem::path ArgumentsFile() const { return _folder.Path() / "arguments"; }
    std::filesystem::path PidFile() const { return _folder.Path() / "pid"; }

    // `program` ("zenity", "kdialog") runs `body` after noting its arguments and process id.
    void Install(const std::string& program, const std::string& body) {
        const std::filesystem::path file = Bin() / program;
        std::ofstream(file) << "#!/bin/sh\n"
                            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << ArgumentsFile().string() << "'\n"
                            << "echo $$ > '" << PidFile().string() << "'\n"
                            << body << "\n";
        ::chmod(file.c_str(), 0755);
    }
    static void Force(const std::string& setting) { ::setenv(Platform::NativeFileDialog::SETTING, setting.c_str(), 1); }

    std::vector<std::string> Arguments() const {
        std::vector<std::string> lines;
        std::ifstream in(ArgumentsFile());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    int Pid() const {
        int pid = 0;
        std::ifstream(PidFile()) >> pid;
        return pid;
    }

private:
    Platform::OwnedTemporaryFolder _folder;
    std::optional<std::string> _path;
    std::optional<std::string> _setting;
};

}  // namespace Kelvo3D::Tests
