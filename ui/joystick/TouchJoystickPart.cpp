/*
 * Builds the joystick for the designer window: AddTouchJoystickPart hands over BuildTouchJoystick,
 * which creates the corner region, the icons, three buttons and finally the panel that controls
 * them. Icons are drawn in code, stored as sprites and also given to each button as a full set, so
 * a role change only swaps the texture. The panel comes last because its first view needs all
 * three buttons.
 */
#include "ui/joystick/TouchJoystickPart.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/host/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/IconCanvas.h"
#include "ui/icons/SpriteAsset.h"
#include "ui/joystick/JoystickDeleteButton.h"
#include "ui/joystick/TouchJoystickButton.h"
#include "ui/joystick/TouchJoystickPanel.h"

namespace Kelvo3D::UI {
namespace {

using Platform::Vector2;
using Platform::Vector4;

using Platform::WidgetBuilder;
using Theme::ACCENT;
using Theme::PANEL_COLOR;
using Theme::WHITE;

constexpr int PART_ORDER = 10;
// The bottom-right corner of the window: the primitive strip ends left of it and the group
// button sits above it.
constexpr float REGION_SIZE = Theme::JOYSTICK_CORNER;
constexpr float BUTTON_SIZE = 180.0f;
// Glyph coordinates below are mostly written out for a 192 pixel face with its centre at (96, 96).
// Changing this value alone resizes the disc but leaves those glyphs where they are.
constexpr int ICON_SIZE = 192;

constexpr Vector4 DANGER{0.86f, 0.26f, 0.24f, 0.85f};

// Every icon is a whole button face: a translucent disc with a thin ring, and the role's glyph.
IconCanvas Face(Vector4 disc) {
    IconCanvas canvas(ICON_SIZE, ICON_SIZE);
    const Vector2 centre(ICON_SIZE * 0.5f);
    // The disc has radius 92, leaving 4 pixels to the canvas edge. The ring sits at radius 90,
    // just inside the disc's rim.
    canvas.FillCircle(centre, ICON_SIZE * 0.5f - 4.0f, disc);
    canvas.StrokeCircle(centre, ICON_SIZE * 0.5f - 6.0f, 4.0f, Vector4(1.0f, 1.0f, 1.0f, 0.35f));
    return canvas;
}

IconCanvas DefaultIcon() {
    IconCanvas canvas = Face(PANEL_COLOR);
    const Vector2 centre(ICON_SIZE * 0.5f);
    canvas.StrokeCircle(centre, 34.0f, 8.0f, WHITE);
    canvas.FillCircle(centre, 12.0f, WHITE);
    return canvas;
}

IconCanvas DuplicateIcon() {
    IconCanvas canvas = Face(PANEL_COLOR);
    // The copy behind as an outline, the original in front filled.
    const std::array<Vector2, 4> back{Vector2(58, 50), Vector2(122, 50), Vector2(122, 114), Vector2(58, 114)};
    canvas.StrokePolyline(back, 9.0f, WHITE, true);
    // Painted over the outline and 6 pixels larger than the white square on its top and left
    // sides, it leaves a band of panel colour between the two copies. Drawing order matters:
    // outline, band, then front square.
    canvas.FillRoundedRect(Vector2(74, 80), Vector2(138, 144), 8.0f, PANEL_COLOR);
    canvas.FillRoundedRect(Vector2(80, 86), Vector2(138, 144), 8.0f, WHITE);
    return canvas;
}

IconCanvas RotateIcon() {
    IconCanvas canvas = Face(PANEL_COLOR);
    const Vector2 centre(ICON_SIZE * 0.5f);
    constexpr float RADIUS = 40.0f;
    // An arc of three quarters and a bit, clockwise on screen (y down), with the head at its end.
    std::vector<Vector2> arc;
    // In degrees the arc starts at -63, upper right, and sweeps 288 to end at 225, upper left,
    // which leaves a gap of 72 at the top.
    constexpr float START = -0.35f * std::numbers::pi_v<float>;
    constexpr float SWEEP = 1.6f * std::numbers::pi_v<float>;
    // The inclusive bound gives 33 points for 32 segments of 9 degrees each, so the last point
    // falls exactly on the arc's end.
    for (int i = 0; i <= 32; ++i) {
        const float angle = START + SWEEP * static_cast<float>(i) / 32.0f;
        arc.emplace_back(centre + RADIUS * Vector2(std::cos(angle), std::sin(angle)));
    }
    canvas.StrokePolyline(arc, 10.0f, WHITE);
    const float end = START + SWEEP;
    const Vector2 tip = centre + RADIUS * Vector2(std::cos(end), std::sin(end));
    // The derivative of the circle point, so it points the way the arc is travelled. At 225
    // degrees it is about (0.71, -0.71), up and to the right. The head reaches 22 pixels ahead
    // along it, and its base lies 4 pixels back, overlapping the stroke so no gap shows.
    const Vector2 tangent(-std::sin(end), std::cos(end));
    const Vector2 normal(std::cos(end), std::sin(end));
    const std::array<Vector2, 3> head{tip + tangent * 22.0f, tip + normal * 20.0f - tangent * 4.0f,
                                      tip - normal * 20.0f - tangent * 4.0f};
    canvas.FillPolygon(head, WHITE);
    return canvas;
}

IconCanvas ApplyIcon() {
    IconCanvas canvas = Face(ACCENT);
    // With y pointing down, the middle point (84, 126) is the low corner of the tick.
    const std::array<Vector2, 3> check{Vector2(56, 98), Vector2(84, 126), Vector2(138, 70)};
    canvas.StrokePolyline(check, 14.0f, WHITE);
    return canvas;
}

IconCanvas CancelIcon() {
    IconCanvas canvas = Face(PANEL_COLOR);
    canvas.StrokeLine(Vector2(64, 64), Vector2(128, 128), 12.0f, WHITE);
    canvas.StrokeLine(Vector2(128, 64), Vector2(64, 128), 12.0f, WHITE);
    return canvas;
}

IconCanvas DeleteIcon() {
    IconCanvas canvas = Face(DANGER);
    canvas.FillRoundedRect(Vector2(82, 46), Vector2(110, 60), 4.0f, WHITE);   // handle
    canvas.FillRoundedRect(Vector2(54, 56), Vector2(138, 68), 5.0f, WHITE);   // lid
    const std::array<Vector2, 4> body{Vector2(62, 76), Vector2(130, 76), Vector2(122, 146), Vector2(70, 146)};
    canvas.FillPolygon(body, WHITE);
    // Three ribs in the disc's colour, 14 pixels apart around the centre line x = 96. They run
    // from y 88 to 134, inside the body's 76 to 146.
    for (float x : {82.0f, 96.0f, 110.0f})
        canvas.StrokeLine(Vector2(x, 88), Vector2(x, 134), 5.0f, DANGER);
    return canvas;
}

std::vector<TouchJoystickButton::IconData> MakeIcons() {
    struct Entry {
        TouchJoystickType Type;
        IconCanvas (*Draw)();
    };
    // Order does not matter, as buttons look icons up by role. A role left out of this table would
    // show no icon.
    const std::array<Entry, 6> entries{{{TouchJoystickType::Default, DefaultIcon},
                                        {TouchJoystickType::Apply, ApplyIcon},
                                        {TouchJoystickType::Cancel, CancelIcon},
                                        {TouchJoystickType::Duplicate, DuplicateIcon},
                                        {TouchJoystickType::Rotate, RotateIcon},
                                        {TouchJoystickType::Delete, DeleteIcon}}};
    std::vector<TouchJoystickButton::IconData> icons;
    for (const Entry& entry : entries) {
        // Each role needs its own name here, because registering a second sprite under the same
        // path replaces the first.
        const std::string path = "JoystickIcons/" + std::string(ToString(entry.Type));
        auto texture = entry.Draw().ToTexture(path);
        // Passed by copy so the resources and the icon list share one texture; only the push_back
        // below may move it away.
        RegisterSprite(path, texture);
        icons.push_back({entry.Type, std::move(texture)});
    }
    return icons;
}

// A round button centred at `centre` inside the panel's region (origin bottom-left).
template <typename B>
B& MakeButton(Platform::SceneObject& panel, std::string name, Vector2 centre,
              const std::vector<TouchJoystickButton::IconData>& icons) {
    auto& object = WidgetBuilder::Create(std::move(name), panel);
    WidgetBuilder::Place(object, Vector2(0.0f), Vector2(0.5f), centre, Vector2(BUTTON_SIZE));
    // Invisible, so that the hit area stays the button's while its face grows.
    WidgetBuilder::AddImage(object, nullptr, Vector4(0.0f), true);

    auto& outer = WidgetBuilder::Create("OuterImage", object);
    WidgetBuilder::Stretch(outer);
    auto& face = WidgetBuilder::AddImage(outer, nullptr, WHITE, false, true);

    auto& button = object.AddComponent<B>();
    // Each of these three setters refreshes the icon, and a refresh without an image does nothing,
    // so the face is right once all have run.
    button.SetIcons(icons);
    button.SetOuterImage(face);
    button.SetJoystickType(TouchJoystickType::Default);
    return button;
}

void BuildTouchJoystick(Platform::SceneObject& canvas) {
    auto& object = WidgetBuilder::Create("TouchJoystick", canvas);
    WidgetBuilder::Place(object, Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f),
                         Vector2(REGION_SIZE));

    const auto icons = MakeIcons();
    // Half a button plus a margin of 24 gives 114, the distance of a centre from the nearest
    // region edges. The left and trash centres are then REGION_SIZE - 228 apart, so the region
    // must be at least 408 wide for the 180 unit buttons not to overlap.
    const float near = BUTTON_SIZE * 0.5f + 24.0f;
    const float far = REGION_SIZE - near;
    // Thumb-reachable diagonal: duplicate/cancel low on the left, rotate/apply high on the
    // right, the trash low on the right where a dragged selection is dropped.
    auto& left = MakeButton<TouchJoystickButton>(object, "BtnLeft", Vector2(near, near), icons);
    auto& right = MakeButton<TouchJoystickButton>(object, "BtnRight", Vector2(far, far), icons);
    auto& trash = MakeButton<JoystickDeleteButton>(object, "BtnDelete", Vector2(far, near), icons);
    // MakeButton leaves every button as Default, so the trash needs its role set here to show the
    // Delete icon.
    trash.SetJoystickType(TouchJoystickType::Delete);

    auto& panel = object.AddComponent<TouchJoystickPanel>();
    // Has to precede the first view, since the view reaches the buttons through accessors that
    // throw while they are unset.
    panel.SetButtons(left, right, trash);
    // Starts with all three buttons hidden and both main roles at Default, while the panel's own
    // object stays active.
    panel.SetDeselectionView();
}

}  // namespace

// Only registers the builder; the icons are drawn when BuildTouchJoystick is called with a canvas.
void AddTouchJoystickPart() { DesignerWindow::AddPart("joystick", PART_ORDER, BuildTouchJoystick); }

}  // namespace Kelvo3D::UI
