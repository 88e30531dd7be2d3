#include "shell/script/ScriptRunner.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "app/AppConfig.h"
#include "app/CapturingAnalyticsSink.h"
#include "app/KelvoAnalytics.h"
#include "app/ModalWindow.h"
#include "app/PrefStorage.h"
#include "app/UiManager.h"
#include "app/ScenesManager.h"
#include "app/SceneInitializers.h"
#include "app/StartupServices.h"
#include "designer/ARRaycastManagerWrapper.h"
#include "designer/FiguresManager.h"
#include "platform/ar/InkLayer.h"
#include "designer/TouchJoystick.h"
#include "document/Guid.h"
#include "document/KelvoSceneParser.h"
#include "export/ObjectExporter.h"
#include "figures/FigureMaterials.h"
#include "platform/ar/Environment.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/input/Input.h"
#include "platform/io/AtomicFile.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiRenderer.h"
#include "shell/DesignerScene.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/emoji/EmojiController.h"
#include "ui/designer_window/FigureSurfacePalette.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/MaterialSwatch.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "shell/KelvoStartupServices.h"
#include "shell/script/ScriptState.h"

namespace Kelvo3D::Shell {

using Platform::Input;
using Platform::Vector2;

namespace {

// Gesture timings, in frames of 1/60 s.
constexpr int TAP_HOLD_FRAMES = 2;
constexpr int DOUBLE_TAP_GAP_FRAMES = 6;  // from the first lift to the second press
constexpr double DEFAULT_DRAG_SECONDS = 0.5;
constexpr int DRAG_HOLD_FRAMES = 12;  // 0.2 s, past the 0.1 s press a drag needs
constexpr int TWO_FINGER_FRAMES = 30;     // pinch and twist
// Two-finger gestures and multi-finger taps place their fingers this far apart (fractions of the width).
constexpr float TWIST_RADIUS = 0.15f;
constexpr float MULTI_TAP_SPACING = 0.06f;
// A drawn stroke moves at most this far per frame (fraction of the width).
constexpr float DRAW_STEP = 0.02f;

// The Designer window's widgets behind the panel-button commands.
constexpr const char* PRIMITIVE_BUTTONS = "MainWindow/FigureActor/PrimitiveButtons";
constexpr const char* JOYSTICK_LEFT = "MainWindow/TouchJoystick/BtnLeft";
constexpr const char* JOYSTICK_RIGHT = "MainWindow/TouchJoystick/BtnRight";
constexpr const char* GROUP_BUTTON = "MainWindow/GroupPanel/BtnGroup";
// Each joystick button is pressed with a pointer of its own, so both can be held while a finger
// on the scene drags.
constexpr int JOYSTICK_LEFT_POINTER = 9;
constexpr int JOYSTICK_RIGHT_POINTER = 8;

std::filesystem::path TemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for " + prefix);
    return pattern;
}

// Scrolls the row holding `widget` until the widget lies wholly inside the row's viewport, as a
// user swipes a palette row before tapping a swatch further along.
void ScrollIntoView(Platform::SceneObject& widget) {
    auto* rect = widget.GetComponent<Platform::RectTransform>();
    if (!rect) return;
    for (Platform::SceneObject* parent = widget.Parent(); parent; parent = parent->Parent()) {
        auto* scroll = parent->GetComponent<Platform::ScrollRect>();
        if (!scroll) continue;
        Platform::RectTransform* viewport =
            scroll->Viewport ? scroll->Viewport.Get() : parent->GetComponent<Platform::RectTransform>();
        if (!viewport) return;
        auto inside = [&] {
            const Platform::UiRect view = viewport->ScreenRect(), item = rect->ScreenRect();
            return item.X >= view.X - 0.5f && item.X + item.Width <= view.X + view.Width + 0.5f &&
                   item.Y >= view.Y - 0.5f && item.Y + item.Height <= view.Y + view.Height + 0.5f;
        };
        constexpr int STEPS = 40;
        const Vector2 start = scroll->NormalizedPosition();
        for (int i = 0; i <= STEPS && !inside(); ++i) {
            const float t = static_cast<float>(i) / STEPS;
            scroll->SetNormalizedPosition({scroll->Horizontal ? t : start.x, scroll->Vertical ? 1.0f - t : start.y});
        }
        scroll->StopMovement();
        return;
    }
}

std::string SwatchPath(Document::KelvoMaterialType type, const std::string& name) {
    auto* window = Platform::Host::Current().FindObjectOfType<UI::DesignerWindow>();
    auto* palette = window ? window->FindPanel<UI::FigureSurfacePalette>() : nullptr;
    UI::MaterialSwatch* swatch = palette ? palette->Swatch(type) : nullptr;
    if (!swatch) throw std::runtime_error("the palette has no swatch for '" + name + "'");
    ScrollIntoView(swatch->Object());
    return Platform::WidgetPath(swatch->Object());
}

class LineLog final : public Platform::LogSink {
public:
    void Write(Platform::LogLevel level, std::string_view message) override {
        std::lock_guard lock(_mutex);
        _lines.push_back(std::string(Platform::ToString(level)) + ": " + std::string(message));
    }
    std::vector<std::string> Take(bool clear) {
        std::lock_guard lock(_mutex);
        std::vector<std::string> lines = _lines;
        if (clear) _lines.clear();
        return lines;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    if (const std::string fault = Platform::AtomicFile::Replace(path, bytes); !fault.empty())
        throw std::runtime_error(fault);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read '" + path.string() + "'");
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

struct ScriptRunner::Impl {
    Platform::Host& Host;
    ScriptRunOptions Options;
    LineLog Log;
    std::unique_ptr<Platform::Renderer> Renderer;
    bool RendererFailed = false;
    std::vector<std::filesystem::path> Written;
    int Frames = 0;
    std::string SceneId;
    std::string SceneName;
    // What the user confirmed in the last `dialog`, empty before any.
    std::string DialogAnswer;
    const ScriptCommand* Command = nullptr;

    // Every analytics event of the run, in order.
    std::shared_ptr<App::CapturingAnalyticsSink> Analytics = std::make_shared<App::CapturingAnalyticsSink>();

    ScriptState::ScriptValues Values() const {
        std::string events;
        for (const std::string& event : Analytics->Events()) events += (events.empty() ? "" : ",") + event;
        return {{"dialogAnswer", DialogAnswer}, {"analytics", events}};
    }

    Impl(Platform::Host& host, ScriptRunOptions options) : Host(host), Options(std::move(options)) {
        Platform::Log::AddSink(&Log);
        App::KelvoAnalytics::AddSink(Analytics);
    }
    ~Impl() {
        Renderer.reset();
        Platform::Log::RemoveSink(&Log);
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            Host.Tick(FRAME_SECONDS);
            ++Frames;
        }
    }

    template <typename Predicate>
    void RunUntil(Predicate done, const std::string& what) {
        for (int i = 0; i < LOAD_FRAME_LIMIT && !done(); ++i) Step(1);
        if (!done()) throw std::runtime_error(what + " did not happen within " + std::to_string(LOAD_FRAME_LIMIT) + " frames");
    }

    template <typename T>
    void Await(Platform::Task<T>& task, const std::string& what) {
        RunUntil([&] { return task.IsDone(); }, what);
        task.Result();  // carries the task's failure
    }

    std::filesystem::path Input(const std::string& text) const {
        const std::filesystem::path path(text);
        if (path.is_absolute()) return path;
        return (Options.ScriptFolder.empty() ? std::filesystem::current_path() : Options.ScriptFolder) / path;
    }
    std::filesystem::path Output(const std::string& text) const {
        const std::filesystem::path path(text);
        if (path.is_absolute()) return path;
        return (Options.OutFolder.empty() ? std::filesystem::current_path() : Options.OutFolder) / path;
    }
    void Wrote(const std::filesystem::path& path) { Written.push_back(path); }

    [[noreturn]] void Fail(const std::string& why) const { throw ScriptError(Command->Line, Command->Name + ": " + why); }

    // Screen pixels (origin bottom-left) of a script position (fractions from the top-left).
    static Vector2 Pixels(double x, double y) {
        return {static_cast<float>(x * Platform::Screen::Width()), static_cast<float>((1.0 - y) * Platform::Screen::Height())};
    }
    static float Width() { return static_cast<float>(Platform::Screen::Width()); }

    void Down(int finger, Vector2 position) {
        if (!Input::PressTouch(finger, position)) Fail("finger " + std::to_string(finger) + " is already down");
    }
    void MoveTo(int finger, Vector2 position) {
        if (!Input::MoveTouch(finger, position)) Fail("finger " + std::to_string(finger) + " is not down");
    }
    void Up(int finger) {
        if (!Input::ReleaseTouch(finger)) Fail("finger " + std::to_string(finger) + " is not down");
    }
    void RequireFree(int fingers) {
        for (int f = 0; f < fingers; ++f)
            if (Input::IsFingerDown(f)) Fail("needs finger " + std::to_string(f) + ", which is down (lift it first)");
    }

    // Fingers go down together, stay `holdFrames`, lift together; the frame after shows them ended.
    void TapFingers(const std::vector<Vector2>& positions, int holdFrames) {
        RequireFree(static_cast<int>(positions.size()));
        for (std::size_t f = 0; f < positions.size(); ++f) Down(static_cast<int>(f), positions[f]);
        Step(std::max(1, holdFrames));
        for (std::size_t f = 0; f < positions.size(); ++f) Up(static_cast<int>(f));
        Step(1);
    }

    // Two fingers whose positions at progress t ∈ [0, 1] are given, over `frames` steps.
    template <typename Place>
    void TwoFingers(Place place, int frames) {
        RequireFree(2);
        auto [a0, b0] = place(0.0f);
        Down(0, a0);
        Down(1, b0);
        Step(1);
        for (int k = 1; k <= frames; ++k) {
            auto [a, b] = place(static_cast<float>(k) / static_cast<float>(frames));
            MoveTo(0, a);
            MoveTo(1, b);
            Step(1);
        }
        Up(0);
        Up(1);
        Step(1);
    }

    void Stroke(const std::vector<Vector2>& points, const std::vector<int>& framesPerSegment, int holdFrames = 0) {
        RequireFree(1);
        Down(0, points.front());
        Step(1 + holdFrames);
        for (std::size_t s = 0; s + 1 < points.size(); ++s) {
            const int n = framesPerSegment[s];
            for (int k = 1; k <= n; ++k) {
                MoveTo(0, glm::mix(points[s], points[s + 1], static_cast<float>(k) / static_cast<float>(n)));
                Step(1);
            }
        }
        Up(0);
        Step(1);
    }

    Designer::FiguresManager& RequireDesigner() {
        // Looked up, never made: the manager's own instance accessor would create one outside the designer.
        auto* manager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>();
        if (!manager || !manager->FiguresStorage() || !manager->FigureCreator())
            Fail("no scene is open in the designer (use new-scene or open-document first)");
        return *manager;
    }

    void UnloadDesignerIfLoaded() {
        // A new scene starts with no joystick button held, as a fresh panel would.
        Designer::TouchJoystick::Reset();
        if (!App::ScenesManager::IsLoaded(App::SceneType::Designer)) return;
        auto unload = App::ScenesManager::UnloadDesignerScene();
        Await(unload, "unloading the designer");
    }

    void WaitForDesigner() {
        RunUntil(
            [] {
                auto* manager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>();
                return App::ScenesManager::IsLoaded(App::SceneType::Designer) && manager && manager->FiguresStorage();
            },
            "loading the designer");
    }

    void Screenshot(const std::filesystem::path& path) {
        if (!Renderer && !RendererFailed) {
            Renderer = Platform::Renderer::CreateOffscreen(Platform::Screen::Width(), Platform::Screen::Height());
            RendererFailed = !Renderer;
        }
        if (!Renderer) Fail("no off-screen renderer here (EGL with OpenGL 3.3 core is not available)");
        auto* camera = Platform::Camera::Main();
        // A screen of windows only (the onboarding) has no camera: its picture is the UI over black.
        Platform::SceneObject* standIn = nullptr;
        if (!camera) {
            standIn = &Platform::SceneObject::Create("ScreenshotCamera");
            camera = &standIn->AddComponent<Platform::Camera>();
            camera->CullingMask = 0;
        }
        struct DropStandIn {
            Platform::SceneObject* Object;
            ~DropStandIn() {
                if (Object) Platform::SceneObject::Destroy(*Object);
            }
        } dropStandIn{standIn};
        if (Renderer->Width() != Platform::Screen::Width() || Renderer->Height() != Platform::Screen::Height())
            Renderer->Resize(Platform::Screen::Width(), Platform::Screen::Height());
        Platform::UiDrawList ui;
        Platform::UiRenderer::Build(ui);
        Renderer->Render(*camera, &ui);
        const std::string error = Platform::WritePng(path, Renderer->ReadPixels());
        if (!error.empty()) Fail(error);
    }

    void Dispatch(const ScriptCommand& c);
};

void ScriptRunner::Impl::Dispatch(const ScriptCommand& c) {
    const std::string& name = c.Name;
    if (name == "environment") {
        const std::filesystem::path path = Platform::EnvironmentPath(c.Text(0));
        if (!std::filesystem::exists(path)) Fail("no environment '" + c.Text(0) + "' (looked for " + path.string() + ")");
        SetDesignerEnvironment(c.Text(0));
    } else if (name == "device") {
        auto* device = Host.FindObjectOfType<Platform::SimulatedDevice>();
        if (!device) Fail("no AR camera (open a scene first)");
        const Platform::Vector3 position(c.Num(0), c.Num(1), c.Num(2));
        const Platform::Vector3 lookAt(c.Num(3), c.Num(4), c.Num(5));
        if (glm::distance(position, lookAt) < 1e-6f) Fail("the point looked at is the device's own position");
        device->SetPose(position, lookAt);
        Step(1);
    } else if (name == "frames") {
        Step(c.Int(0));
    } else if (name == "wait") {
        Step(static_cast<int>(std::lround(c.Num(0) / FRAME_SECONDS)));
    } else if (name == "down") {
        Down(c.Int(0), Pixels(c.Num(1), c.Num(2)));
        Step(1);
    } else if (name == "move") {
        const int finger = c.Int(0);
        if (!Input::IsFingerDown(finger)) Fail("finger " + std::to_string(finger) + " is not down");
        const Vector2 from = Input::FingerPosition(finger);
        const Vector2 to = Pixels(c.Num(1), c.Num(2));
        const int frames = c.Args.size() > 3 ? c.Int(3) : 1;
        for (int k = 1; k <= frames; ++k) {
            MoveTo(finger, glm::mix(from, to, static_cast<float>(k) / static_cast<float>(frames)));
            Step(1);
        }
    } else if (name == "up") {
        Up(c.Int(0));
        Step(1);
    } else if (name == "cancel" && c.Args.empty()) {
        // The joystick's left button in its cancel role.
        if (RequireDesigner().Mode() != Designer::FigureBehaviourMode::Edit) Fail("no figure is being edited");
        Platform::UiDriver::Click(JOYSTICK_LEFT);
        Step(1);
    } else if (name == "cancel") {
        if (!Input::CancelTouch(c.Int(0))) Fail("finger " + std::to_string(c.Int(0)) + " is not down");
        Step(1);
    } else if (name == "create") {
        // The figure panel's primitive button, as a finger would press it.
        auto& manager = RequireDesigner();
        const std::size_t before = manager.FiguresStorage()->Count();
        Platform::UiDriver::Click(std::string(PRIMITIVE_BUTTONS) + "/" + c.Text(0));
        Step(1);
        if (manager.FiguresStorage()->Count() == before)
            Fail("nothing was created (no surface under the screen centre yet, or a scene still loading)");
    } else if (name == "material") {
        // The palette's swatch, shown while a figure is edited.
        auto& manager = RequireDesigner();
        if (!manager.CurrentFigure()) Fail("no current figure to give a material");
        const auto type = static_cast<Document::KelvoMaterialType>(c.Int(0));
        Platform::UiDriver::Click(SwatchPath(type, c.Text(0)));
        Step(1);
    } else if (name == "apply") {
        // The joystick's right button in its apply role.
        if (RequireDesigner().Mode() != Designer::FigureBehaviourMode::Edit) Fail("no figure is being edited");
        Platform::UiDriver::Click(JOYSTICK_RIGHT);
        Step(1);
    } else if (name == "joystick") {
        const bool down = c.Int(1) == 1;
        const int button = c.Int(0);
        if (button <= 1) {
            // The real buttons: their roles decide what a press means.
            const char* path = button == 0 ? JOYSTICK_LEFT : JOYSTICK_RIGHT;
            const int pointer = button == 0 ? JOYSTICK_LEFT_POINTER : JOYSTICK_RIGHT_POINTER;
            if (down)
                Platform::UiDriver::Press(path, pointer);
            else
                Platform::UiDriver::Release(path, pointer);
        } else if (button == 2) {
            // Stand-ins for a finger over the trash and for the 2 s hold; scripts that want the
            // real ones move a finger onto the trash (move-to) and wait with the left button held.
            Designer::TouchJoystick::TrashButtonEnter = down;
        } else {
            Designer::TouchJoystick::LeftButtonLongHold = down;
        }
        Step(1);
    } else if (name == "group" || name == "ungroup") {
        // The group panel's one button, which shows whichever of the two the selection allows.
        RequireDesigner();
        auto* window = Platform::Host::Current().FindObjectOfType<UI::DesignerWindow>();
        auto* group = window ? window->FindPanel<UI::GroupPanel>() : nullptr;
        if (!group || !group->RootEnabled()) Fail("the group button is not shown (select several figures first)");
        if (group->ShowsGroup() != (name == "group"))
            Fail(std::string("the group button offers to ") + (group->ShowsGroup() ? "group" : "ungroup") + " now");
        Platform::UiDriver::Click(GROUP_BUTTON);
        Step(1);
    } else if (name == "move-to") {
        const int finger = c.Int(0);
        if (!Input::IsFingerDown(finger)) Fail("finger " + std::to_string(finger) + " is not down");
        auto* rect = Platform::UiDriver::Require(c.Text(1)).GetComponent<Platform::RectTransform>();
        if (!rect) Fail("'" + c.Text(1) + "' is not a widget");
        const Vector2 from = Input::FingerPosition(finger);
        const Vector2 to = rect->ScreenCenter();
        const int frames = c.Args.size() > 2 ? c.Int(2) : 1;
        for (int k = 1; k <= frames; ++k) {
            MoveTo(finger, glm::mix(from, to, static_cast<float>(k) / static_cast<float>(frames)));
            Step(1);
        }
    } else if (name == "undo") {
        RequireDesigner().Undo();
        Step(1);
    } else if (name == "redo") {
        RequireDesigner().Redo();
        Step(1);
    } else if (name == "tap") {
        TapFingers({Pixels(c.Num(0), c.Num(1))}, TAP_HOLD_FRAMES);
    } else if (name == "doubletap") {
        const Vector2 p = Pixels(c.Num(0), c.Num(1));
        TapFingers({p}, TAP_HOLD_FRAMES);
        Step(DOUBLE_TAP_GAP_FRAMES - 1);  // the tap's own last frame is the first of the gap
        TapFingers({p}, TAP_HOLD_FRAMES);
    } else if (name == "hold") {
        TapFingers({Pixels(c.Num(0), c.Num(1))}, static_cast<int>(std::lround(c.Num(2) / FRAME_SECONDS)));
    } else if (name == "tap2" || name == "tap3") {
        const Vector2 centre = Pixels(c.Num(0), c.Num(1));
        const float spacing = MULTI_TAP_SPACING * Width();
        const int count = name == "tap2" ? 2 : 3;
        std::vector<Vector2> fingers;
        for (int f = 0; f < count; ++f)
            fingers.push_back(centre + Vector2((static_cast<float>(f) - static_cast<float>(count - 1) / 2.0f) * spacing, 0.0f));
        TapFingers(fingers, TAP_HOLD_FRAMES);
    } else if (name == "drag") {
        const double seconds = c.Args.size() > 4 ? c.Num(4) : DEFAULT_DRAG_SECONDS;
        const int frames = std::max(1, static_cast<int>(std::lround(seconds / FRAME_SECONDS)));
        // A finger rests a moment before it moves, as a person's does: the Designer's drags begin
        // with a short press.
        Stroke({Pixels(c.Num(0), c.Num(1)), Pixels(c.Num(2), c.Num(3))}, {frames}, DRAG_HOLD_FRAMES);
    } else if (name == "stroke") {
        std::vector<Vector2> points;
        for (std::size_t i = 0; i + 1 < c.Args.size(); i += 2) points.push_back(Pixels(c.Num(i), c.Num(i + 1)));
        std::vector<int> frames;
        for (std::size_t s = 0; s + 1 < points.size(); ++s)
            frames.push_back(std::max(1, static_cast<int>(std::ceil(glm::distance(points[s], points[s + 1]) /
                                                                    (DRAW_STEP * Width())))));
        Stroke(points, frames);
    } else if (name == "draw") {
        // Ink on the simulated room, where the camera sees it: what a person draws on paper.
        std::vector<Vector2> points;
        for (std::size_t i = 0; i + 1 < c.Args.size(); i += 2) points.push_back(Pixels(c.Num(i), c.Num(i + 1)));
        std::string why;
        if (!Platform::InkLayer::DrawStroke(points, &why)) Fail("no ink was drawn: " + why);
        Step(1);
    } else if (name == "pinch") {
        const Vector2 centre = Pixels(c.Num(0), c.Num(1));
        const float from = static_cast<float>(c.Num(2)) * Width();
        const float to = static_cast<float>(c.Num(3)) * Width();
        TwoFingers(
            [&](float t) {
                const float half = (from + (to - from) * t) / 2.0f;
                return std::pair{centre - Vector2(half, 0.0f), centre + Vector2(half, 0.0f)};
            },
            TWO_FINGER_FRAMES);
    } else if (name == "twist") {
        const Vector2 centre = Pixels(c.Num(0), c.Num(1));
        const float radius = TWIST_RADIUS * Width();
        const float turn = static_cast<float>(c.Num(2)) * std::numbers::pi_v<float> / 180.0f;
        TwoFingers(
            [&](float t) {
                const float a = turn * t;
                const Vector2 arm(std::cos(a) * radius, std::sin(a) * radius);
                return std::pair{centre - arm, centre + arm};
            },
            TWO_FINGER_FRAMES);
    } else if (name == "click") {
        Platform::UiDriver::Click(c.Text(0));
        Step(1);
    } else if (name == "press") {
        Platform::UiDriver::Press(c.Text(0));
        Step(1);
    } else if (name == "release") {
        Platform::UiDriver::Release(c.Text(0));
        Step(1);
    } else if (name == "type") {
        Platform::UiDriver::Type(c.Text(0), c.Text(1));
        Step(1);
    } else if (name == "dialog") {
        // A question with a text field, in the application's one dialog: what the user types and
        // confirms becomes script.dialogAnswer; cancelling leaves it "(cancelled)".
        App::ModalWindowSettings settings;
        settings.HeaderText = c.Text(0);
        settings.InputField = App::InputFieldSettings{.PlaceHolderText = c.Text(1)};
        settings.ApplyBtn = App::ButtonSettings{.Text = "OK",
                                                .Action =
                                                    [this] {
                                                        auto& modal = App::UiManager::Get<App::ModalWindow>();
                                                        DialogAnswer = modal.GetInputFieldText();
                                                        modal.CloseWindow();
                                                    },
                                                .Style = App::ButtonStyleType::Type1};
        settings.CancelBtn = App::ButtonSettings{.Text = "Cancel",
                                                 .Action =
                                                     [this] {
                                                         DialogAnswer = "(cancelled)";
                                                         App::UiManager::Get<App::ModalWindow>().CloseWindow();
                                                     },
                                                 .Style = App::ButtonStyleType::Type2};
        App::UiManager::Get<App::ModalWindow>().Create(std::move(settings));
        Step(2);
    } else if (name == "touches") {
        // The designer menu's "Show Touches" / "Hide Touches" entry.
        App::AppConfig::TouchesEffect = c.Int(0) == 1;
        Step(1);
    } else if (name == "team") {
        // Whether the room client would say it is connected, read when a Designer opens (a
        // stand-in until rooms exist): a Designer in a Team asks for the user's mood.
        const bool connected = c.Int(0) == 1;
        Controller::EmojiController::SetIsConnected([connected] { return connected; });
        Step(1);
    } else if (name == "onboarding") {
        // The first-run pages, loaded over the main scene as the start-up flow does; they
        // leave with Skip or Get Started.
        if (App::ScenesManager::IsLoaded(App::SceneType::Onboarding)) Fail("the onboarding is already shown");
        auto load = App::ScenesManager::LoadOnboardingScene();
        Await(load, "loading the onboarding");
        Step(1);
    } else if (name == "fresh-install") {
        // As on a first run: no tutorial seen, the prompt offered at the next Designer opening.
        Platform::Preferences& store = Platform::Host::Current().GetPreferences();
        store.DeleteKey(App::PrefStorage::TUTORIAL_OPENED_KEY);
        store.DeleteKey(App::PrefStorage::SHOW_DEFAULT_TUTORIAL_KEY);
        store.Save();
        Step(1);
    } else if (name == "new-scene") {
        UnloadDesignerIfLoaded();
        SceneId = Document::NewGuid();
        SceneName.clear();
        auto load = App::ScenesManager::LoadEmptyDesignerScene();
        Await(load, "loading the designer");
        WaitForDesigner();
    } else if (name == "open-document") {
        const std::filesystem::path path = Input(c.Text(0));
        if (!std::filesystem::is_regular_file(path)) Fail("no file '" + path.string() + "'");
        const std::vector<std::uint8_t> bytes = ReadFile(path);
        std::optional<Document::KelvoScene> scene = Document::KelvoSceneParser::Deserialize(bytes);
        if (!scene) Fail("'" + path.string() + "' holds no scene");
        UnloadDesignerIfLoaded();
        SceneId = scene->Id.empty() ? Document::NewGuid() : scene->Id;
        SceneName = scene->Title;
        auto load = App::ScenesManager::LoadDesignerScene(std::move(scene));
        Await(load, "opening the document");
        WaitForDesigner();
        // The manager builds the figures once the surface search found where to place them.
        RunUntil(
            [] {
                auto* manager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>();
                return manager && !manager->IsLoadingScene();
            },
            "placing the document's figures on a surface");
    } else if (name == "save-document") {
        auto& manager = RequireDesigner();
        const std::filesystem::path path = Output(c.Text(0));
        // A scene never saved takes its title from the file it is saved as.
        if (SceneName.empty()) SceneName = path.stem().string();
        const auto bytes = Document::KelvoSceneParser::Serialize(manager.FiguresStorage()->GetKelvoScene(SceneId, SceneName));
        WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        Wrote(path);
    } else if (name == "export-obj") {
        auto& manager = RequireDesigner();
        const std::filesystem::path path = Output(c.Text(0));
        Export::ObjectExporter::FileOffsets offsets;
        std::string text;
        for (auto* figure : manager.FiguresStorage()->GetFigures())
            text += Export::ObjectExporter::MeshToString(figure->MeshContainer(), offsets);
        WriteFileAtomically(path, text);
        Wrote(path);
    } else if (name == "preview") {
        // The picture a save sends with the scene: every figure framed by the preview camera.
        auto preview = RequireDesigner().RenderPreviewImage();
        if (!preview) Fail("no preview: the scene has no figures");
        const std::filesystem::path path = Output(c.Text(0));
        WriteFileAtomically(path, std::string(preview->begin(), preview->end()));
        Wrote(path);
    } else if (name == "screenshot") {
        const std::filesystem::path path = Output(c.Text(0));
        std::filesystem::create_directories(path.parent_path());
        Screenshot(path);
        Wrote(path);
    } else if (name == "state") {
        const std::filesystem::path path = Output(c.Text(0));
        WriteFileAtomically(path, ScriptState::Capture(Log.Take(true), true, Values()) + "\n");
        Wrote(path);
    } else if (name == "expect") {
        const std::string why = ScriptState::Check(ScriptState::Capture(Log.Take(false), false, Values()), c.Text(0), c.Text(1));
        if (!why.empty()) throw ScriptError(c.Line, "expect " + c.Text(0) + ": " + why);
    } else if (name == "add-primitive") {
        auto& manager = RequireDesigner();
        Platform::Vector3 normal, point;
        if (!Designer::ARRaycastManagerWrapper::RaycastAll(Pixels(c.Num(1), c.Num(2)), normal, point, false))
            Fail("no AR surface under " + c.Text(1) + " " + c.Text(2) + " (let the tracker find planes first)");
        manager.FigureCreator()->CreateDefaultPrimitive(manager.LocalPlayerId(),
                                                        static_cast<Document::KelvoPrimitiveType>(c.Int(0)), point);
        Step(1);
    } else {
        Fail("has no runner");  // every parsed command is handled above
    }
}

ScriptRunner::ScriptRunner(Platform::Host& host, ScriptRunOptions options)
    : _impl(std::make_unique<Impl>(host, std::move(options))) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::StartApplication() {
    // Scripts play a returning user unless they say fresh-install: the tutorial prompt would
    // otherwise cover the Designer at every opening.
    App::PrefStorage::SetPrefValue(App::PrefStorage::PrefKeys::TutorialOpened, 1);
    App::PrefStorage::SetShowDefaultTutorial(true);
    try {
        _impl->Host.LoadSceneNow(App::ScenesManager::GetSceneName(App::SceneType::Main), Platform::LoadSceneMode::Single);
        auto* init = _impl->Host.FindObjectOfType<App::MainInit>();
        if (!init) throw std::runtime_error("the main scene has no initialiser");
        Platform::Ref<App::MainInit> handle(init);
        _impl->RunUntil(
            [&] {
                return !handle || (handle->State() != App::MainInit::StartupState::NotStarted &&
                                   handle->State() != App::MainInit::StartupState::Running);
            },
            "the start-up");
        if (!handle || handle->State() != App::MainInit::StartupState::Completed)
            throw std::runtime_error("the start-up failed");
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        throw ScriptError(0, e.what());
    }
}

void ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
    for (const auto& command : commands) Execute(command);
}

void ScriptRunner::Execute(const ScriptCommand& command) {
    if (_impl->Options.OnCommand) _impl->Options.OnCommand(command);
    _impl->Command = &command;
    try {
        _impl->Dispatch(command);
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        throw ScriptError(command.Line, command.Name + ": " + e.what());
    }
}

void ScriptRunner::StepFrames(int frames) { _impl->Step(frames); }

const std::vector<std::filesystem::path>& ScriptRunner::Written() const { return _impl->Written; }

int ScriptRunner::FramesRun() const { return _impl->Frames; }

HeadlessResult RunHeadlessScript(const HeadlessRun& run) {
    HeadlessResult result;
    std::vector<ScriptCommand> commands;
    try {
        commands = ScriptParser::ParseFile(run.Script);
    } catch (const ScriptError& e) {
        result.ExitCode = 1;
        result.Error = e.what();
        return result;
    }
    result.Commands = static_cast<int>(commands.size());

    // The environment is process-wide; every run starts in the default room.
    SetDesignerEnvironment("room");
    // A run is reproducible only from a known store: unless told otherwise it gets one of its
    // own, removed afterwards, never the user's.
    Platform::HostOptions hostOptions = run.Host;
    std::filesystem::path ownPreferences;
    if (hostOptions.PreferencesPath.empty()) {
        ownPreferences = TemporaryFolder("kelvo-script-prefs");
        hostOptions.PreferencesPath = ownPreferences / "preferences.json";
    }
    {
        Platform::Host host(hostOptions);
        host.GetScreen().Width = run.Width;
        host.GetScreen().Height = run.Height;
        InstallApplication(host);
        {
            ScriptRunOptions options;
            options.ScriptFolder = std::filesystem::absolute(run.Script).parent_path();
            options.OutFolder = run.OutFolder.empty() ? std::filesystem::current_path()
                                                      : std::filesystem::absolute(run.OutFolder);
            options.OnCommand = run.OnCommand;
            ScriptRunner runner(host, options);
            try {
                runner.StartApplication();
                runner.Run(commands);
            } catch (const std::exception& e) {
                result.ExitCode = 1;
                result.Error = e.what();
            }
            result.Written = runner.Written();
            result.Frames = runner.FramesRun();
        }
        host.Quit();
    }
    App::StartupServices::Install(nullptr);
    if (!ownPreferences.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownPreferences, ignored);
    }
    SetDesignerEnvironment("room");
    return result;
}

}  // namespace Kelvo3D::Shell
