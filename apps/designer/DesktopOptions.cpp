/*
 * Turns desktop flags on the command line into fields of DesktopOptions, one flag a call, and
 * holds the two help texts. ConsumeDesktopFlag answers twice: its return value says whether the
 * word was a desktop flag at all, and `error` says whether that flag's value was missing or
 * refused. Sizes, names, seconds and primitives are checked before they are stored, so a refused
 * value leaves its field as it was. The caller's loop owns the index and has to look at `error`
 * after each true result. HasDisplay is separate from the parsing and reads only the environment.
 */
#include "apps/designer/DesktopOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <tuple>

#include "apps/designer/DesktopControls.h"
#include "apps/designer/StandInPlacement.h"

namespace Kelvo3D::Desktop {

// Plain text with no link to the key handling, so a changed key has to be changed here by hand
// too. The order given for 1 to 5 is that of PRIMITIVES in StandInPlacement.cpp.
const char* const DESKTOP_HELP =
    "kelvo3d window keys\n"
    "  left drag            one finger (the mouse also hovers the UI)\n"
    "  Ctrl + left drag     pinch about the press point: drag right to spread, left to close\n"
    "  Shift + left drag    twist about the press point: drag right to turn clockwise\n"
    "  Alt + left drag,\n"
    "  middle drag          two-finger pan\n"
    "  T / Y                two- / three-finger tap at the mouse\n"
    "  P                    pen on / off: while on, a left drag draws ink on the room's\n"
    "                       surfaces instead of touching (the camera picture shows it)\n"
    "  C                    clear the ink\n"
    "  touch screen         its fingers are touches as they are\n"
    "  W A S D              move the phone forward, left, back, right (where it looks)\n"
    "  D + left drag        on a figure: duplicate it (the joystick's left button); the\n"
    "                       phone stays still while that drag lasts\n"
    "  Q / E                move the phone down / up\n"
    "  right drag           turn the phone to look around the room\n"
    "  R                    back to the environment's start pose\n"
    "  1 2 3 4 5            the primitive buttons: a cube, sphere, cylinder, cone or torus\n"
    "                       on the surface at the centre of the view, to edit at once\n"
    "  O                    turn the window between portrait and landscape (when the scene\n"
    "                       allows rotation; the main scene keeps portrait)\n"
    "  F12                  screenshot (PNG) into the screenshot folder\n"
    "  F1                   this help\n"
    "  typing               goes to the focused text field (Backspace, Return submits)\n";

// The flag names repeat those compared in ConsumeDesktopFlag, and the defaults 540x960 and room
// repeat the initialisers in DesktopOptions; change them together.
const char* const DESKTOP_FLAGS_USAGE =
    "  --window                  open the window even without $DISPLAY / $WAYLAND_DISPLAY\n"
    "  --new-scene               open a new empty Designer scene once start-up completes\n"
    "  --onboarding              show the first-run pages over the Designer once it is open\n"
    "  --viewer                  open the viewer's menu instead: type a Team's name to watch it\n"
    "  --size WxH                window size in points (default 540x960)\n"
    "  --environment NAME        the simulated room, data/environments/NAME.json (default room)\n"
    "  --screenshot-folder DIR   where F12 saves (default $XDG_PICTURES_DIR or the current folder)\n"
    "  --quit-after SECONDS      close the window after that long\n"
    "  --screenshot-on-quit FILE save the last frame as PNG when closing\n"
    "  --place NAME              place a cube|sphere|cylinder|cone|torus at the window centre once\n"
    "                            a surface is there (fails the run when it never is)\n";

namespace {

// Environment names become a file name under the data folder: keep them to one plain segment.
bool IsPlainName(std::string_view name) {
    // The loop below would accept an empty name, which would leave a file called just ".json".
    if (name.empty()) return false;
    for (const char c : name) {
        // Dots and slashes fail here, so "../room" is refused at its first character and the name
        // cannot lead out of the folder.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        if (!plain) return false;
    }
    return true;
}

// The whole text has to be the number: "2.5" gives 2.5, while "5s" stops before the 's' and gives
// nothing.
std::optional<double> ParseSeconds(std::string_view text) {
    double value = 0.0;
    // from_chars works on a pointer range and ignores the locale, so the decimal sign is a point
    // everywhere.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan" as doubles, hence the finite test. Zero is refused,
    // 1e6 is the largest value taken.
    if (!std::isfinite(value) || value <= 0.0 || value > 1e6) return std::nullopt;
    return value;
}

}  // namespace

// With "--place cone" at 1 and 2, a call with index 1 leaves index at 2, on the value; the
// caller's own increment then moves to 3.
bool ConsumeDesktopFlag(std::span<char* const> args, int& index, DesktopOptions& options, std::string& error) {
    if (index < 0 || static_cast<std::size_t>(index) >= args.size()) return false;
    const std::string_view flag = args[static_cast<std::size_t>(index)];
    if (flag == "--window") {
        options.ForceWindow = true;
        return true;
    }
    if (flag == "--new-scene") {
        options.NewScene = true;
        return true;
    }
    if (flag == "--onboarding") {
        options.Onboarding = true;
        return true;
    }
    if (flag == "--viewer") {
        options.Viewer = true;
        return true;
    }
    // A flag listed here also needs a branch below. Without one its value would be swallowed and
    // true returned with no error.
    const bool takesValue = flag == "--size" || flag == "--environment" || flag == "--screenshot-folder" ||
                            flag == "--quit-after" || flag == "--screenshot-on-quit" || flag == "--place";
    // Neither index nor error has changed yet, so the caller can go on to try the word as one of
    // its own flags.
    if (!takesValue) return false;
    // The flag was the last word. Returning true with an error keeps the caller from reporting it
    // as an unknown argument.
    if (static_cast<std::size_t>(index) + 1 >= args.size()) {
        error = std::string(flag) + " needs a value";
        return true;
    }
    // The next word is the value whatever it looks like: "--place --viewer" is refused as a
    // primitive name, not read as two flags.
    const std::string_view value = args[static_cast<std::size_t>(++index)];
    if (flag == "--size") {
        if (const auto size = ParseWindowSize(value))
            std::tie(options.Width, options.Height) = *size;
        else
            error = "--size wants WxH with sides from " + std::to_string(MIN_WINDOW_SIDE) + " to " +
                    std::to_string(MAX_WINDOW_SIDE) + ", not '" + std::string(value) + "'";
    } else if (flag == "--environment") {
        if (IsPlainName(value))
            options.Environment = value;
        else
            error = "--environment wants a name of letters, digits, '_' and '-', not '" + std::string(value) + "'";
    } else if (flag == "--screenshot-folder") {
        // An empty value equals the field's initial state, which stands for the default folder.
        options.ScreenshotFolder = std::string(value);
    } else if (flag == "--quit-after") {
        if (const auto seconds = ParseSeconds(value))
            options.QuitAfterSeconds = *seconds;
        else
            error = "--quit-after wants a positive number of seconds, not '" + std::string(value) + "'";
    } else if (flag == "--screenshot-on-quit") {
        // An empty path would still fill the optional and so count as a request to save.
        if (value.empty())
            error = "--screenshot-on-quit wants a file";
        else
            options.ScreenshotOnQuit = std::filesystem::path(std::string(value));
    } else if (flag == "--place") {
        // The parsed type is only a check. The text is kept as typed, so "Cone" stays "Cone" and
        // has to be parsed again where it is used.
        if (ParsePrimitiveName(value))
            options.Place = value;
        else
            error = "--place wants cube, sphere, cylinder, cone or torus, not '" + std::string(value) + "'";
    }
    return true;
}

// A variable set to an empty string counts as not set.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

}  // namespace Kelvo3D::Desktop
