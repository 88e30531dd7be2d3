/*
 * Turns script text into a list of commands whose arguments are already checked and converted.
 * Parse cuts the text into lines, Tokenize cuts a line into words, and ParseLine finds the command
 * in the table and passes each argument through CheckArg. The first fault throws a ScriptError
 * with its line number, so a caller gets either the whole list or none of it. Help is built from
 * the same kind of table, and the overloads that take no table use the standard one.
 */
#include "shell/script/ScriptParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "shell/script/ScriptCommandTable.h"
#include "shell/script/StandardScriptCommands.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;

constexpr int MAX_FINGER_ID = ScriptCommandTable::MAX_FINGER_ID;
constexpr double MAX_COUNT = ScriptCommandTable::MAX_COUNT;
constexpr double MAX_SECONDS = ScriptCommandTable::MAX_SECONDS;

// Names the kinds that are not numbers, so a newly added kind counts as numeric until it is listed
// here. Only the wording of ArityMessage depends on it.
bool IsNumeric(Kind kind) { return kind != Kind::Word && kind != Kind::PrimitiveType && kind != Kind::Choice; }

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

// A stream drops trailing zeros, so the limit 3600 reads "3600" and not "3600.000000". It shows
// six significant digits, which is enough for messages; no parsed value passes through here.
std::string FormatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Splits a line into arguments; none for a blank or comment line.
std::vector<std::string> Tokenize(std::string_view line, int lineNumber) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Counting '\r' as a blank lets scripts with CRLF line ends parse like the others.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Reached only where a token would begin, so "a#b" is one word while "a #b" is the word
        // "a" and a comment.
        if (c == '#') break;
        std::string token;
        // Quotes, too, count only at the start of a token; inside a bare word they are ordinary
        // characters. A pair with nothing between them gives an empty argument, not a missing one.
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                // Takes the escaped character together with its backslash, before the test for \n
                // below. Thus two backslashes followed by n give one backslash and an n, not a
                // line break. A backslash before any other character is kept as written.
                if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    token += line[i++];
                    continue;
                }
                // Texts of the system hold line breaks ("Start\ncreating"); \n in quotes is one.
                if (q == '\\' && i < line.size() && line[i] == 'n') {
                    token += '\n';
                    ++i;
                    continue;
                }
                token += q;
            }
            if (!closed) throw ScriptError(lineNumber, "unterminated quote");
            // Without this check, "a"b in a script would silently become two arguments.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                throw ScriptError(lineNumber, "a closing quote must end its argument");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The whole text must be one finite number. from_chars takes no leading plus, so that is skipped
// first; it stops quietly at trailing characters, so "1.5x" is caught by comparing ptr with end;
// and it accepts "inf" and "nan", which isfinite turns away. Empty text gives nullopt.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string ArityMessage(const ScriptCommandEntry& entry, std::size_t got) {
    const std::size_t lo = entry.Required.size();
    const std::size_t hi = lo + entry.Optional.size();
    // all_of is true for an empty list, so a command without parameters counts as numeric as well;
    // that is why hi == 0 is tested first below.
    const bool numeric = std::all_of(entry.Required.begin(), entry.Required.end(), [](const ScriptParam& p) { return IsNumeric(p.Kind); }) &&
                         std::all_of(entry.Optional.begin(), entry.Optional.end(), [](const ScriptParam& p) { return IsNumeric(p.Kind); });
    std::string expected;
    if (hi == 0) {
        expected = "no arguments";
    } else if (numeric) {
        // Four required numbers and one optional read "4 or 5 numbers"; six required read "6
        // numbers".
        expected = std::to_string(lo) + (hi > lo ? " or " + std::to_string(hi) : "") + (hi == 1 ? " number" : " numbers");
    } else {
        std::string usage;
        for (const auto& p : entry.Required) usage += (usage.empty() ? "" : " ") + p.Name;
        for (const auto& p : entry.Optional) usage += " [" + p.Name + "]";
        expected = usage;
    }
    return Quote(entry.Name) + " takes " + expected + ", got " + std::to_string(got);
}

// Keeps the original text in every result and sets the number beside it, which stays 0 for a plain
// word. The text kinds return early; everything after them goes through ParseNumber and then the
// range of its kind.
ScriptArg CheckArg(const ScriptCommandEntry& entry, const ScriptParam& param, const std::string& text, int line) {
    ScriptArg arg{text, 0.0};
    const std::string what = Quote(entry.Name) + " " + param.Name;
    if (param.Kind == Kind::Word) return arg;
    if (param.Kind == Kind::Choice) {
        std::string words;
        for (const auto& [word, value] : param.Choices) {
            if (word == text) {
                arg.Number = value;
                return arg;
            }
            // Collects the words passed over, so the list is complete by the time the loop ends
            // without a match and the error needs it.
            words += (words.empty() ? "" : ", ") + word;
        }
        throw ScriptError(line, what + " must be one of " + words + ", got " + Quote(text));
    }
    if (param.Kind == Kind::PrimitiveType) {
        // The position in this list is the value handed on: cube gives 0, torus gives 4.
        // Reordering it changes what scripts create.
        static const std::vector<std::string> types = {"cube", "sphere", "cylinder", "cone", "torus"};
        auto found = std::find(types.begin(), types.end(), text);
        if (found == types.end())
            throw ScriptError(line, what + " must be one of cube, sphere, cylinder, cone, torus, got " + Quote(text));
        arg.Number = static_cast<double>(found - types.begin());
        return arg;
    }
    const std::optional<double> value = ParseNumber(text);
    if (!value) throw ScriptError(line, what + " is not a number: " + Quote(text));
    arg.Number = *value;
    // Judged by value and not by spelling, so "3.0" is whole and "2.5" is not.
    const bool whole = std::floor(*value) == *value;
    switch (param.Kind) {
    case Kind::Fraction:
        if (*value < 0.0 || *value > 1.0)
            throw ScriptError(line, what + " is a fraction of the screen from 0 to 1, got " + FormatNumber(*value));
        break;
    case Kind::NonNegative:
        if (*value < 0.0 || *value > MAX_SECONDS)
            throw ScriptError(line, what + " must be from 0 to " + FormatNumber(MAX_SECONDS) + ", got " + FormatNumber(*value));
        break;
    case Kind::Count:
    case Kind::PositiveCount: {
        const double lowest = param.Kind == Kind::Count ? 0.0 : 1.0;
        if (!whole || *value < lowest || *value > MAX_COUNT)
            throw ScriptError(line, what + " must be a whole number from " + FormatNumber(lowest) + " to " +
                                        FormatNumber(MAX_COUNT) + ", got " + FormatNumber(*value));
        break;
    }
    case Kind::Finger:
        if (!whole || *value < 0.0 || *value > MAX_FINGER_ID)
            throw ScriptError(line, what + " must be a finger id from 0 to " + std::to_string(MAX_FINGER_ID) + ", got " +
                                        FormatNumber(*value));
        break;
    // Leaves only Number here, for which being finite is enough.
    default:
        break;
    }
    return arg;
}

// Needs at least one token, the command's name; Parse skips the lines that have none.
ScriptCommand ParseLine(const ScriptCommandTable& commands, const std::vector<std::string>& tokens, int line) {
    const ScriptCommandEntry* entry = commands.Find(tokens.front());
    if (!entry) throw ScriptError(line, "unknown command " + Quote(tokens.front()));
    ScriptCommand command;
    command.Line = line;
    command.Name = tokens.front();
    const std::size_t got = tokens.size() - 1;

    if (entry->PointList) {
        if (got < 4 || got % 2 != 0)
            throw ScriptError(line, Quote(entry->Name) + " takes X Y pairs, at least 2 of them (4 numbers), got " +
                                        std::to_string(got));
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const bool isX = (i - 1) % 2 == 0;
            // Numbers the points for error messages: tokens 1 to 4 become X1, Y1, X2 and Y2.
            const std::string name = (isX ? "X" : "Y") + std::to_string((i - 1) / 2 + 1);
            command.Args.push_back(CheckArg(*entry, ScriptParam{name, Kind::Fraction}, tokens[i], line));
        }
        return command;
    }
    if (got < entry->Required.size() || got > entry->Required.size() + entry->Optional.size())
        throw ScriptError(line, ArityMessage(*entry, got));
    // Optional parameters are filled from the left: with four required and five given, i = 4 takes
    // Optional[0]. Those left off add nothing to Args, so its size tells a handler how many were
    // given.
    for (std::size_t i = 0; i < got; ++i) {
        const ScriptParam& param =
            i < entry->Required.size() ? entry->Required[i] : entry->Optional[i - entry->Required.size()];
        command.Args.push_back(CheckArg(*entry, param, tokens[i + 1], line));
    }
    return command;
}

}  // namespace

ScriptError::ScriptError(int line, const std::string& what)
    : std::runtime_error(line > 0 ? "script line " + std::to_string(line) + ": " + what : "script: " + what),
      _line(line) {}

std::vector<ScriptCommand> ScriptParser::Parse(std::string_view text) {
    return Parse(text, StandardScriptCommands());
}

std::vector<ScriptCommand> ScriptParser::Parse(std::string_view text, const ScriptCommandTable& commands) {
    std::vector<ScriptCommand> parsed;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++lineNumber;
        const std::vector<std::string> tokens = Tokenize(text.substr(start, end - start), lineNumber);
        if (!tokens.empty()) parsed.push_back(ParseLine(commands, tokens, lineNumber));
        if (end == text.size()) break;
        start = end + 1;
    }
    return parsed;
}

std::vector<ScriptCommand> ScriptParser::ParseFile(const std::filesystem::path& path) {
    return ParseFile(path, StandardScriptCommands());
}

std::vector<ScriptCommand> ScriptParser::ParseFile(const std::filesystem::path& path,
                                                    const ScriptCommandTable& commands) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ScriptError(0, "cannot read " + Quote(path.string()));
    std::ostringstream text;
    // An empty file puts nothing into the stream, and the empty text then parses to an empty list.
    text << file.rdbuf();
    return Parse(text.str(), commands);
}

std::string ScriptParser::Help() { return Help(StandardScriptCommands()); }

std::string ScriptParser::Help(const ScriptCommandTable& commands) {
    std::string out;
    for (const auto& entry : commands.Entries()) {
        std::string usage = entry.Usage();
        // Pads to 34 columns so that the help texts line up: "open-document FILE" has 18
        // characters and gets 16 blanks. The max keeps a longer usage whole, and its help then
        // starts further right.
        usage.resize(std::max<std::size_t>(usage.size(), 34), ' ');
        out += "  " + usage + " " + entry.Help + "\n";
    }
    return out;
}

}  // namespace Kelvo3D::Shell
