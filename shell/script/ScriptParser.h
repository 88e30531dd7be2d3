#pragma once
// The text of a headless run script turned into commands: one command a line, '#' starts a
// comment (outside quotes), arguments separated by blanks, "double quotes" around an argument
// that holds blanks (\", \\ and \n for a line break inside them). Every command's arguments are checked here — their
// number, that numbers are numbers, screen positions fractions in [0, 1], counts whole — so a
// run never starts on a script that would fail halfway for a typo. Which commands there are and
// the shape of their arguments is a ScriptCommandTable's; the product's by default. Running is
// ScriptRunner's.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Shell {

// A fault of one script line; the message starts with "script line N: ".
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& what);
    // 0 when the fault is not tied to a line (the script file itself).
    int Line() const { return _line; }

private:
    int _line;
};

struct ScriptArg {
    std::string Text;    // as written, quotes removed
    double Number = 0.0; // the value, for arguments that are numbers
};

struct ScriptCommand {
    int Line = 0;
    std::string Name;
    std::vector<ScriptArg> Args;

    double Num(std::size_t index) const { return Args.at(index).Number; }
    const std::string& Text(std::size_t index) const { return Args.at(index).Text; }
    int Int(std::size_t index) const { return static_cast<int>(Args.at(index).Number); }
};

class ScriptCommandTable;

class ScriptParser {
public:
    // Throws ScriptError for the first bad line.
    static std::vector<ScriptCommand> Parse(std::string_view text);
    static std::vector<ScriptCommand> Parse(std::string_view text, const ScriptCommandTable& commands);
    // Throws ScriptError (line 0) when the file cannot be read.
    static std::vector<ScriptCommand> ParseFile(const std::filesystem::path& path);
    static std::vector<ScriptCommand> ParseFile(const std::filesystem::path& path,
                                                const ScriptCommandTable& commands);
    // One line per command: its arguments and what it does.
    static std::string Help();
    static std::string Help(const ScriptCommandTable& commands);
};

}  // namespace Kelvo3D::Shell
