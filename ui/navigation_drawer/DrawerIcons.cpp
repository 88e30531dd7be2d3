/*
 * Draws the side menu's icons from simple shapes and registers each as a sprite. Every block in
 * RegisterDrawerIcons paints its own canvas from back to front and then stores the texture. The
 * side menu's builder calls it when the default avatar sprite is not there yet.
 */
#include "ui/navigation_drawer/DrawerIcons.h"

#include <array>

#include "ui/icons/IconCanvas.h"
#include "ui/icons/SpriteAsset.h"

namespace Kelvo3D::UI {
namespace {

using Platform::Vector2;
using Platform::Vector4;

// Canvas side in pixels of the menu icons; y grows downwards, so the smaller y is the higher
// point.
constexpr int SIZE = 96;
constexpr Vector4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
// Cut-outs in the drawer's own colour (blending cannot erase).
constexpr Vector4 CLEAR{0.08f, 0.09f, 0.11f, 1.0f};

// The id makes both the sprite key and the texture name: Save gives Icons/Save and drawer-Save.
// Menu entries load their icons by that key, so an id changed here must change in their settings
// too.
void Store(const char* id, const IconCanvas& canvas) {
    RegisterSprite(std::string("Icons/") + id, canvas.ToTexture(std::string("drawer-") + id));
}

// One drawing for both directions. The shaft runs 4 units into the head so that no gap shows: up,
// the head's base is at 44 and the shaft starts at 40; down, the base is at 40 and the shaft ends
// at 44.
void Arrow(IconCanvas& canvas, bool up) {
    const float tip = up ? 14.0f : 70.0f;
    const float base = up ? 44.0f : 40.0f;
    const std::array<Vector2, 3> head{Vector2{48.0f, tip}, Vector2{24.0f, base}, Vector2{72.0f, base}};
    canvas.FillPolygon(head, WHITE);
    canvas.StrokeLine({48.0f, up ? 40.0f : 16.0f}, {48.0f, up ? 62.0f : 44.0f}, 10.0f, WHITE);
    const std::array<Vector2, 4> tray{Vector2{18.0f, 64.0f}, Vector2{18.0f, 82.0f}, Vector2{78.0f, 82.0f}, Vector2{78.0f, 64.0f}};
    canvas.StrokePolyline(tray, 8.0f, WHITE);
}

}  // namespace

void RegisterDrawerIcons() {
    {
        IconCanvas c(SIZE, SIZE);  // a floppy disk
        c.FillRoundedRect({16.0f, 16.0f}, {80.0f, 80.0f}, 10.0f, WHITE);
        // The dark shutter and label lie over the white body, so they must be drawn after it.
        c.FillRoundedRect({30.0f, 16.0f}, {66.0f, 38.0f}, 3.0f, CLEAR);
        c.FillRoundedRect({28.0f, 52.0f}, {68.0f, 72.0f}, 4.0f, CLEAR);
        Store("Save", c);
    }
    {
        IconCanvas c(SIZE, SIZE);  // a house
        const std::array<Vector2, 3> roof{Vector2{48.0f, 12.0f}, Vector2{10.0f, 46.0f}, Vector2{86.0f, 46.0f}};
        c.FillPolygon(roof, WHITE);
        // Starts at 44, above the roof's lower edge at 46, so the two join without a seam.
        c.FillRoundedRect({22.0f, 44.0f}, {74.0f, 84.0f}, 4.0f, WHITE);
        c.FillRoundedRect({40.0f, 58.0f}, {56.0f, 84.0f}, 2.0f, CLEAR);
        Store("Home", c);
    }
    {
        IconCanvas c(SIZE, SIZE);  // two people
        c.FillCircle({34.0f, 32.0f}, 13.0f, WHITE);
        c.FillCircle({64.0f, 36.0f}, 11.0f, WHITE);
        // The two bodies overlap between x 48 and 56 and merge into one white shape.
        c.FillRoundedRect({12.0f, 52.0f}, {56.0f, 82.0f}, 14.0f, WHITE);
        c.FillRoundedRect({48.0f, 54.0f}, {84.0f, 80.0f}, 12.0f, WHITE);
        Store("Collaboration", c);
    }
    {
        IconCanvas c(SIZE, SIZE);
        Arrow(c, true);
        Store("Upload", c);
    }
    {
        IconCanvas c(SIZE, SIZE);
        Arrow(c, false);
        Store("Import", c);
    }
    {
        IconCanvas c(SIZE, SIZE);  // a key
        c.StrokeCircle({30.0f, 48.0f}, 14.0f, 8.0f, WHITE);
        c.StrokeLine({44.0f, 48.0f}, {84.0f, 48.0f}, 8.0f, WHITE);
        c.StrokeLine({72.0f, 48.0f}, {72.0f, 62.0f}, 8.0f, WHITE);
        c.StrokeLine({82.0f, 48.0f}, {82.0f, 58.0f}, 6.0f, WHITE);
        Store("Key", c);
    }
    {
        IconCanvas c(SIZE, SIZE);  // a speech bubble
        c.FillRoundedRect({12.0f, 16.0f}, {84.0f, 66.0f}, 14.0f, WHITE);
        // The tail's root, at 62 and 64, lies inside the bubble, which ends at 66.
        const std::array<Vector2, 3> tail{Vector2{28.0f, 62.0f}, Vector2{24.0f, 84.0f}, Vector2{46.0f, 64.0f}};
        c.FillPolygon(tail, WHITE);
        for (float x : {32.0f, 48.0f, 64.0f}) c.FillCircle({x, 41.0f}, 5.0f, CLEAR);
        Store("feedback_icon", c);
    }
    {
        IconCanvas c(SIZE, SIZE);  // an envelope
        c.FillRoundedRect({12.0f, 22.0f}, {84.0f, 74.0f}, 8.0f, WHITE);
        const std::array<Vector2, 3> flap{Vector2{18.0f, 28.0f}, Vector2{78.0f, 28.0f}, Vector2{48.0f, 52.0f}};
        c.StrokePolyline(flap, 6.0f, CLEAR, true);
        Store("Mail", c);
    }
    {
        IconCanvas c(SIZE, SIZE);  // a shield
        const std::array<Vector2, 6> shield{Vector2{48.0f, 10.0f}, Vector2{82.0f, 22.0f}, Vector2{78.0f, 54.0f},
                                            Vector2{48.0f, 86.0f}, Vector2{18.0f, 54.0f}, Vector2{14.0f, 22.0f}};
        c.FillPolygon(shield, WHITE);
        Store("Shield", c);
    }
    {
        IconCanvas c(192, 192);  // the default avatar: a figure in a disc
        c.FillCircle({96.0f, 96.0f}, 94.0f, Vector4{0.30f, 0.34f, 0.40f, 1.0f});
        c.FillCircle({96.0f, 74.0f}, 34.0f, WHITE);
        c.FillRoundedRect({44.0f, 118.0f}, {148.0f, 190.0f}, 40.0f, WHITE);
        // BuildNavigationDrawerWindow looks for this key to tell whether the icons are registered,
        // so renaming it makes every build draw them again.
        RegisterSprite("Icons/avatar-default", c.ToTexture("drawer-avatar-default"));
    }
    {
        IconCanvas c(64, 64);  // the account badge: a tick in a blue disc
        c.FillCircle({32.0f, 32.0f}, 30.0f, Vector4{0.24f, 0.58f, 1.0f, 1.0f});
        const std::array<Vector2, 3> tick{Vector2{18.0f, 33.0f}, Vector2{28.0f, 43.0f}, Vector2{47.0f, 22.0f}};
        c.StrokePolyline(tick, 7.0f, WHITE);
        RegisterSprite("Icons/avatar-badge", c.ToTexture("drawer-avatar-badge"));
    }
}

}  // namespace Kelvo3D::UI
