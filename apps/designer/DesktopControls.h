#pragma once
// The rules of the desktop window that do not need a window: how a mouse drag with a modifier
// becomes several fingers, which small finger ids the touches get, how the keys and the right
// button move the simulated phone, which window shape an orientation request allows, how long
// a frame may count, and where screenshots go. DesktopApp.cpp feeds SDL's events through these;
// they know nothing of SDL, so the behaviour can be checked without a display.
//
// Coordinates are screen pixels with the origin bottom-left and y up, as Input and the camera
// use them.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/Screen.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Desktop {

using Platform::Vector2;
using Platform::Vector3;

// What a left-button drag stands for, chosen by the modifier held when the button goes down and
// kept until it comes up.
enum class MouseGesture {
    OneFinger,     // no modifier: finger follows the mouse
    Pinch,         // Ctrl: two fingers about the press point; dragging right spreads them
    Twist,         // Shift: two fingers about the press point; dragging right turns them clockwise
    TwoFingerPan,  // Alt, or the middle button: two fingers side by side follow the mouse
};

struct GestureGeometry {
    float Spread = 60.0f;                 // pixels from the centre to each finger at the press
    float MinSpread = 4.0f;               // pinching stops here rather than crossing the fingers
    float TwistDegreesPerPixel = 0.5f;
};

// Where the fingers of `gesture` are for a drag that went down at `press` and is now at `mouse`.
// One position per finger, in a fixed order; the count depends only on the gesture.
std::vector<Vector2> GestureFingers(MouseGesture gesture, Vector2 press, Vector2 mouse,
                                    const GestureGeometry& geometry = {});
// The fingers of an n-finger tap at `point`: side by side, `spacing` apart, centred on it.
std::vector<Vector2> TapFingers(int fingerCount, Vector2 point, float spacing);

// Hands out the small finger ids Input expects to touches from different sources (the mouse's
// synthetic fingers, a touch screen's fingers with their 64-bit ids). A released id is given
// out again, lowest first, so the mouse's lone finger is 0 whenever nothing else is down.
class FingerIds {
public:
    enum class Source { Mouse, TouchScreen };

    // The id for (source, key), allocated when new.
    int Acquire(Source source, std::int64_t key);
    std::optional<int> Find(Source source, std::int64_t key) const;
    // The id that was released, if the pair held one.
    std::optional<int> Release(Source source, std::int64_t key);
    // Every pair of the source, e.g. when the window loses focus.
    std::vector<int> ReleaseAll(Source source);
    bool Empty() const { return _ids.empty(); }

private:
    std::map<std::pair<Source, std::int64_t>, int> _ids;
};

// The simulated phone as the keys see it: a position and a heading without roll.
struct DevicePose {
    Vector3 Position{0.0f};
    float YawDegrees = 0.0f;    // about world up; 0 looks along +z, 90 along +x
    float PitchDegrees = 0.0f;  // up positive, kept within ±MAX_PITCH_DEGREES

    static constexpr float MAX_PITCH_DEGREES = 89.0f;

    static DevicePose Looking(const Vector3& position, const Vector3& forward);
    Vector3 Forward() const;
    // Horizontal, to the right of the view (+x when looking along +z).
    Vector3 Right() const;
};

struct DeviceSpeeds {
    float MetresPerSecond = 1.0f;
    float DegreesPerPixel = 0.25f;
};

// `move` is (right, up, forward) in key units (-1, 0, 1 each); up is world up, the other two
// follow the view so that W goes where the camera looks.
DevicePose MoveDevice(const DevicePose& pose, const Vector3& move, double seconds, const DeviceSpeeds& speeds = {});
// A right-button drag in window pixels (x right, y down as the mouse reports it): dragging right
// turns right, dragging up looks up.
DevicePose LookDevice(const DevicePose& pose, float dxPixels, float dyPixels, const DeviceSpeeds& speeds = {});

// The key D also stands for the joystick's left button: held as a left drag starts on a figure,
// the drag duplicates that figure, and the camera, which D moves otherwise, stays still until the
// drag ends. Held as a drag starts anywhere else, D is only the camera's key.
class DuplicateKey {
public:
    // A left drag starts; whether it duplicates. A drag that already lasts is not a new one.
    bool BeginDrag(bool dHeld, bool onFigure);
    void EndDrag();
    bool Duplicating() const { return _duplicating; }
    // The keys' (right, up, forward) with the camera held still while a duplicating drag lasts.
    Vector3 CameraMove(const Vector3& keysMove) const { return _duplicating ? Vector3(0.0f) : keysMove; }

private:
    bool _dragging = false;
    bool _duplicating = false;
};

// The window size that honours `requested`: the portrait requests want a window taller than
// wide, the landscape ones wider than tall. AutoRotation takes the shape the user chose (the
// asked size, or the last turn or resize while the scene allowed any), so a window a locked
// scene turned on the way in gets its own shape back once the Designer opens.
std::pair<int, int> WindowSizeFor(Platform::ScreenOrientation requested, int width, int height, bool userLandscape);
// Whether the orientation key may turn the window while `requested` is in force.
bool CanRotate(Platform::ScreenOrientation requested);

// After a stall (a dragged window, a breakpoint) one frame must not carry seconds of motion.
inline constexpr double MAX_FRAME_SECONDS = 0.1;
double ClampFrameSeconds(double seconds);

// "540x960" → {540, 960}; null for anything else or a side outside [MIN_WINDOW_SIDE, MAX_WINDOW_SIDE].
inline constexpr int MIN_WINDOW_SIDE = 64;
inline constexpr int MAX_WINDOW_SIDE = 16384;
std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text);

// $XDG_PICTURES_DIR when it names a folder, else the current folder.
std::filesystem::path DefaultScreenshotFolder();
// "kelvo3d-<stamp>.png" in `folder`, with "-2", "-3", … added while that file exists.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder, std::string_view stamp);

}  // namespace Kelvo3D::Desktop
