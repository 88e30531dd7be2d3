/*
 * Runs the application in a desktop window that plays the part of a phone: SDL events become
 * touches, typed text and device movement, and the result is drawn with OpenGL. Run sets up the
 * host, window and renderer in that order, then loops over events, device movement, the host's
 * tick, phase changes and drawing. Event handlers queue input or set flags, and the loop reads
 * those flags later in the same pass. A frame whose fingerprint matches the last drawn one is
 * skipped, and the loop then sleeps until an event or a short time-out.
 */
#include "apps/designer/DesktopApp.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "apps/designer/DesktopControls.h"
#include "apps/designer/FrameFingerprint.h"
#include "apps/designer/StandInPlacement.h"
#include "appservices/ScenesManager.h"
#include "designer/ARRaycastManagerWrapper.h"
#include "designer/Raycaster.h"
#include "designer/TouchJoystick.h"
#include "figures/ContourBuilder.h"
#include "figures/PrimitiveActor.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/Environment.h"
#include "platform/ar/InkLayer.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraRenderingUtility.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiDrawList.h"
#include "platform/tasks/Task.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/UiRenderer.h"
#include "shell/Application.h"
#include "shell/DesignerScene.h"
#include "shell/MainControllers.h"
#include "shell/scenes/SceneInitializers.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Desktop {

namespace {

using Platform::Input;
using Platform::Vector2;
using Platform::Vector3;
using Clock = std::chrono::steady_clock;

// A phone shows 1080 pixels across about 2.6 inches; the default window shows half of those
// pixels, so half the density keeps every threshold given in inches the same share of the screen.
constexpr float POINTS_PER_INCH = 210.0f;
// In window points, not pixels; Tap multiplies it by the pixel scale.
constexpr float TAP_SPACING_POINTS = 40.0f;
// The frame length the loop keeps by itself when the display does not pace it through vsync.
constexpr double PACED_FRAME_SECONDS = 1.0 / 60.0;
// While nothing on screen changes the host still runs (timers, the tracker, the network) but
// this often only; any event wakes the loop at once.
constexpr int IDLE_WAIT_MILLISECONDS = 50;
// A plain array because ClearFunctions::Run takes one; RenderFrame also copies it into the
// background of its window-only camera, so both fallbacks look the same.
constexpr float NO_CAMERA_CLEAR[4] = {0.08f, 0.09f, 0.11f, 1.0f};

// Flushes after each line, since stdout is block-buffered when it goes to a pipe and a waiting
// script would otherwise see nothing.
void Print(const std::string& line) {
    std::printf("kelvo3d: %s\n", line.c_str());
    std::fflush(stdout);
}

// Local time as year, month, day, a dash, then hours, minutes and seconds: 15 characters, well
// within the buffer. Two calls in the same second give the same text.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The two GL calls needed when nothing draws the frame, taken from the context itself so that
// this file needs no GL headers or library of its own.
struct ClearFunctions {
    using ClearColorFn = void (*)(float, float, float, float);
    using ClearFn = void (*)(unsigned int);
    // Both pointers stay null until Load finds them, and Run then does nothing.
    ClearColorFn ClearColor = nullptr;
    ClearFn Clear = nullptr;

    // Needs the window's context to be current, because the addresses are asked of that context.
    void Load() {
        ClearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
        Clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    }
    void Run(const float (&color)[4]) const {
        constexpr unsigned int COLOR_BUFFER_BIT = 0x00004000;  // GL_COLOR_BUFFER_BIT
        if (!ClearColor || !Clear) return;
        ClearColor(color[0], color[1], color[2], color[3]);
        Clear(COLOR_BUFFER_BIT);
    }
};

// Owns the host, the window, its context and the renderer, and turns desktop input into what the
// host expects from a phone. All of its methods are called from the one loop in Run or from the
// events it handles, so the fields need no locking. The raw SDL handles are freed in the
// destructor, which also cleans up after a Run that gave up half-way.
class DesktopApp {
public:
    // A square size counts as portrait, since only a width greater than the height makes it
    // landscape.
    explicit DesktopApp(const DesktopOptions& options)
        : _options(options), _userLandscape(options.Width > options.Height) {}
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    int Run();

private:
    // StartingUp waits for the main scene's start-up to end. Home covers the onboarding pages, the
    // sign-in window and the dashboard. OpeningDesigner waits for the Designer's simulated device
    // to appear. Running allows the device keys, mouse look and ink.
    enum class Phase { StartingUp, Home, OpeningDesigner, Running };

    bool OpenWindow();
    void UpdateDrawableSize();
    void EnforceOrientation(bool force);
    void HandleEvent(const SDL_Event& event);
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleKey(const SDL_KeyboardEvent& event);
    void HandleMouseButton(const SDL_MouseButtonEvent& event, bool down);
    void HandleMouseMotion(const SDL_MouseMotionEvent& event);
    void HandleFinger(const SDL_TouchFingerEvent& event);
    void CancelAllTouches();
    void Tap(int fingerCount);
    void TogglePen();
    void ClearInk();
    void Ink(Vector2 point, bool last);
    void PlaceAt(Document::KelvoPrimitiveType type, Vector2 screenPoint);
    void Rotate();
    void ResetDevice();
    void MoveDeviceByKeys(double seconds);
    void EndDuplicateDrag();
    // Whether a figure is under the screen point.
    bool OnFigure(const Vector2& point) const;
    void SyncTextInput();
    void AdvancePhase();
    void OpenDesigner();
    void AdvanceAutomation(double openSeconds);
    void RenderFrame(const Platform::UiDrawList& ui);
    bool SaveScreenshot(const std::filesystem::path& path);
    void SetTitle(const std::string& status);

    // Turns window points with y down into drawable pixels with y up. With a 1000 by 2000 drawable
    // and a scale of 2, the point (100, 50) becomes (200, 1900).
    Vector2 ToScreen(float x, float y) const {
        return {x * _pixelScale.x, static_cast<float>(_drawableHeight) - y * _pixelScale.y};
    }
    // Scales the gesture distances to drawable pixels so a gesture feels the same at any density.
    // At a scale of 2 the finger spread doubles while the twist per pixel halves, so the same hand
    // movement still turns by the same angle.
    GestureGeometry Geometry() const {
        GestureGeometry geometry;
        geometry.Spread *= _pixelScale.x;
        geometry.MinSpread *= _pixelScale.x;
        geometry.TwistDegreesPerPixel /= _pixelScale.x;
        return geometry;
    }
    // Searched for on each call, because the device comes and goes with its scene; null means no
    // such scene is loaded, and AdvancePhase relies on that.
    Platform::SimulatedDevice* Device() const { return _host->FindObjectOfType<Platform::SimulatedDevice>(); }

    DesktopOptions _options;
    std::unique_ptr<Platform::Host> _host;
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    std::unique_ptr<Platform::Renderer> _renderer;
    ClearFunctions _clear;
    // Tells the destructor whether SDL_Quit is due; a failed SDL_Init leaves it false.
    bool _sdlStarted = false;
    bool _vsync = false;

    int _windowWidth = 0;
    int _windowHeight = 0;
    int _drawableWidth = 0;
    int _drawableHeight = 0;
    // Drawable pixels per window point, 2 on a typical high-density display and 1 elsewhere.
    Vector2 _pixelScale{1.0f};
    // Empty until the first EnforceOrientation, so that call cannot mistake the scene's wish for
    // one already met.
    std::optional<Platform::ScreenOrientation> _appliedOrientation;
    // The shape the user wants while the scene allows any: the asked size's, then the last turn
    // (O) or resize made under AutoRotation.
    bool _userLandscape = false;
    // The size this app last gave the window, so its own resize is not taken for the user's.
    std::pair<int, int> _sizeSet{0, 0};

    Phase _phase = Phase::StartingUp;
    bool _running = true;
    // While set, the loop neither ticks the host nor draws.
    bool _paused = false;
    bool _screenshotRequested = false;
    // Set by what changes the picture without changing the frame's fingerprint (a window
    // exposed or resized, new lighting); the next frame is drawn whatever it shows.
    bool _redrawRequested = true;
    // False lets the next pass of the loop wait for an event; it starts true so the first pass
    // does not wait.
    bool _drewLastFrame = true;
    // Empty until the first drawn frame, and an empty optional differs from any value, so the
    // first frame counts as changed.
    std::optional<std::uint64_t> _drawnFingerprint;
    // Set once a figure has been placed; it stops the automatic placing from trying again.
    bool _placed = false;
    // Made on demand by RenderFrame, which checks it before use.
    Platform::Ref<Platform::Camera> _uiCamera;
    int _exitCode = 0;

    // A mouse drag being played as one or more fingers. The press point stays fixed, because
    // finger positions are worked out afresh from it and the current point on each move.
    struct MouseDrag {
        Uint8 Button = 0;
        MouseGesture Gesture = MouseGesture::OneFinger;
        Vector2 Press{0.0f};
        std::vector<int> Fingers;
    };
    std::optional<MouseDrag> _drag;
    DuplicateKey _duplicateKey;
    // Hands out touch ids for the mouse's fingers and the touch screen's fingers from one place,
    // keyed by source, so both can be down together.
    FingerIds _fingerIds;
    std::optional<Vector2> _hover;  // screen pixels; sent to the UI once per frame
    bool _hoverChanged = false;
    // True while the right button is held; mouse movement then turns the device.
    bool _looking = false;
    // The pen: while on, a left drag lays ink on the room instead of touching the screen.
    bool _pen = false;
    bool _inking = false;
    std::string _status;
};

DesktopApp::~DesktopApp() {
    // The renderer's GPU objects go while their context is still current.
    if (_host) _host->Quit();
    // Both hold a plain pointer to the renderer, so they let go of it before it is destroyed.
    Figures::ContourBuilder::UseRenderer(nullptr);
    Platform::CameraRenderingUtility::UseRenderer(nullptr);
    _renderer.reset();
    _host.reset();
    // The context goes only now, after the renderer, and before the window it was made for.
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    if (_sdlStarted) SDL_Quit();
}

// Starts SDL and makes the window with a current OpenGL context. On failure it prints the reason
// and returns false; what was already made stays in the fields for the destructor to free.
bool DesktopApp::OpenWindow() {
    // Touches arrive as touches only; SDL would otherwise also report each as a mouse click
    // and every finger would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        Print(std::string("cannot start the video system: ") + SDL_GetError());
        return false;
    }
    _sdlStarted = true;
    // SDL reads these attributes when the window and context are made, so setting them later would
    // have no effect.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    _window = SDL_CreateWindow("kelvo3d", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, _options.Width,
                               _options.Height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
        Print(std::string("cannot open the window: ") + SDL_GetError());
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        Print(std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    // Trusted only if the driver both accepts the interval and reports it back; otherwise Run
    // paces the frames itself.
    _vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
    _clear.Load();
    // SDL starts with text input on; it stays off unless a text field has the focus, so that
    // the letter keys steer the phone.
    SDL_StopTextInput();
    return true;
}

// Reads the window's present size and passes a change on to the screen, its density and the
// renderer. The first call comes before the renderer exists, which is why that pointer is checked;
// the renderer is then created with the size stored here.
void DesktopApp::UpdateDrawableSize() {
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(_window, &drawableWidth, &drawableHeight);
    // A zero size would cause a division by zero in the scale below, so the last good size is
    // kept.
    if (windowWidth <= 0 || windowHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0) return;
    if (windowWidth == _windowWidth && windowHeight == _windowHeight && drawableWidth == _drawableWidth &&
        drawableHeight == _drawableHeight)
        return;
    _windowWidth = windowWidth;
    _windowHeight = windowHeight;
    _drawableWidth = drawableWidth;
    _drawableHeight = drawableHeight;
    _pixelScale = {static_cast<float>(drawableWidth) / static_cast<float>(windowWidth),
                   static_cast<float>(drawableHeight) / static_cast<float>(windowHeight)};
    Platform::Screen::SetSize(drawableWidth, drawableHeight);
    // Density follows the pixel scale: at a scale of 2 the 210 points per inch become 420 pixels
    // per inch.
    _host->GetScreen().Dpi = POINTS_PER_INCH * _pixelScale.x;
    if (_renderer) _renderer->Resize(drawableWidth, drawableHeight);
}

// Gives the window the shape the current scene asks for. Without `force` it acts only when the
// request has changed, so calling it every frame is cheap; `force` is for when the window itself
// has changed under an unchanged request.
void DesktopApp::EnforceOrientation(bool force) {
    const Platform::ScreenOrientation requested = Platform::Screen::Orientation();
    if (!force && _appliedOrientation == requested) return;
    _appliedOrientation = requested;
    int width = 0, height = 0;
    SDL_GetWindowSize(_window, &width, &height);
    const auto [wantedWidth, wantedHeight] = WindowSizeFor(requested, width, height, _userLandscape);
    if (wantedWidth != width || wantedHeight != height) {
        // Noted before the resize event is handled, so HandleWindowEvent can recognise this size
        // as the app's own.
        _sizeSet = {wantedWidth, wantedHeight};
        SDL_SetWindowSize(_window, wantedWidth, wantedHeight);
    }
    UpdateDrawableSize();
}

// Turns the pretend phone by swapping the window's width and height: 540 by 960 becomes 960 by
// 540, and the user's wish becomes landscape. Scenes that hold one orientation refuse it with a
// message.
void DesktopApp::Rotate() {
    const Platform::ScreenOrientation requested = Platform::Screen::Orientation();
    if (!CanRotate(requested)) {
        Print("this scene keeps the " + std::string(Platform::ToString(requested)) + " orientation");
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(_window, &width, &height);
    _userLandscape = height > width;
    _sizeSet = {height, width};
    SDL_SetWindowSize(_window, height, width);
    UpdateDrawableSize();
}

void DesktopApp::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: _running = false; break;
        case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
        case SDL_KEYDOWN: HandleKey(event.key); break;
        case SDL_TEXTINPUT: Platform::SystemKeyboard::TypeText(event.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL makes up from touches are dropped here as well, since the
            // finger events already report them.
            if (event.button.which != SDL_TOUCH_MOUSEID) HandleMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) HandleMouseMotion(event.motion);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: HandleFinger(event.tfinger); break;
        default: break;
    }
}

void DesktopApp::HandleWindowEvent(const SDL_WindowEvent& event) {
    _redrawRequested = true;
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A new shape counts as the user's wish only if the scene allows rotation, the size is
            // not one the app set and it is not square. Dragging a portrait window to 900 by 600
            // therefore records landscape.
            if (Platform::Screen::Orientation() == Platform::ScreenOrientation::AutoRotation &&
                std::pair{event.data1, event.data2} != _sizeSet && event.data1 != event.data2)
                _userLandscape = event.data1 > event.data2;
            UpdateDrawableSize();
            // A window dragged into the wrong shape while the scene holds one orientation
            // snaps back to it.
            EnforceOrientation(true);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // The flag makes the host hear of one pause for each minimise, even if the event
            // repeats.
            if (!_paused) {
                _paused = true;
                // Touches end before the pause, since the mouse or finger may be lifted while the
                // window is away.
                CancelAllTouches();
                _host->SetPaused(true);
            }
            break;
        // The window may come back through any of these events, and whichever arrives first
        // resumes the host.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            if (_paused) {
                _paused = false;
                _host->SetPaused(false);
            }
            break;
        // The release may go to another window, which would leave a finger held down here for
        // good.
        case SDL_WINDOWEVENT_FOCUS_LOST: CancelAllTouches(); break;
        case SDL_WINDOWEVENT_LEAVE:
            // Without a pointer over the window, Tap uses the window's centre.
            _hover.reset();
            break;
        case SDL_WINDOWEVENT_CLOSE: _running = false; break;
        default: break;
    }
}

// Handles the keys that act once per press; movement keys are polled in MoveDeviceByKeys instead.
// The order of the checks matters: F1 and F12 work everywhere, then a focused text field takes the
// rest, and only then do letters and digits act as commands.
void DesktopApp::HandleKey(const SDL_KeyboardEvent& event) {
    const SDL_Scancode key = event.keysym.scancode;
    if (key == SDL_SCANCODE_F1) {
        if (!event.repeat) std::fputs(DESKTOP_HELP, stdout);
        return;
    }
    if (key == SDL_SCANCODE_F12) {
        if (!event.repeat) _screenshotRequested = true;
        return;
    }
    // Characters themselves arrive as text input events, so only the editing keys are handled
    // here. Repeats get through on purpose: holding Backspace keeps deleting.
    if (Platform::SystemKeyboard::FocusedField()) {
        if (key == SDL_SCANCODE_BACKSPACE) Platform::SystemKeyboard::Backspace();
        if (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) Platform::SystemKeyboard::Submit();
        return;
    }
    if (event.repeat) return;
    switch (key) {
        case SDL_SCANCODE_O: Rotate(); break;
        case SDL_SCANCODE_R: ResetDevice(); break;
        case SDL_SCANCODE_T: Tap(2); break;
        case SDL_SCANCODE_Y: Tap(3); break;
        case SDL_SCANCODE_P: TogglePen(); break;
        case SDL_SCANCODE_C: ClearInk(); break;
        case SDL_SCANCODE_1:
        case SDL_SCANCODE_2:
        case SDL_SCANCODE_3:
        case SDL_SCANCODE_4:
        case SDL_SCANCODE_5:
            // The scancodes for 1 to 5 are consecutive, so key 3 gives an offset of 2 and the
            // character '3'.
            if (const auto type = PrimitiveForDigit(static_cast<char>('1' + (key - SDL_SCANCODE_1)))) {
                std::string why;
                if (PressPrimitiveButton(*type, &why))
                    Print("created a " + std::string(PrimitiveName(*type)) + " from its primitive button");
                else
                    Print("cannot create a " + std::string(PrimitiveName(*type)) + ": " + why);
            }
            break;
        default: break;
    }
}

// Gives the right button to looking around, the left button to the pen when it can draw, and what
// remains to finger gestures. A press opens a gesture and puts its fingers down; the matching
// release moves them to their last place and lifts them.
void DesktopApp::HandleMouseButton(const SDL_MouseButtonEvent& event, bool down) {
    const Vector2 point = ToScreen(static_cast<float>(event.x), static_cast<float>(event.y));
    if (event.button == SDL_BUTTON_RIGHT) {
        _looking = down;
        return;
    }
    if (event.button != SDL_BUTTON_LEFT && event.button != SDL_BUTTON_MIDDLE) return;
    // The pen draws only where there is a room; after the Designer closes a click is a touch again.
    if (event.button == SDL_BUTTON_LEFT && (_inking || (down && _pen && !_drag && Platform::InkLayer::Find()))) {
        // A stroke already begun comes here even if the pen was switched off during the drag, so
        // its release still ends it.
        if (down) {
            // A press always starts a stroke of its own, even if a release went missing.
            if (auto* ink = Platform::InkLayer::Find()) ink->EndStroke();
            _inking = true;
        }
        Ink(point, !down);
        return;
    }
    if (down) {
        if (_drag) return;  // one gesture at a time; the other button waits for it to end
        MouseDrag drag;
        drag.Button = event.button;
        drag.Press = point;
        const SDL_Keymod mods = SDL_GetModState();
        // If several modifiers are held, the first match wins: pan before pinch, pinch before
        // twist.
        if (event.button == SDL_BUTTON_MIDDLE || (mods & KMOD_ALT))
            drag.Gesture = MouseGesture::TwoFingerPan;
        else if (mods & KMOD_CTRL)
            drag.Gesture = MouseGesture::Pinch;
        else if (mods & KMOD_SHIFT)
            drag.Gesture = MouseGesture::Twist;
        // Holding D while pressing on a figure starts a duplicating drag. The joystick's button is
        // set before the touch goes down, so it is already set when the host first sees the touch.
        if (event.button == SDL_BUTTON_LEFT && drag.Gesture == MouseGesture::OneFinger &&
            _duplicateKey.BeginDrag(SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_D] != 0, OnFigure(point)))
            Designer::TouchJoystick::SetLeftButtonDown(true);
        // Press and current point are the same at this moment, so the fingers start in their
        // resting positions.
        const auto fingers = GestureFingers(drag.Gesture, point, point, Geometry());
        for (std::size_t i = 0; i < fingers.size(); ++i) {
            const int id = _fingerIds.Acquire(FingerIds::Source::Mouse, static_cast<std::int64_t>(i));
            // A refused touch gives its id back and is not stored, so the later moves and releases
            // deal only with accepted ones.
            if (Input::PressTouch(id, fingers[i])) drag.Fingers.push_back(id);
            else _fingerIds.Release(FingerIds::Source::Mouse, static_cast<std::int64_t>(i));
        }
        _drag = std::move(drag);
        return;
    }
    // The release of a button that did not start the drag must not end it.
    if (!_drag || _drag->Button != event.button) return;
    const auto fingers = GestureFingers(_drag->Gesture, _drag->Press, point, Geometry());
    for (std::size_t i = 0; i < _drag->Fingers.size() && i < fingers.size(); ++i) {
        // The last move comes first, so the touch lifts where the mouse did and not where the
        // previous motion event left it.
        Input::MoveTouch(_drag->Fingers[i], fingers[i]);
        Input::ReleaseTouch(_drag->Fingers[i]);
    }
    _fingerIds.ReleaseAll(FingerIds::Source::Mouse);
    _drag.reset();
    EndDuplicateDrag();
}

// Lets go of the joystick's button only if this drag was duplicating. CancelAllTouches calls it
// too, with or without a drag in progress.
void DesktopApp::EndDuplicateDrag() {
    if (_duplicateKey.Duplicating()) Designer::TouchJoystick::SetLeftButtonDown(false);
    _duplicateKey.EndDrag();
}

// Casts a ray from the camera through the point against the figures' layers alone, so walls and
// floors do not count. Outside the Running phase, or without a main camera, the answer is false.
bool DesktopApp::OnFigure(const Vector2& point) const {
    const Platform::Camera* camera = Platform::Camera::Main();
    if (!camera || _phase != Phase::Running) return false;
    return Platform::Physics::Raycast(camera->ScreenPointToRay(Vector3(point, 0.0f)),
                                      static_cast<float>(Designer::Raycaster::MAX_RAYCAST_DISTANCE),
                                      Designer::Raycaster::FIGURES_MASK)
        .has_value();
}

void DesktopApp::HandleMouseMotion(const SDL_MouseMotionEvent& event) {
    const Vector2 point = ToScreen(static_cast<float>(event.x), static_cast<float>(event.y));
    // Only stored here; the input hook in Run passes on the latest position, so many motion events
    // between two frames cost one UI update.
    _hover = point;
    _hoverChanged = true;
    if (_looking && _phase == Phase::Running) {
        if (auto* device = Device()) {
            // The angles are taken from the device each time and not remembered, so looking
            // continues correctly after R or a key has moved it.
            const DevicePose pose = LookDevice(DevicePose::Looking(device->Position(), device->Forward()),
                                               static_cast<float>(event.xrel), static_cast<float>(event.yrel));
            device->SetPose(pose.Position, Platform::SimulatedDevice::LookRotation(pose.Forward()));
        }
    }
    if (_inking) Ink(point, false);
    if (!_drag) return;
    const auto fingers = GestureFingers(_drag->Gesture, _drag->Press, point, Geometry());
    for (std::size_t i = 0; i < _drag->Fingers.size() && i < fingers.size(); ++i)
        Input::MoveTouch(_drag->Fingers[i], fingers[i]);
}

// SDL gives finger positions as fractions of the window with y down. On a 1000 by 2000 drawable,
// (0.25, 0.25) becomes the pixel (250, 1500).
void DesktopApp::HandleFinger(const SDL_TouchFingerEvent& event) {
    const Vector2 point{event.x * static_cast<float>(_drawableWidth),
                        (1.0f - event.y) * static_cast<float>(_drawableHeight)};
    const auto key = static_cast<std::int64_t>(event.fingerId);
    if (event.type == SDL_FINGERDOWN) {
        const int id = _fingerIds.Acquire(FingerIds::Source::TouchScreen, key);
        if (!Input::PressTouch(id, point)) _fingerIds.Release(FingerIds::Source::TouchScreen, key);
    } else if (event.type == SDL_FINGERMOTION) {
        // A finger whose press was refused or already cancelled has no id, and its later events
        // are ignored.
        if (const auto id = _fingerIds.Find(FingerIds::Source::TouchScreen, key)) Input::MoveTouch(*id, point);
    } else if (const auto id = _fingerIds.Release(FingerIds::Source::TouchScreen, key)) {
        Input::MoveTouch(*id, point);
        Input::ReleaseTouch(*id);
    }
}

// Ends all input in progress when the window loses focus or is minimised. Touches are cancelled,
// not released, because nobody lifted a finger.
void DesktopApp::CancelAllTouches() {
    for (const auto source : {FingerIds::Source::Mouse, FingerIds::Source::TouchScreen})
        for (const int id : _fingerIds.ReleaseAll(source)) Input::CancelTouch(id);
    // With the drag gone, a late button release finds nothing to end and is ignored.
    _drag.reset();
    EndDuplicateDrag();
    _looking = false;
    if (_inking) {
        if (auto* ink = Platform::InkLayer::Find()) ink->EndStroke();
        _inking = false;
    }
}

void DesktopApp::TogglePen() {
    // Without a room the pen would only make every click dead (on the sign-in window, say,
    // where a P typed outside a field lands here).
    if (!_pen && !Platform::InkLayer::Find()) {
        Print("there is no room to draw on here: the pen works in the Designer");
        return;
    }
    // Turning the pen off needs no room, so it cannot stay on after the Designer closes.
    _pen = !_pen;
    Print(_pen ? "pen on: a left drag draws ink on the room's surfaces (C clears it, P for touches again)"
               : "pen off: a left drag is a finger again");
    // The status is unchanged; setting it again refreshes the pen mark in the title.
    SetTitle(_status);
}

void DesktopApp::ClearInk() {
    auto* ink = Platform::InkLayer::Find();
    if (!ink) {
        Print("there is no ink to clear here (no room is loaded)");
        return;
    }
    // Counted before the clear, since the message reports how many strokes went.
    const std::size_t strokes = ink->StrokeCount();
    ink->Clear();
    // Ends the drag's claim on the ink too, so moving on with the button held does not start a new
    // stroke.
    _inking = false;
    Print("cleared " + std::to_string(strokes) + (strokes == 1 ? " stroke" : " strokes") + " of ink");
}

// Adds a point to the current stroke, and ends the stroke when `last` is set. The end is handled
// even if the room or camera has vanished meanwhile; otherwise `_inking` would stay true and claim
// later clicks.
void DesktopApp::Ink(Vector2 point, bool last) {
    auto* ink = Platform::InkLayer::Find();
    const Platform::Camera* camera = Platform::Camera::Main();
    if (ink && camera && _phase == Phase::Running) ink->ExtendStroke(*camera, {point});
    if (!last) return;
    if (ink) ink->EndStroke();
    _inking = false;
}

// Plays a tap with several fingers, T for two and Y for three, around the mouse or the window's
// centre. The spacing is in points, so at a scale of 2 the 40 becomes 80 pixels.
void DesktopApp::Tap(int fingerCount) {
    if (_drag) return;  // the mouse's fingers are down; a tap would reuse their ids
    const Vector2 point = _hover.value_or(Vector2(_drawableWidth * 0.5f, _drawableHeight * 0.5f));
    const auto fingers = TapFingers(fingerCount, point, TAP_SPACING_POINTS * _pixelScale.x);
    std::vector<int> pressed;
    for (std::size_t i = 0; i < fingers.size(); ++i) {
        const int id = _fingerIds.Acquire(FingerIds::Source::Mouse, static_cast<std::int64_t>(i));
        if (Input::PressTouch(id, fingers[i])) pressed.push_back(id);
    }
    // Input shows a press and a release queued between two frames on consecutive frames: a tap.
    for (const int id : pressed) Input::ReleaseTouch(id);
    _fingerIds.ReleaseAll(FingerIds::Source::Mouse);
}

// Creates a figure where the screen point meets a surface and prints the outcome. Only success
// sets `_placed`, so after a failure AdvanceAutomation tries again on a later frame.
void DesktopApp::PlaceAt(Document::KelvoPrimitiveType type, Vector2 screenPoint) {
    std::string why;
    if (Figures::PrimitiveActor* actor = PlacePrimitiveAt(type, screenPoint, &why)) {
        const Vector3 at = actor->Object().GetTransform().Position();
        char text[96];
        std::snprintf(text, sizeof text, "placed a %s at (%.2f, %.2f, %.2f)", std::string(PrimitiveName(type)).c_str(),
                      at.x, at.y, at.z);
        Print(text);
        _placed = true;
    } else {
        Print("cannot place a " + std::string(PrimitiveName(type)) + ": " + why);
    }
}

// Puts the device back at the room's starting place. Without a room it quietly does nothing.
void DesktopApp::ResetDevice() {
    auto* device = Device();
    auto* session = _host->FindObjectOfType<Platform::ARSession>();
    if (!device || !session || !session->GetEnvironment()) return;
    device->MoveToStart(*session->GetEnvironment());
}

// Moves the device while keys are held, by reading the keyboard's state once per frame; key events
// alone would give one step per press. It stays off while a text field has the focus, so typing
// does not walk the phone.
void DesktopApp::MoveDeviceByKeys(double seconds) {
    if (_phase != Phase::Running || Platform::SystemKeyboard::FocusedField()) return;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // SDL reports 1 for a held key and 0 otherwise: D alone gives 1, A alone gives -1, and both
    // together cancel out.
    const auto axis = [keys](SDL_Scancode negative, SDL_Scancode positive) {
        return static_cast<float>(keys[positive]) - static_cast<float>(keys[negative]);
    };
    // Passing through the duplicate key lets it filter the movement, since D both steers and
    // duplicates.
    const Vector3 move = _duplicateKey.CameraMove({axis(SDL_SCANCODE_A, SDL_SCANCODE_D),
                                                   axis(SDL_SCANCODE_Q, SDL_SCANCODE_E),
                                                   axis(SDL_SCANCODE_S, SDL_SCANCODE_W)});
    if (move == Vector3(0.0f) || seconds <= 0.0) return;
    auto* device = Device();
    if (!device) return;
    // The elapsed time goes in with the direction, so speed does not depend on the frame rate.
    const DevicePose pose = MoveDevice(DevicePose::Looking(device->Position(), device->Forward()), move, seconds);
    device->SetPose(pose.Position, Platform::SimulatedDevice::LookRotation(pose.Forward()));
}

// Compares the wanted state with SDL's own, so SDL is called only on a change of focus.
void DesktopApp::SyncTextInput() {
    const bool typing = Platform::SystemKeyboard::FocusedField() != nullptr;
    if (typing == static_cast<bool>(SDL_IsTextInputActive())) return;
    if (typing) SDL_StartTextInput();
    else SDL_StopTextInput();
}

// Moves the app through its phases, once per frame after the host's tick. It watches for results
// instead of being called back: the state of the main scene's initialiser, then the presence of a
// simulated device.
void DesktopApp::AdvancePhase() {
    if (_phase == Phase::StartingUp) {
        auto* init = _host->FindObjectOfType<Shell::MainInit>();
        if (!init) return;
        if (init->State() == Shell::MainInit::StartupState::Failed) {
            Print("start-up failed (the log says why); the main scene stays up");
            SetTitle("start-up failed");
            // Leaving StartingUp makes sure the failure is printed once and not on every frame.
            _phase = Phase::Running;
            return;
        }
        if (init->State() != Shell::MainInit::StartupState::Completed) return;
        if (_options.Onboarding) {
            // The pages end with the sign-in window, as on a first start.
            UI::UiManager::LoadingWindow().SetActive(false);
            // Loading goes on in the background as the host ticks; nothing here waits for it.
            Platform::Forget(AppServices::ScenesManager::LoadOnboardingScene(), "onboarding");
            SetTitle("onboarding");
            _phase = Phase::Home;
            return;
        }
        if (_options.NewScene) {
            OpenDesigner();
            return;
        }
        SetTitle("Kelvo3D");
        Print("start-up complete: onboarding and the sign-in window for a new user, the dashboard for a signed-in one");
        _phase = Phase::Home;
        return;
    }
    // Whichever way the Designer opens (the dashboard, --new-scene), it gets the room's light.
    if ((_phase == Phase::Home || _phase == Phase::OpeningDesigner) && Device()) {
        // The device alone is enough to enter Running; the light is copied only if the session
        // already has its environment.
        if (auto* session = _host->FindObjectOfType<Platform::ARSession>(); session && session->GetEnvironment()) {
            const Platform::EnvironmentLight& light = session->GetEnvironment()->Light;
            _renderer->Lighting().Direction = light.Direction;
            _renderer->Lighting().Color = light.Color;
            _renderer->Lighting().Ambient = light.Ambient;
            _redrawRequested = true;
        }
        SetTitle(_options.NewScene ? "new Designer scene" : "Designer");
        Print("Designer open in the '" + _options.Environment + "' environment; F1 lists the keys");
        _phase = Phase::Running;
        return;
    }
    // Back home (the Designer unloaded): the dashboard's mouse and keys again.
    if (_phase == Phase::Running && !Device() && !_options.NewScene) _phase = Phase::Home;
}

// Starts loading an empty Designer and returns at once. AdvancePhase takes over from
// OpeningDesigner when the scene's device appears.
void DesktopApp::OpenDesigner() {
    UI::UiManager::LoadingWindow().SetActive(false);
    Platform::Forget(AppServices::ScenesManager::LoadEmptyDesignerScene(), "empty designer scene");
    Print("opening a new empty Designer scene");
    _phase = Phase::OpeningDesigner;
}

// Carries out the command line's automatic placing and timed quit. The name in `Place` must have
// been checked beforehand, because its parsed value is used without a test.
void DesktopApp::AdvanceAutomation(double openSeconds) {
    if (!_options.Place.empty() && !_placed && _phase == Phase::Running) {
        Platform::Vector3 normal{0.0f}, point{0.0f};
        const Vector2 centre{_drawableWidth * 0.5f, _drawableHeight * 0.5f};
        // Tried every frame until the tracker offers a surface there; quietly, since early
        // frames are expected to miss.
        if (Designer::ARRaycastManagerWrapper::RaycastAll(centre, normal, point, false))
            PlaceAt(*ParsePrimitiveName(_options.Place), centre);
    }
    // The time counts from just before the loop began, so start-up and scene loading are included.
    if (_options.QuitAfterSeconds && openSeconds >= *_options.QuitAfterSeconds) _running = false;
}

// Draws the UI over the main camera's view, or over an empty background if there is no main
// camera. The bare clear comes last, for when even the spare camera is missing.
void DesktopApp::RenderFrame(const Platform::UiDrawList& ui) {
    if (Platform::Camera* camera = Platform::Camera::Main()) {
        _renderer->Render(*camera, &ui);
        return;
    }
    // A screen of windows only (the onboarding before any scene) still shows its UI: over the
    // empty background of a camera that draws no layer.
    if (!_uiCamera) {
        auto& object = Platform::SceneObject::Create("WindowUiCamera");
        _uiCamera = &object.AddComponent<Platform::Camera>();
        // No layer passes a zero mask, so this camera contributes its background alone.
        _uiCamera->CullingMask = 0;
        _uiCamera->BackgroundColor = {NO_CAMERA_CLEAR[0], NO_CAMERA_CLEAR[1], NO_CAMERA_CLEAR[2], NO_CAMERA_CLEAR[3]};
    }
    if (Platform::Camera* camera = _uiCamera.Get()) {
        _renderer->Render(*camera, &ui);
        return;
    }
    // Without a clear the swap would show whatever the back buffer happened to hold.
    _clear.Run(NO_CAMERA_CLEAR);
}

// Writes the picture just rendered as a PNG; an empty error text means success. Run calls it
// between drawing and the swap, because OpenGL leaves the back buffer undefined after a swap.
bool DesktopApp::SaveScreenshot(const std::filesystem::path& path) {
    const std::string error = Platform::WritePng(path, _renderer->ReadPixels());
    if (!error.empty()) {
        Print("cannot save the screenshot " + path.string() + ": " + error);
        return false;
    }
    Print("screenshot " + path.string());
    return true;
}

void DesktopApp::SetTitle(const std::string& status) {
    // Remembered so TogglePen can rebuild the title with the same status.
    _status = status;
    const std::string pen = _pen ? " — pen on (P)" : "";
    SDL_SetWindowTitle(_window, ("kelvo3d — " + status + pen + " — F1: keys").c_str());
}

// Sets everything up, runs the loop until something clears `_running`, and returns the exit code:
// 1 if set-up, the requested placing or the quit screenshot failed, else 0.
int DesktopApp::Run() {
    // The host comes first because UpdateDrawableSize writes the density into its screen.
    _host = std::make_unique<Platform::Host>();
    try {
        // The result is not used here: loading it now makes a bad environment fail before a window
        // opens.
        Platform::LoadEnvironment(Platform::EnvironmentPath(_options.Environment));
    } catch (const std::exception& e) {
        Print(std::string("cannot read the environment: ") + e.what());
        return 1;
    }
    Shell::SetDesignerEnvironment(_options.Environment);
    if (!OpenWindow()) return 1;
    UpdateDrawableSize();
    _renderer = Platform::Renderer::CreateForCurrentContext(_drawableWidth, _drawableHeight);
    // Sketch captures go through the window's own context: another could not be current beside it.
    Figures::ContourBuilder::UseRenderer(_renderer.get());
    // Setting the pointers before the null check does no harm, since null is also what the
    // destructor passes to unset them.
    Platform::CameraRenderingUtility::UseRenderer(_renderer.get());
    if (!_renderer) {
        Print("cannot render into the window's OpenGL context (the log says why)");
        return 1;
    }
    std::fputs(DESKTOP_HELP, stdout);
    SetTitle("starting");

    Shell::InstallApplication(*_host);
    if (_options.Viewer) {
        // The viewer flow has its own scenes and none of the main scene's start-up.
        _host->LoadSceneNow(AppServices::ScenesManager::GetSceneName(AppServices::SceneType::ViewerMenu),
                            Platform::LoadSceneMode::Single);
        SetTitle("viewer");
        Print("viewer menu open: type the name of a Team and press the button to watch it");
        _phase = Phase::Running;
    } else {
        // A device decides at start-up between the first-run pages and the dashboard; a new scene
        // or the pages asked for on the command line take its place.
        Shell::MainControllers::SetSignInDecisionAtStart(!_options.NewScene && !_options.Onboarding);
        _host->LoadSceneNow(AppServices::ScenesManager::GetSceneName(AppServices::SceneType::Main),
                            Platform::LoadSceneMode::Single);
    }
    // The first scene may already have asked for an orientation while loading, so the window takes
    // that shape before the first frame.
    EnforceOrientation(true);
    _host->AddInputHook([this] {
        // The mouse hovers the UI once per frame, at the same stage as the touches.
        if (_hover && _hoverChanged) Platform::EventSystem::PointerMove(Platform::EventSystem::MOUSE_POINTER_ID, *_hover);
        _hoverChanged = false;
    });

    const std::filesystem::path screenshotFolder =
        _options.ScreenshotFolder.empty() ? DefaultScreenshotFolder() : _options.ScreenshotFolder;
    const Clock::time_point opened = Clock::now();
    Clock::time_point last = opened;
    while (_running) {
        SDL_Event event;
        if (_paused) {
            // Nothing runs while minimised, as on a phone in the background; wait for the
            // window instead of spinning.
            if (SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
            // Resets the clock so the time spent minimised does not reach the first tick
            // afterwards.
            last = Clock::now();
            continue;
        }
        // Nothing changed on screen last frame: sleep until an event or the idle tick instead
        // of drawing the same picture again.
        if (!_drewLastFrame && SDL_WaitEventTimeout(&event, IDLE_WAIT_MILLISECONDS)) HandleEvent(event);
        while (SDL_PollEvent(&event)) HandleEvent(event);

        const Clock::time_point now = Clock::now();
        // Limits the step after a long stall, so movement and timers do not leap.
        const double seconds = ClampFrameSeconds(std::chrono::duration<double>(now - last).count());
        last = now;
        // Done before the tick, so the host sees the device's new pose in the same frame.
        MoveDeviceByKeys(seconds);
        _host->Tick(seconds);
        // These checks follow the tick because it may have changed the focus, the requested
        // orientation or the loaded scenes.
        SyncTextInput();
        EnforceOrientation(false);
        AdvancePhase();
        AdvanceAutomation(std::chrono::duration<double>(now - opened).count());

        const Platform::UiDrawList ui = Platform::UiRenderer::Build();
        const std::uint64_t fingerprint = FrameFingerprint(*_host, Platform::Camera::Main(), ui);
        // Quitting may be decided earlier in this same pass; the quit screenshot is then taken
        // from this last frame, drawn even if nothing changed.
        const bool screenshot = _screenshotRequested || (!_running && _options.ScreenshotOnQuit);
        _drewLastFrame = _redrawRequested || screenshot || fingerprint != _drawnFingerprint;
        // Skips the swap as well, so the window keeps its last picture, and the next pass starts
        // by waiting.
        if (!_drewLastFrame) continue;
        _redrawRequested = false;
        _drawnFingerprint = fingerprint;
        RenderFrame(ui);
        // Cleared before saving, so a failed save is reported once and not tried again on every
        // frame.
        if (_screenshotRequested) {
            _screenshotRequested = false;
            SaveScreenshot(NextScreenshotPath(screenshotFolder, TimeStamp()));
        }
        if (!_running && _options.ScreenshotOnQuit && !SaveScreenshot(*_options.ScreenshotOnQuit)) _exitCode = 1;
        SDL_GL_SwapWindow(_window);
        if (!_vsync) {
            // Without vsync (virtual displays) the loop would spin; keep it near a display's rate.
            const double spent = std::chrono::duration<double>(Clock::now() - now).count();
            // The delay is cut to whole milliseconds: after 6 ms of work, about 10.7 remain and it
            // sleeps 10.
            if (spent < PACED_FRAME_SECONDS) SDL_Delay(static_cast<Uint32>((PACED_FRAME_SECONDS - spent) * 1000.0));
        }
    }
    if (!_options.Place.empty() && !_placed) {
        Print("no " + _options.Place + " was placed: no surface was found at the window centre");
        _exitCode = 1;
    }
    // Stops the host while the window and its context still exist; the destructor calls Quit again
    // for the paths that return early.
    _host->Quit();
    return _exitCode;
}

}  // namespace

// Keeps the app on the stack, so its window, context and host are torn down before the exit code
// reaches the caller.
int RunDesktop(const DesktopOptions& options) {
    DesktopApp app(options);
    return app.Run();
}

}  // namespace Kelvo3D::Desktop
