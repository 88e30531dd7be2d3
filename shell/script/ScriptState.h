#pragma once
// What a headless run can observe of the application, as one JSON object: the loaded scenes,
// the designer's mode, selection and history, every figure with its world transform, mesh size
// and bounds, the per-player containers, the detected AR planes, the panels shown, the Designer
// window (joystick roles and flags, tutorial step, video, web view, touch markers), the dialog
// and the log lines since the previous capture. `state FILE` writes it; `expect PATH VALUE` reads a dotted
// path into it (`figures.0.primitiveType`, `figures.length`).
//
// The keys a later part of the application needs are added here; the existing ones keep their
// meaning so that old scripts keep passing.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvo3D::Shell {

class ScriptState {
public:
    static constexpr double NUMBER_TOLERANCE = 1e-4;

    // Values only the running script knows (the last dialog answer...), written under "script".
    using ScriptValues = std::vector<std::pair<std::string, std::string>>;

    // The state of the current host. `log` goes under "log" as it is. Throws std::runtime_error
    // naming the key when a value cannot be written as JSON (a number that is not finite), so a
    // state file is never broken text.
    static std::string Capture(const std::vector<std::string>& log, bool pretty, const ScriptValues& script = {});

    // Empty when the value at `path` in `json` equals `expected`, else why not. Numbers are
    // compared within NUMBER_TOLERANCE, strings exactly, booleans as true/false, null as null;
    // "length" of an array is its size. Objects and arrays themselves cannot be compared.
    static std::string Check(std::string_view json, std::string_view path, std::string_view expected);
};

}  // namespace Kelvo3D::Shell
