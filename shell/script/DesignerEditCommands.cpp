#include "shell/script/DesignerEditCommands.h"

#include "designer/ARRaycastManagerWrapper.h"
#include "designer/FiguresManager.h"
#include "designer/TouchJoystick.h"
#include "document/KelvoSceneParser.h"
#include "figures/PrimitiveActor.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiDriver.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/FigureSurfacePalette.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/MaterialSwatch.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;
using Platform::Vector2;

// The Designer window's widgets behind the panel-button commands.
constexpr const char* PRIMITIVE_BUTTONS = "MainWindow/FigureActor/PrimitiveButtons";
constexpr const char* JOYSTICK_LEFT = "MainWindow/TouchJoystick/BtnLeft";
constexpr const char* JOYSTICK_RIGHT = "MainWindow/TouchJoystick/BtnRight";
constexpr const char* GROUP_BUTTON = "MainWindow/GroupPanel/BtnGroup";
// Each joystick button is pressed with a pointer of its own, so both can be held while a finger
// on the scene drags.
constexpr int JOYSTICK_LEFT_POINTER = 9;
constexpr int JOYSTICK_RIGHT_POINTER = 8;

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
            scroll->SetNormalizedPosition(
                {scroll->Horizontal ? t : start.x, scroll->Vertical ? 1.0f - t : start.y});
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

void AddPrimitive(ScriptContext& run, const ScriptCommand& c) {
    auto& manager = run.RequireDesigner();
    Platform::Vector3 normal, point;
    if (!Designer::ARRaycastManagerWrapper::RaycastAll(ScriptContext::Pixels(c.Num(1), c.Num(2)), normal,
                                                       point, false))
        run.Fail("no AR surface under " + c.Text(1) + " " + c.Text(2) +
                 " (let the tracker find planes first)");
    // As the primitive buttons create: the earlier selection is let go first, and in a Team the
    // other players are told of both, or they never see the figure.
    manager.DeselectAllFigures(true);
    Figures::PrimitiveActor& primitive = manager.FigureCreator()->CreateDefaultPrimitive(
        manager.LocalPlayerId(), static_cast<Document::KelvoPrimitiveType>(c.Int(0)), point);
    manager.Sync().CreatePrimitive(
        Document::KelvoSceneParser::Serialize(primitive.Id, primitive.GetData({}, {}, false)));
    run.Step(1);
}

void Create(ScriptContext& run, const ScriptCommand& c) {
    // The figure panel's primitive button, as a finger would press it.
    auto& manager = run.RequireDesigner();
    const std::size_t before = manager.FiguresStorage()->Count();
    Platform::UiDriver::Click(std::string(PRIMITIVE_BUTTONS) + "/" + c.Text(0));
    run.Step(1);
    if (manager.FiguresStorage()->Count() == before)
        run.Fail("nothing was created (no surface under the screen centre yet, or a scene still loading)");
}

void Material(ScriptContext& run, const ScriptCommand& c) {
    // The palette's swatch, shown while a figure is edited.
    auto& manager = run.RequireDesigner();
    if (!manager.CurrentFigure()) run.Fail("no current figure to give a material");
    const auto type = static_cast<Document::KelvoMaterialType>(c.Int(0));
    Platform::UiDriver::Click(SwatchPath(type, c.Text(0)));
    run.Step(1);
}

// The joystick's buttons in their apply and cancel roles, which they have while a figure is edited.
void ClickInEdit(ScriptContext& run, const char* button) {
    if (run.RequireDesigner().Mode() != Designer::FigureBehaviourMode::Edit)
        run.Fail("no figure is being edited");
    Platform::UiDriver::Click(button);
    run.Step(1);
}

void Cancel(ScriptContext& run, const ScriptCommand& c) {
    if (c.Args.empty()) {
        ClickInEdit(run, JOYSTICK_LEFT);
        return;
    }
    if (!Platform::Input::CancelTouch(c.Int(0)))
        run.Fail("finger " + std::to_string(c.Int(0)) + " is not down");
    run.Step(1);
}

void Joystick(ScriptContext& run, const ScriptCommand& c) {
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
        Designer::TouchJoystick::SetTrashButtonEnter(down);
    } else {
        Designer::TouchJoystick::SetLeftButtonLongHold(down);
    }
    run.Step(1);
}

// The group panel's one button, which shows whichever of the two the selection allows.
ScriptHandler GroupButton(bool group) {
    return [group](ScriptContext& run, const ScriptCommand&) {
        run.RequireDesigner();
        auto* window = Platform::Host::Current().FindObjectOfType<UI::DesignerWindow>();
        auto* panel = window ? window->FindPanel<UI::GroupPanel>() : nullptr;
        if (!panel || !panel->RootEnabled())
            run.Fail("the group button is not shown (select several figures first)");
        if (panel->ShowsGroup() != group)
            run.Fail(std::string("the group button offers to ") +
                     (panel->ShowsGroup() ? "group" : "ungroup") + " now");
        Platform::UiDriver::Click(GROUP_BUTTON);
        run.Step(1);
    };
}

}  // namespace

void AddDesignerEditCommands(ScriptCommandTable& table) {
    // The material catalogue's types by the names the palette shows.
    const std::vector<std::pair<std::string, int>> materials = {
        {"brick", 0},    {"eggshell", 1}, {"metal", 3},    {"water", 4},    {"wood", 5},     {"ceramic", 6},
        {"plastic", 7},  {"color", 100},  {"color1", 101}, {"color2", 102}, {"color3", 103}, {"color4", 104},
        {"color5", 105}, {"color6", 106}, {"color7", 107}, {"color8", 108}};

    table.Add(
        {.Name = "add-primitive",
         .Required = {{"TYPE", Kind::PrimitiveType}, {"X", Kind::Fraction}, {"Y", Kind::Fraction}},
         .Help =
             "places a default primitive on the AR surface under X Y, selected alone and sent to the Team (a "
             "stand-in until gestures place them)",
         .Handler = AddPrimitive});
    table.Add(
        {.Name = "create",
         .Required = {{"TYPE", Kind::PrimitiveType}},
         .Help =
             "clicks the primitive button TYPE: a new primitive on the surface under the screen centre, in "
             "edit mode",
         .Handler = Create});
    table.Add({.Name = "material",
               .Required = {{"TYPE", Kind::Choice, materials}},
               .Help = "clicks the palette swatch TYPE (wood, metal, color3, ...) while a figure is edited",
               .Handler = Material});
    table.Add({.Name = "cancel",
               .Optional = {{"ID", Kind::Finger}},
               .Help = "with ID: the system cancels finger ID (one frame); alone: leaves the edit of a "
                       "figure, undoing it",
               .Handler = Cancel});
    table.Add(
        {.Name = "apply",
         .Help =
             "clicks the joystick's apply button: leaves the edit, keeping it (cancel: its cancel button)",
         .Handler = [](ScriptContext& run, const ScriptCommand&) { ClickInEdit(run, JOYSTICK_RIGHT); }});
    table.Add({.Name = "joystick",
               .Required = {{"BUTTON", Kind::Choice, {{"left", 0}, {"right", 1}, {"trash", 2}, {"long", 3}}},
                            {"STATE", Kind::Choice, {{"up", 0}, {"down", 1}}}},
               .Help = "presses or releases the joystick's left or right button; trash and long set those "
                       "flags directly",
               .Handler = Joystick});
    table.Add({.Name = "group",
               .Help = "clicks the group button (shown for a selection of several figures)",
               .Handler = GroupButton(true)});
    table.Add({.Name = "ungroup",
               .Help = "clicks the ungroup button (shown for a selected group)",
               .Handler = GroupButton(false)});
    table.Add({.Name = "undo",
               .Help = "undoes the last edit (as the two-finger tap)",
               .Handler = [](ScriptContext& run, const ScriptCommand&) {
                   run.RequireDesigner().Undo();
                   run.Step(1);
               }});
    table.Add({.Name = "redo",
               .Help = "redoes the last undone edit (as the three-finger tap)",
               .Handler = [](ScriptContext& run, const ScriptCommand&) {
                   run.RequireDesigner().Redo();
                   run.Step(1);
               }});
}

}  // namespace Kelvo3D::Shell
