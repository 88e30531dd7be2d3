#include "shell/script/ScriptParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace Kelvo3D::Shell {
namespace {

enum class Kind {
    Word,          // any one token
    Fraction,      // a screen position: a fraction of the width or height, 0 to 1
    Number,        // any finite number
    NonNegative,   // a finite number ≥ 0
    Count,         // a whole number ≥ 0
    PositiveCount, // a whole number ≥ 1
    Finger,        // a finger id, 0 to MAX_FINGER_ID
    PrimitiveType, // cube, sphere, cylinder, cone or torus
    Choice,        // one of the parameter's words; the value is the word's number
};

constexpr int MAX_FINGER_ID = 9;
// Bounds that keep a typo from turning into a run of hours.
constexpr double MAX_COUNT = 100000.0;
constexpr double MAX_SECONDS = 3600.0;

struct Param {
    const char* Name;
    Kind Type;
    std::vector<std::pair<std::string, int>> Choices = {};
};

// The material catalogue's types by the names the palette shows.
const std::vector<std::pair<std::string, int>>& MaterialNames() {
    static const std::vector<std::pair<std::string, int>> names = {
        {"brick", 0},    {"eggshell", 1}, {"metal", 3},    {"water", 4},    {"wood", 5},     {"ceramic", 6},
        {"plastic", 7},  {"color", 100},  {"color1", 101}, {"color2", 102}, {"color3", 103}, {"color4", 104},
        {"color5", 105}, {"color6", 106}, {"color7", 107}, {"color8", 108}};
    return names;
}

struct CommandShape {
    const char* Name;
    std::vector<Param> Required;
    std::vector<Param> Optional;
    bool PointList = false;  // X Y pairs, at least two of them
    const char* Help;
};

const std::vector<CommandShape>& CommandShapes() {
    static const std::vector<CommandShape> shapes = {
        {"environment", {{"NAME", Kind::Word}}, {}, false,
         "the simulated room the next designer scene shows (data/environments/NAME.json)"},
        {"device",
         {{"PX", Kind::Number}, {"PY", Kind::Number}, {"PZ", Kind::Number}, {"LX", Kind::Number},
          {"LY", Kind::Number}, {"LZ", Kind::Number}},
         {}, false, "puts the AR camera at P looking at L (metres, world)"},
        {"frames", {{"N", Kind::Count}}, {}, false, "runs N frames of 1/60 s"},
        {"wait", {{"SECONDS", Kind::NonNegative}}, {}, false, "runs SECONDS × 60 frames"},
        {"down", {{"ID", Kind::Finger}, {"X", Kind::Fraction}, {"Y", Kind::Fraction}}, {}, false,
         "puts finger ID down (one frame)"},
        {"move", {{"ID", Kind::Finger}, {"X", Kind::Fraction}, {"Y", Kind::Fraction}}, {{"FRAMES", Kind::PositiveCount}},
         false, "moves finger ID there in FRAMES per-frame steps (default 1)"},
        {"up", {{"ID", Kind::Finger}}, {}, false, "lifts finger ID (one frame)"},
        {"move-to", {{"ID", Kind::Finger}, {"PATH", Kind::Word}}, {{"FRAMES", Kind::PositiveCount}}, false,
         "moves finger ID onto the centre of the widget at PATH over FRAMES frames (1)"},
        {"cancel", {}, {{"ID", Kind::Finger}}, false,
         "with ID: the system cancels finger ID (one frame); alone: leaves the edit of a figure, undoing it"},
        {"tap", {{"X", Kind::Fraction}, {"Y", Kind::Fraction}}, {}, false, "one finger: down, 2 frames, up"},
        {"doubletap", {{"X", Kind::Fraction}, {"Y", Kind::Fraction}}, {}, false, "two taps 6 frames apart"},
        {"hold", {{"X", Kind::Fraction}, {"Y", Kind::Fraction}, {"SECONDS", Kind::NonNegative}}, {}, false,
         "one finger held still for SECONDS"},
        {"drag", {{"X1", Kind::Fraction}, {"Y1", Kind::Fraction}, {"X2", Kind::Fraction}, {"Y2", Kind::Fraction}},
         {{"SECONDS", Kind::NonNegative}}, false, "one finger rests 0.2 s, then moves from 1 to 2 over SECONDS (default 0.5)"},
        {"pinch", {{"X", Kind::Fraction}, {"Y", Kind::Fraction}, {"FROM", Kind::NonNegative}, {"TO", Kind::NonNegative}},
         {}, false, "two fingers about X Y, apart FROM then TO (fractions of the width), over 0.5 s"},
        {"twist", {{"X", Kind::Fraction}, {"Y", Kind::Fraction}, {"DEGREES", Kind::Number}}, {}, false,
         "two fingers turning about X Y by DEGREES (counter-clockwise on screen) over 0.5 s"},
        {"tap2", {{"X", Kind::Fraction}, {"Y", Kind::Fraction}}, {}, false, "two fingers tap together"},
        {"tap3", {{"X", Kind::Fraction}, {"Y", Kind::Fraction}}, {}, false, "three fingers tap together"},
        {"stroke", {}, {}, true, "one finger stroke through the points X1 Y1 X2 Y2 ..."},
        {"draw", {}, {}, true, "a pen draws ink on the room's surfaces through the points (the world, not the phone)"},
        {"click", {{"PATH", Kind::Word}}, {}, false, "presses and releases the widget at PATH"},
        {"press", {{"PATH", Kind::Word}}, {}, false, "presses the widget at PATH"},
        {"release", {{"PATH", Kind::Word}}, {}, false, "releases the widget at PATH"},
        {"type", {{"PATH", Kind::Word}, {"TEXT", Kind::Word}}, {}, false,
         "types TEXT into the input field at PATH (quote text with blanks)"},
        {"dialog", {{"HEADER", Kind::Word}, {"PLACEHOLDER", Kind::Word}}, {}, false,
         "asks in the dialog, with a text field and OK / Cancel; the answer goes to script.dialogAnswer"},
        {"touches", {{"STATE", Kind::Choice, {{"off", 0}, {"on", 1}}}}, {}, false,
         "shows or hides a marker under every touch (the designer menu's Show Touches)"},
        {"team", {{"STATE", Kind::Choice, {{"off", 0}, {"on", 1}}}}, {}, false,
         "whether Designers opened from now on are in a Team (a stand-in for the room client): a Team asks for the mood"},
        {"onboarding", {}, {}, false, "shows the first-run pages over the main scene (Next, Skip, Get Started)"},
        {"fresh-install", {}, {}, false,
         "forgets the tutorial preferences: the next designer opening offers the tutorial (scripts start as a returning user)"},
        {"new-scene", {}, {}, false, "opens an empty scene in the designer"},
        {"open-document", {{"FILE", Kind::Word}}, {}, false, "opens a saved scene (relative to the script)"},
        {"save-document", {{"FILE", Kind::Word}}, {}, false, "saves the live figures as a scene (relative to --out)"},
        {"export-obj", {{"FILE", Kind::Word}}, {}, false, "writes the figures as OBJ (relative to --out)"},
        {"screenshot", {{"FILE", Kind::Word}}, {}, false, "renders the main camera and the UI to a PNG"},
        {"preview", {{"FILE", Kind::Word}}, {}, false,
         "writes the scene's 256 × 256 JPEG preview (every figure framed), as a save sends it"},
        {"state", {{"FILE", Kind::Word}}, {}, false, "writes the state JSON"},
        {"expect", {{"PATH", Kind::Word}, {"VALUE", Kind::Word}}, {}, false,
         "checks a value of the state JSON (figures.0.primitiveType, figures.length)"},
        {"add-primitive", {{"TYPE", Kind::PrimitiveType}, {"X", Kind::Fraction}, {"Y", Kind::Fraction}}, {}, false,
         "places a default primitive on the AR surface under X Y (a stand-in until gestures place them)"},
        {"create", {{"TYPE", Kind::PrimitiveType}}, {}, false,
         "clicks the primitive button TYPE: a new primitive on the surface under the screen centre, in edit mode"},
        {"material", {{"TYPE", Kind::Choice, MaterialNames()}}, {}, false,
         "clicks the palette swatch TYPE (wood, metal, color3, ...) while a figure is edited"},
        {"apply", {}, {}, false, "clicks the joystick's apply button: leaves the edit, keeping it (cancel: its cancel button)"},
        {"joystick", {{"BUTTON", Kind::Choice, {{"left", 0}, {"right", 1}, {"trash", 2}, {"long", 3}}},
                      {"STATE", Kind::Choice, {{"up", 0}, {"down", 1}}}},
         {}, false, "presses or releases the joystick's left or right button; trash and long set those flags directly"},
        {"group", {}, {}, false, "clicks the group button (shown for a selection of several figures)"},
        {"ungroup", {}, {}, false, "clicks the ungroup button (shown for a selected group)"},
        {"undo", {}, {}, false, "undoes the last edit (as the two-finger tap)"},
        {"redo", {}, {}, false, "redoes the last undone edit (as the three-finger tap)"},
    };
    return shapes;
}

const CommandShape* FindShape(std::string_view name) {
    for (const auto& shape : CommandShapes())
        if (name == shape.Name) return &shape;
    return nullptr;
}

bool IsNumeric(Kind kind) { return kind != Kind::Word && kind != Kind::PrimitiveType && kind != Kind::Choice; }

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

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
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        std::string token;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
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
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                throw ScriptError(lineNumber, "a closing quote must end its argument");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string ArityMessage(const CommandShape& shape, std::size_t got) {
    const std::size_t lo = shape.Required.size();
    const std::size_t hi = lo + shape.Optional.size();
    const bool numeric = std::all_of(shape.Required.begin(), shape.Required.end(), [](const Param& p) { return IsNumeric(p.Type); }) &&
                         std::all_of(shape.Optional.begin(), shape.Optional.end(), [](const Param& p) { return IsNumeric(p.Type); });
    std::string expected;
    if (hi == 0) {
        expected = "no arguments";
    } else if (numeric) {
        expected = std::to_string(lo) + (hi > lo ? " or " + std::to_string(hi) : "") + (hi == 1 ? " number" : " numbers");
    } else {
        std::string usage;
        for (const auto& p : shape.Required) usage += (usage.empty() ? "" : " ") + std::string(p.Name);
        for (const auto& p : shape.Optional) usage += " [" + std::string(p.Name) + "]";
        expected = usage;
    }
    return Quote(shape.Name) + " takes " + expected + ", got " + std::to_string(got);
}

ScriptArg CheckArg(const CommandShape& shape, const Param& param, const std::string& text, int line) {
    ScriptArg arg{text, 0.0};
    const std::string what = Quote(shape.Name) + " " + param.Name;
    if (param.Type == Kind::Word) return arg;
    if (param.Type == Kind::Choice) {
        std::string words;
        for (const auto& [word, value] : param.Choices) {
            if (word == text) {
                arg.Number = value;
                return arg;
            }
            words += (words.empty() ? "" : ", ") + word;
        }
        throw ScriptError(line, what + " must be one of " + words + ", got " + Quote(text));
    }
    if (param.Type == Kind::PrimitiveType) {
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
    const bool whole = std::floor(*value) == *value;
    switch (param.Type) {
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
        const double lowest = param.Type == Kind::Count ? 0.0 : 1.0;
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
    default:
        break;
    }
    return arg;
}

ScriptCommand ParseLine(const std::vector<std::string>& tokens, int line) {
    const CommandShape* shape = FindShape(tokens.front());
    if (!shape) throw ScriptError(line, "unknown command " + Quote(tokens.front()));
    ScriptCommand command;
    command.Line = line;
    command.Name = tokens.front();
    const std::size_t got = tokens.size() - 1;

    if (shape->PointList) {
        if (got < 4 || got % 2 != 0)
            throw ScriptError(line, Quote(shape->Name) + " takes X Y pairs, at least 2 of them (4 numbers), got " +
                                        std::to_string(got));
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const bool isX = (i - 1) % 2 == 0;
            const std::string name = (isX ? "X" : "Y") + std::to_string((i - 1) / 2 + 1);
            command.Args.push_back(CheckArg(*shape, Param{name.c_str(), Kind::Fraction}, tokens[i], line));
        }
        return command;
    }
    if (got < shape->Required.size() || got > shape->Required.size() + shape->Optional.size())
        throw ScriptError(line, ArityMessage(*shape, got));
    for (std::size_t i = 0; i < got; ++i) {
        const Param& param =
            i < shape->Required.size() ? shape->Required[i] : shape->Optional[i - shape->Required.size()];
        command.Args.push_back(CheckArg(*shape, param, tokens[i + 1], line));
    }
    return command;
}

}  // namespace

ScriptError::ScriptError(int line, const std::string& what)
    : std::runtime_error(line > 0 ? "script line " + std::to_string(line) + ": " + what : "script: " + what),
      _line(line) {}

std::vector<ScriptCommand> ScriptParser::Parse(std::string_view text) {
    std::vector<ScriptCommand> commands;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++lineNumber;
        const std::vector<std::string> tokens = Tokenize(text.substr(start, end - start), lineNumber);
        if (!tokens.empty()) commands.push_back(ParseLine(tokens, lineNumber));
        if (end == text.size()) break;
        start = end + 1;
    }
    return commands;
}

std::vector<ScriptCommand> ScriptParser::ParseFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ScriptError(0, "cannot read " + Quote(path.string()));
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str());
}

std::string ScriptParser::Help() {
    std::string out;
    for (const auto& shape : CommandShapes()) {
        std::string usage = shape.Name;
        for (const auto& p : shape.Required) usage += " " + std::string(p.Name);
        for (const auto& p : shape.Optional) usage += " [" + std::string(p.Name) + "]";
        if (shape.PointList) usage += " X1 Y1 X2 Y2 ...";
        usage.resize(std::max<std::size_t>(usage.size(), 34), ' ');
        out += "  " + usage + " " + shape.Help + "\n";
    }
    return out;
}

}  // namespace Kelvo3D::Shell
