#pragma once
// What the desktop window is asked to do on the command line, and the text that tells people
// which keys and flags there are. Parsing lives here, apart from the window, so that main.cpp
// and the tests share it without SDL.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace Kelvo3D::Desktop {

struct DesktopOptions {
    int Width = 540;  // window points; a phone-like portrait window
    int Height = 960;
    bool ForceWindow = false;  // --window: open the window even when no display variable is set
    bool NewScene = false;     // --new-scene: open an empty Designer scene once start-up completes
    bool Onboarding = false;   // --onboarding: the first-run pages over the Designer once it is open
    bool Viewer = false;       // --viewer: the viewer's menu (watch a Team) instead of the main scene
    std::string Environment = "room";
    std::filesystem::path ScreenshotFolder;  // empty: DefaultScreenshotFolder()
    // Automation: leave after this many seconds of the window being open, saving the last
    // frame first when asked; place a primitive at the window centre once a surface is there.
    std::optional<double> QuitAfterSeconds;
    std::optional<std::filesystem::path> ScreenshotOnQuit;
    std::string Place;  // a primitive name for --place, empty for none
};

// The keys and mouse gestures of the window (printed at start and on F1).
extern const char* const DESKTOP_HELP;
// The flags ConsumeDesktopFlag takes, for a usage text.
extern const char* const DESKTOP_FLAGS_USAGE;

// Takes the desktop flag at args[index] (and its value, advancing `index` past it) into
// `options`. False when args[index] is not a desktop flag; true with `error` set when it is one
// with a missing or bad value.
bool ConsumeDesktopFlag(std::span<char* const> args, int& index, DesktopOptions& options, std::string& error);

// $DISPLAY or $WAYLAND_DISPLAY is set and not empty.
bool HasDisplay();

}  // namespace Kelvo3D::Desktop
