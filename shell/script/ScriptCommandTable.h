#pragma once
// The one list of script commands a headless run knows: for each, its name, the shape of its
// arguments, its help line and the handler that carries it out. The parser checks lines against
// it, `--help` lists it, the runner dispatches through it; no other list of commands is kept.
//
// Commands come in groups, one per domain, each a function that adds its entries and lives
// beside the code it drives (StandardScriptCommands.h lists the product's). A layer that brings
// commands of its own adds a group; no table entry of another group changes for it. A table is
// built once and then only read, so one can be shared by any number of runs.
//
// It knows the shape of a line, not its meaning: whether a widget path matches, a file exists
// or a finger is down is for the handler to find out while it runs.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvo3D::Shell {

class ScriptContext;
struct ScriptCommand;

// What the parser accepts for one argument, and what value it gives it.
enum class ScriptArgKind {
    Word,           // any one token (quoted when it holds blanks)
    Fraction,       // a screen position: a fraction of the width or height, 0 to 1
    Number,         // any finite number
    NonNegative,    // a finite number from 0 to MAX_SECONDS
    Count,          // a whole number from 0 to MAX_COUNT
    PositiveCount,  // a whole number from 1 to MAX_COUNT
    Finger,         // a finger id, 0 to MAX_FINGER_ID
    PrimitiveType,  // cube, sphere, cylinder, cone or torus; the value is the primitive type
    Choice,         // one of the parameter's words; the value is the word's number
};

struct ScriptParam {
    std::string Name;  // as help shows it: X, PATH, SECONDS
    ScriptArgKind Kind = ScriptArgKind::Word;
    std::vector<std::pair<std::string, int>> Choices = {};  // for Choice only
};

using ScriptHandler = std::function<void(ScriptContext&, const ScriptCommand&)>;

struct ScriptCommandEntry {
    // Entries are written with designated initializers; what a command does not have is left out.
    std::string Name = {};
    std::vector<ScriptParam> Required = {};
    std::vector<ScriptParam> Optional = {};  // trailing, each may be left off from the end
    bool PointList = false;                  // instead of parameters: X Y fractions, at least two pairs
    std::string Help = {};
    ScriptHandler Handler = {};

    // The line's form as help shows it: "drag X1 Y1 X2 Y2 [SECONDS]".
    std::string Usage() const;
};

class ScriptCommandTable {
public:
    static constexpr int MAX_FINGER_ID = 9;
    // Bounds that keep a typo from turning into a run of hours.
    static constexpr double MAX_COUNT = 100000.0;
    static constexpr double MAX_SECONDS = 3600.0;

    // Throws std::logic_error for a name the table already has or an entry without a handler:
    // both are faults of the code that registers, found the first time the table is built.
    void Add(ScriptCommandEntry entry);

    // Null when no command has that name.
    const ScriptCommandEntry* Find(std::string_view name) const;
    // In the order they were added: help lists them so.
    const std::vector<ScriptCommandEntry>& Entries() const { return _entries; }

private:
    std::vector<ScriptCommandEntry> _entries;
};

}  // namespace Kelvo3D::Shell
