/*
 * Builds the short looping picture stories of the tutorial steps and the one-shot check mark. The
 * Draw functions paint icon textures, mostly in white or grey so that one texture can serve in
 * several tints. A scene function then places images on the stage through Scene and appends keyed
 * tracks to its clip. Images and tracks are tied together by name alone, as prefix plus element
 * name, so a rename has to be made in both places. BuildStepScene picks the scene function for a
 * step and hands the finished clip to the caller, while the images stay behind under the stage.
 */
#include "ui/tutorial/TutorialScenes.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI::DesignerWindowComponent {
namespace {

using Platform::AnimatedProperty;
using Platform::AnimationClip;
using Platform::AnimationKey;
using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;

using Platform::WidgetBuilder;
using Theme::ACCENT;
using Theme::WHITE;

// Amber marks a cube as selected or being handled, against the accent colour of a cube at rest.
constexpr Vector4 SELECTED{1.0f, 0.72f, 0.2f, 1.0f};
constexpr Vector4 BUTTON{0.36f, 0.39f, 0.45f, 1.0f};
// A pressed button lights up in the accent, as the real ones do.
constexpr Vector4 PRESSED = ACCENT;
constexpr Vector4 DANGER{0.95f, 0.3f, 0.3f, 1.0f};
// Seconds in one loop of a step scene. The keys below are written as absolute times within 0 to
// 2.0, so changing this length means retiming the scenes too.
constexpr float LENGTH = 2.0f;

// --- sprites ----------------------------------------------------------------------------------

constexpr int ICON = 128;
// The centre of the square icon, 64. In icon coordinates y grows downwards, whereas on the stage
// it grows upwards.
constexpr float C = ICON / 2.0f;

std::shared_ptr<Platform::Texture> DrawDisc() {
    IconCanvas canvas(ICON, ICON);
    canvas.FillCircle({C, C}, C - 2.0f, WHITE);
    return canvas.ToTexture("tutorial-disc");
}

// The faint halo goes down first, with radius 60, and the solid core of radius 35.2 is painted
// over it. What lies under a finger therefore still shows through its rim.
std::shared_ptr<Platform::Texture> DrawFinger() {
    IconCanvas canvas(ICON, ICON);
    canvas.FillCircle({C, C}, C - 4.0f, Vector4(1.0f, 1.0f, 1.0f, 0.28f));
    canvas.FillCircle({C, C}, C * 0.55f, WHITE);
    return canvas.ToTexture("tutorial-finger");
}

// A cube seen from above a corner, in greys so that an Image colour tints it.
std::shared_ptr<Platform::Texture> DrawCube() {
    IconCanvas canvas(ICON, ICON);
    const Vector2 top{C, 8.0f}, left{12.0f, 36.0f}, right{ICON - 12.0f, 36.0f}, middle{C, 64.0f};
    const Vector2 bottomLeft{12.0f, 96.0f}, bottomRight{ICON - 12.0f, 96.0f}, bottom{C, ICON - 6.0f};
    // Corners run around the outline of each face, and neighbouring faces reuse the same points,
    // so the three polygons meet without gaps. Moving one named point keeps the faces joined.
    const std::array<Vector2, 4> lid{top, right, middle, left};
    const std::array<Vector2, 4> west{left, middle, bottom, bottomLeft};
    const std::array<Vector2, 4> east{middle, right, bottomRight, bottom};
    canvas.FillPolygon(lid, WHITE);
    canvas.FillPolygon(west, Vector4(0.78f, 0.78f, 0.78f, 1.0f));
    canvas.FillPolygon(east, Vector4(0.6f, 0.6f, 0.6f, 1.0f));
    return canvas.ToTexture("tutorial-cube");
}

std::shared_ptr<Platform::Texture> DrawRing() {
    IconCanvas canvas(ICON, ICON);
    // A radius of 56 leaves room for the 8 wide stroke: even with its full width outside the
    // circle it would end at 64, the edge of the texture.
    canvas.StrokeCircle({C, C}, C - 8.0f, 8.0f, WHITE);
    return canvas.ToTexture("tutorial-ring");
}

std::shared_ptr<Platform::Texture> DrawSquare() {
    IconCanvas canvas(ICON, ICON);
    canvas.FillRoundedRect({2.0f, 2.0f}, {ICON - 2.0f, ICON - 2.0f}, 22.0f, WHITE);
    return canvas.ToTexture("tutorial-square");
}

std::shared_ptr<Platform::Texture> DrawTrash() {
    IconCanvas canvas(ICON, ICON);
    canvas.StrokeLine({24.0f, 30.0f}, {104.0f, 30.0f}, 10.0f, WHITE);
    canvas.StrokeLine({50.0f, 18.0f}, {78.0f, 18.0f}, 10.0f, WHITE);
    const std::array<Vector2, 4> bin{Vector2{32.0f, 42.0f}, Vector2{96.0f, 42.0f}, Vector2{88.0f, 116.0f},
                                     Vector2{40.0f, 116.0f}};
    canvas.FillPolygon(bin, WHITE);
    return canvas.ToTexture("tutorial-trash");
}

// The accent is painted into this texture, unlike the white icons, so the image showing it should
// stay white or its green or other tint would be multiplied in twice.
std::shared_ptr<Platform::Texture> DrawCheck() {
    IconCanvas canvas(ICON, ICON);
    canvas.FillCircle({C, C}, C - 2.0f, ACCENT);
    const std::array<Vector2, 3> tick{Vector2{36.0f, 66.0f}, Vector2{56.0f, 86.0f}, Vector2{94.0f, 44.0f}};
    canvas.StrokePolyline(tick, 12.0f, WHITE);
    return canvas.ToTexture("tutorial-check");
}

// Two overlapping outlines, the second shifted by 24 in both directions, stand for several objects
// taken as one.
std::shared_ptr<Platform::Texture> DrawGroup() {
    IconCanvas canvas(ICON, ICON);
    const std::array<Vector2, 4> back{Vector2{24.0f, 24.0f}, Vector2{80.0f, 24.0f}, Vector2{80.0f, 80.0f},
                                      Vector2{24.0f, 80.0f}};
    const std::array<Vector2, 4> front{Vector2{48.0f, 48.0f}, Vector2{104.0f, 48.0f}, Vector2{104.0f, 104.0f},
                                       Vector2{48.0f, 104.0f}};
    canvas.StrokePolyline(back, 9.0f, WHITE, true);
    canvas.StrokePolyline(front, 9.0f, WHITE, true);
    return canvas.ToTexture("tutorial-group");
}

std::shared_ptr<Platform::Texture> DrawPen() {
    IconCanvas canvas(ICON, ICON);
    // Tip at the bottom-left corner, so the image's bottom-left is where the ink lands.
    const std::array<Vector2, 5> pen{Vector2{4.0f, 124.0f}, Vector2{14.0f, 92.0f}, Vector2{98.0f, 8.0f},
                                     Vector2{120.0f, 30.0f}, Vector2{36.0f, 114.0f}};
    canvas.FillPolygon(pen, WHITE);
    return canvas.ToTexture("tutorial-pen");
}

std::shared_ptr<Platform::Texture> DrawFrame() {
    IconCanvas canvas(ICON, ICON);
    const std::array<Vector2, 4> box{Vector2{6.0f, 6.0f}, Vector2{ICON - 6.0f, 6.0f}, Vector2{ICON - 6.0f, ICON - 6.0f},
                                     Vector2{6.0f, ICON - 6.0f}};
    // The thin fill is mostly transparent, so cubes inside a selection box or group outline stay
    // visible behind it.
    canvas.FillPolygon(box, Vector4(1.0f, 1.0f, 1.0f, 0.12f));
    canvas.StrokePolyline(box, 5.0f, WHITE, true);
    return canvas.ToTexture("tutorial-frame");
}

// --- scene building ---------------------------------------------------------------------------

AnimationKey K(float time, float x, float y = 0.0f, float z = 0.0f, float w = 0.0f) {
    return {time, Vector4(x, y, z, w)};
}
// Scales x and y alike and holds z at 1, so S(0.9, 1.15) becomes (1.15, 1.15, 1, 0).
AnimationKey S(float time, float scale) { return {time, Vector4(scale, scale, 1.0f, 0.0f)}; }
AnimationKey Col(float time, const Vector4& color) { return {time, color}; }

// Working state while one scene is built: where images go, how their tracks are addressed and the
// clip being filled. It borrows the stage by reference, so the stage has to outlive the building,
// but the clip itself refers to elements by path.
struct Scene {
    SceneObject& Stage;
    std::string Prefix;
    AnimationClip Clip;

    // Positions count from the centre of the stage, so a 300 wide stage reaches from -150 to 150.
    // The pivot is the point of the image that sits at the position and that scaling leaves in
    // place, which is why growing shapes pass their own.
    SceneObject& Add(const std::string& name, const std::shared_ptr<Platform::Texture>& sprite, Vector2 position,
                     Vector2 size, Vector4 color = WHITE, Vector2 pivot = {0.5f, 0.5f}) {
        SceneObject& object = WidgetBuilder::Create(name, Stage);
        WidgetBuilder::Place(object, {0.5f, 0.5f}, pivot, position, size);
        WidgetBuilder::AddImage(object, sprite, color, false);
        return object;
    }

    void Caption(SceneObject& parent, const std::string& text) {
        SceneObject& object = WidgetBuilder::Create("Caption", parent);
        WidgetBuilder::Stretch(object);
        WidgetBuilder::AddText(object, 30.0f, WHITE, Platform::HorizontalAlignment::Center).Content = text;
    }

    // The name must match the one given to Add. An empty name addresses the object the prefix
    // leads to. No element in these scenes gets two tracks for the same property, so tracks do not
    // compete for a value.
    void Track(const std::string& name, AnimatedProperty property, std::initializer_list<AnimationKey> keys) {
        Clip.Tracks.push_back({Prefix + name, property, std::vector<AnimationKey>(keys)});
    }
    void Move(const std::string& name, std::initializer_list<AnimationKey> keys) {
        Track(name, AnimatedProperty::AnchoredPosition, keys);
    }
    void Scale(const std::string& name, std::initializer_list<AnimationKey> keys) {
        Track(name, AnimatedProperty::Scale, keys);
    }
    void Fade(const std::string& name, std::initializer_list<AnimationKey> keys) {
        Track(name, AnimatedProperty::Alpha, keys);
    }
    void Tint(const std::string& name, std::initializer_list<AnimationKey> keys) {
        Track(name, AnimatedProperty::Color, keys);
    }
    // A finger that appears, presses at `down` for `hold` seconds and goes.
    void Tap(const std::string& name, float down, float hold = 0.15f) {
        // With down 0.5 and the default hold the finger starts to press at 0.5, is fully down from
        // 0.58 to 0.73 and is back at full size at 0.81. Effects of a press are keyed by hand in
        // the scenes, so they need retiming when `down` changes.
        Scale(name, {S(0.0f, 1.0f), S(down, 1.0f), S(down + 0.08f, 0.78f), S(down + 0.08f + hold, 0.78f),
                     S(down + 0.16f + hold, 1.0f)});
    }
    // Fingers come in at the start and leave before the loop wraps, so the jump back is unseen.
    void InAndOut(const std::string& name, float in = 0.2f, float out = 1.6f) {
        // Fading takes 0.2 s after `out`, so `out` has to stay at or below 1.8 for the finger to
        // be gone before the loop ends at 2.0.
        Fade(name, {K(0.0f, 0.0f), K(in, 1.0f), K(out, 1.0f), K(out + 0.2f, 0.0f)});
    }
};

constexpr Vector2 FINGER{64.0f, 64.0f};
constexpr Vector2 CUBE{96.0f, 96.0f};

// The chain runs finger, button, cube: the finger arrives at 0.45 and presses from 0.5, the button
// is lit from 0.6, and the cube starts growing at 0.7.
void CreateScene(Scene& s, const TutorialSprites& sp) {
    SceneObject& button = s.Add("Button", sp.Disc, {0.0f, -95.0f}, {100.0f, 100.0f}, BUTTON);
    s.Add("Icon", sp.Cube, {0.0f, -95.0f}, {56.0f, 56.0f}, ACCENT);
    (void)button;
    s.Add("Cube", sp.Cube, {0.0f, 50.0f}, CUBE, ACCENT);
    s.Add("Finger", sp.Finger, {90.0f, -20.0f}, FINGER);
    s.Move("Finger", {K(0.0f, 90.0f, -20.0f), K(0.45f, 0.0f, -95.0f), K(1.2f, 0.0f, -95.0f), K(1.6f, 90.0f, -20.0f)});
    s.Tap("Finger", 0.5f);
    s.InAndOut("Finger");
    s.Tint("Button", {Col(0.55f, BUTTON), Col(0.6f, PRESSED), Col(0.75f, PRESSED), Col(0.8f, BUTTON)});
    // Overshooting to 1.15 before settling at 1 makes the cube pop in. It shrinks to 0 again by
    // 1.95, the value it starts with, so the wrap shows no jump.
    s.Scale("Cube", {S(0.0f, 0.0f), S(0.7f, 0.0f), S(0.9f, 1.15f), S(1.0f, 1.0f), S(1.75f, 1.0f), S(1.95f, 0.0f)});
}

void MoveScene(Scene& s, const TutorialSprites& sp) {
    s.Add("Cube", sp.Cube, {-70.0f, 10.0f}, CUBE, ACCENT);
    s.Add("Finger", sp.Finger, {-50.0f, -20.0f}, FINGER);
    // Cube and finger both travel 140 units to the right between 0.4 and 1.4, which keeps the
    // finger at the same spot on the cube. Changing one path or its times means changing the
    // other.
    s.Move("Cube", {K(0.0f, -70.0f, 10.0f), K(0.4f, -70.0f, 10.0f), K(1.4f, 70.0f, 10.0f)});
    s.Move("Finger", {K(0.0f, -50.0f, -20.0f), K(0.4f, -50.0f, -20.0f), K(1.4f, 90.0f, -20.0f)});
    s.Tint("Cube", {Col(0.3f, ACCENT), Col(0.35f, SELECTED), Col(1.45f, SELECTED), Col(1.5f, ACCENT)});
    // The cube ends at x 70 but starts at -70. It is transparent from 1.9 until the loop restarts,
    // which hides that jump.
    s.Fade("Cube", {K(0.0f, 0.0f), K(0.2f, 1.0f), K(1.7f, 1.0f), K(1.9f, 0.0f)});
    s.InAndOut("Finger", 0.2f, 1.45f);
}

void ScaleScene(Scene& s, const TutorialSprites& sp) {
    s.Add("Cube", sp.Cube, {0.0f, 10.0f}, CUBE, SELECTED);
    s.Add("FingerA", sp.Finger, {-30.0f, -30.0f}, FINGER);
    s.Add("FingerB", sp.Finger, {30.0f, 50.0f}, FINGER);
    // The pinch is symmetric about the cube's centre at (0, 10): the fingers start 30 across and
    // 40 up or down from it and end 95 across and 105 up or down, while the cube grows to 1.7
    // times its size.
    s.Scale("Cube", {S(0.3f, 1.0f), S(1.3f, 1.7f), S(1.8f, 1.7f), S(2.0f, 1.0f)});
    s.Move("FingerA", {K(0.3f, -30.0f, -30.0f), K(1.3f, -95.0f, -95.0f)});
    s.Move("FingerB", {K(0.3f, 30.0f, 50.0f), K(1.3f, 95.0f, 115.0f)});
    s.InAndOut("FingerA", 0.2f, 1.4f);
    s.InAndOut("FingerB", 0.2f, 1.4f);
}

void AppearanceScene(Scene& s, const TutorialSprites& sp) {
    const Vector4 red{0.95f, 0.35f, 0.35f, 1.0f}, green{0.35f, 0.85f, 0.45f, 1.0f}, yellow{1.0f, 0.85f, 0.3f, 1.0f};
    s.Add("Cube", sp.Cube, {0.0f, 45.0f}, CUBE, ACCENT);
    s.Add("SwatchRed", sp.Square, {-90.0f, -95.0f}, {70.0f, 70.0f}, red);
    s.Add("SwatchGreen", sp.Square, {0.0f, -95.0f}, {70.0f, 70.0f}, green);
    s.Add("SwatchYellow", sp.Square, {90.0f, -95.0f}, {70.0f, 70.0f}, yellow);
    s.Add("Finger", sp.Finger, {60.0f, -20.0f}, FINGER);
    s.Move("Finger", {K(0.0f, 60.0f, -20.0f), K(0.45f, 0.0f, -95.0f)});
    s.Tap("Finger", 0.5f);
    s.InAndOut("Finger", 0.2f, 1.3f);
    s.Scale("SwatchGreen", {S(0.55f, 1.0f), S(0.65f, 1.2f), S(0.8f, 1.0f)});
    // The cube takes the same `green` as the tapped swatch, starting at 0.6, just after the finger
    // has gone down at 0.58. It returns to the accent by 2.0, ready for the next loop.
    s.Tint("Cube", {Col(0.6f, ACCENT), Col(0.75f, green), Col(1.8f, green), Col(2.0f, ACCENT)});
}

void ExtrudeScene(Scene& s, const TutorialSprites& sp) {
    s.Add("Base", sp.Square, {0.0f, -60.0f}, {150.0f, 70.0f}, Vector4(0.5f, 0.55f, 0.62f, 1.0f));
    // The pivot on the bottom edge keeps that edge at y -25 while the face grows upwards. Its
    // height goes from 150 * 0.05 = 7.5 to 150, so the top ends at 125, which is where the
    // finger's path ends too.
    s.Add("Face", sp.Square, {0.0f, -25.0f}, {150.0f, 150.0f}, ACCENT, {0.5f, 0.0f});
    s.Add("Finger", sp.Finger, {0.0f, -20.0f}, FINGER);
    s.Scale("Face", {K(0.0f, 1.0f, 0.05f, 1.0f), K(0.4f, 1.0f, 0.05f, 1.0f), K(1.3f, 1.0f, 1.0f, 1.0f),
                     K(1.8f, 1.0f, 1.0f, 1.0f), K(2.0f, 1.0f, 0.05f, 1.0f)});
    s.Tint("Face", {Col(0.3f, ACCENT), Col(0.4f, SELECTED), Col(1.3f, SELECTED), Col(1.4f, ACCENT)});
    s.Move("Finger", {K(0.4f, 0.0f, -20.0f), K(1.3f, 0.0f, 125.0f)});
    s.InAndOut("Finger", 0.2f, 1.4f);
}

void DuplicateScene(Scene& s, const TutorialSprites& sp) {
    SceneObject& left = s.Add("ButtonLeft", sp.Disc, {-100.0f, -100.0f}, {90.0f, 90.0f}, BUTTON);
    s.Caption(left, "L");
    s.Add("Cube", sp.Cube, {-30.0f, 50.0f}, CUBE, ACCENT);
    // The copy starts exactly on the cube and stays transparent until 0.5, so it seems to be
    // pulled out of the original. It then moves 115 units right together with the finger.
    s.Add("Copy", sp.Cube, {-30.0f, 50.0f}, CUBE, SELECTED);
    s.Add("Hold", sp.Finger, {-100.0f, -100.0f}, FINGER);
    s.Add("Finger", sp.Finger, {-10.0f, 20.0f}, FINGER);
    s.InAndOut("Hold", 0.15f, 1.6f);
    // There is no release key: the holding finger stays pressed until it has faded out, showing
    // that the button is held throughout the drag.
    s.Scale("Hold", {S(0.2f, 1.0f), S(0.3f, 0.78f)});
    s.Tint("ButtonLeft", {Col(0.25f, BUTTON), Col(0.3f, PRESSED), Col(1.6f, PRESSED), Col(1.65f, BUTTON)});
    s.Move("Copy", {K(0.5f, -30.0f, 50.0f), K(1.4f, 85.0f, 50.0f)});
    s.Fade("Copy", {K(0.0f, 0.0f), K(0.5f, 0.0f), K(0.55f, 0.85f), K(1.7f, 0.85f), K(1.9f, 0.0f)});
    s.Move("Finger", {K(0.5f, -10.0f, 20.0f), K(1.4f, 105.0f, 20.0f)});
    s.InAndOut("Finger", 0.35f, 1.45f);
}

// Undo and redo: a cube that goes and comes back, tapped by two or three fingers at once.
void FingersTapScene(Scene& s, const TutorialSprites& sp, int fingers, bool comesBack) {
    s.Add("Cube", sp.Cube, {0.0f, 55.0f}, CUBE, ACCENT);
    for (int i = 0; i < fingers; ++i) {
        const std::string name = "Finger" + std::to_string(i + 1);
        // Spreads the fingers evenly about x 0, 70 apart: two fingers land at -35 and 35, three at
        // -70, 0 and 70. They share their timing, so the taps read as one gesture.
        const float x = (static_cast<float>(i) - static_cast<float>(fingers - 1) / 2.0f) * 70.0f;
        s.Add(name, sp.Finger, {x, -80.0f}, FINGER);
        s.Tap(name, 0.5f);
        s.InAndOut(name, 0.25f, 1.2f);
    }
    // Both variants change between 0.7 and 0.95, after the fingers are down, and return to their
    // first value by 2.0. The low value is 0.25 rather than 0, so a ghost of the cube marks its
    // place.
    if (comesBack)
        s.Fade("Cube", {K(0.0f, 0.25f), K(0.7f, 0.25f), K(0.95f, 1.0f), K(1.75f, 1.0f), K(2.0f, 0.25f)});
    else
        s.Fade("Cube", {K(0.0f, 1.0f), K(0.7f, 1.0f), K(0.95f, 0.25f), K(1.75f, 0.25f), K(2.0f, 1.0f)});
}

void BoxSelectScene(Scene& s, const TutorialSprites& sp) {
    const std::array<Vector2, 3> spots{Vector2{-60.0f, 40.0f}, Vector2{40.0f, 60.0f}, Vector2{0.0f, -40.0f}};
    for (std::size_t i = 0; i < spots.size(); ++i)
        s.Add("Cube" + std::to_string(i + 1), sp.Cube, spots[i], {64.0f, 64.0f}, ACCENT);
    // The box grows from where the finger went down, its top-left corner.
    s.Add("Box", sp.Frame, {-120.0f, 120.0f}, {230.0f, 220.0f}, WHITE, {0.0f, 1.0f});
    s.Add("Finger", sp.Finger, {-120.0f, 120.0f}, FINGER);
    // The box grows from 0.35 to 1.25 in step with the finger, whose end (110, -100) is the start
    // corner plus the box size: -120 + 230 and 120 - 220. The keys at 1.6 and 1.61 make it vanish
    // at once instead of shrinking back.
    s.Scale("Box", {S(0.0f, 0.0f), S(0.35f, 0.0f), S(1.25f, 1.0f), S(1.6f, 1.0f), S(1.61f, 0.0f)});
    s.Move("Finger", {K(0.35f, -120.0f, 120.0f), K(1.25f, 110.0f, -100.0f)});
    s.InAndOut("Finger", 0.2f, 1.3f);
    // Times at which the cubes light up, in the order of `spots`; they follow the growing box. The
    // second cube's centre is 160 right of the box's corner, so a 230 wide box growing evenly
    // reaches it at 0.35 + 0.9 * 160 / 230, about 0.98, close to its 0.95. Moving a cube means
    // adjusting its time.
    const std::array<float, 3> covered{0.75f, 0.95f, 1.1f};
    for (std::size_t i = 0; i < spots.size(); ++i)
        s.Tint("Cube" + std::to_string(i + 1),
               {Col(covered[i] - 0.05f, ACCENT), Col(covered[i], SELECTED), Col(1.85f, SELECTED), Col(1.95f, ACCENT)});
}

// Serves both directions: grouping fades the outline in after the tap, ungrouping fades it out and
// lets the cubes drift apart.
void GroupScene(Scene& s, const TutorialSprites& sp, bool group) {
    s.Add("CubeA", sp.Cube, {-55.0f, 50.0f}, {80.0f, 80.0f}, SELECTED);
    s.Add("CubeB", sp.Cube, {55.0f, 50.0f}, {80.0f, 80.0f}, SELECTED);
    s.Add("Outline", sp.Frame, {0.0f, 50.0f}, {230.0f, 120.0f}, SELECTED);
    s.Add("Button", sp.Disc, {0.0f, -95.0f}, {100.0f, 100.0f}, BUTTON);
    s.Add("Icon", sp.Group, {0.0f, -95.0f}, {60.0f, 60.0f});
    s.Add("Finger", sp.Finger, {80.0f, -30.0f}, FINGER);
    s.Move("Finger", {K(0.0f, 80.0f, -30.0f), K(0.45f, 0.0f, -95.0f)});
    s.Tap("Finger", 0.5f);
    s.InAndOut("Finger", 0.2f, 1.2f);
    s.Tint("Button", {Col(0.55f, BUTTON), Col(0.6f, PRESSED), Col(0.75f, PRESSED), Col(0.8f, BUTTON)});
    // For grouping, the outline's alpha goes from 0 to 1 between 0.65 and 0.8 and back by 2.0; for
    // ungrouping the same keys run from 1 to 0 and back.
    const float before = group ? 0.0f : 1.0f, after = group ? 1.0f : 0.0f;
    s.Fade("Outline", {K(0.0f, before), K(0.65f, before), K(0.8f, after), K(1.8f, after), K(2.0f, before)});
    if (!group) {
        // The cubes part by 25 units each while the outline disappears, and they are together
        // again at 2.0 when it has returned.
        s.Move("CubeA", {K(0.65f, -55.0f, 50.0f), K(0.9f, -80.0f, 50.0f), K(1.8f, -80.0f, 50.0f), K(2.0f, -55.0f, 50.0f)});
        s.Move("CubeB", {K(0.65f, 55.0f, 50.0f), K(0.9f, 80.0f, 50.0f), K(1.8f, 80.0f, 50.0f), K(2.0f, 55.0f, 50.0f)});
    }
}

void RotateScene(Scene& s, const TutorialSprites& sp) {
    constexpr float RADIUS = 115.0f;
    s.Add("Cube", sp.Cube, {0.0f, 0.0f}, CUBE, SELECTED);
    s.Add("Ring", sp.Ring, {0.0f, 0.0f}, {2.0f * RADIUS + 16.0f, 2.0f * RADIUS + 16.0f}, ACCENT);
    s.Add("Knob", sp.Disc, {0.0f, RADIUS}, {36.0f, 36.0f}, ACCENT);
    s.Add("Finger", sp.Finger, {0.0f, RADIUS}, FINGER);
    // A quarter turn and a bit, one key per 22.5°, so the knob stays on the ring.
    std::vector<AnimationKey> knob, finger;
    constexpr int STEPS = 6;
    // Seven keys take the angle from 90 degrees down to -45, clockwise on the stage, at times 0.4
    // to 1.4. A straight run between neighbouring keys strays about 2 units from the circle of
    // radius 115, while a single start and end key would cut right across it.
    for (int i = 0; i <= STEPS; ++i) {
        const float angle = 1.5707964f - static_cast<float>(i) * 0.3926991f;
        const float t = 0.4f + static_cast<float>(i) * (1.0f / STEPS);
        knob.push_back(K(t, RADIUS * std::cos(angle), RADIUS * std::sin(angle)));
        finger.push_back(K(t, RADIUS * std::cos(angle), RADIUS * std::sin(angle)));
    }
    // Holds the knob at its last point until 1.8, then brings it back to the top. The finger needs
    // no such keys, as it has faded out by 1.65.
    knob.push_back(K(1.8f, knob.back().Value.x, knob.back().Value.y));
    knob.push_back(K(2.0f, 0.0f, RADIUS));
    // Pushed straight into the clip because Track takes a braced list, which cannot be made from a
    // vector filled in a loop. The prefix therefore has to be added by hand.
    s.Clip.Tracks.push_back({s.Prefix + "Knob", AnimatedProperty::AnchoredPosition, knob});
    s.Clip.Tracks.push_back({s.Prefix + "Finger", AnimatedProperty::AnchoredPosition, finger});
    // The cube turns with the ring: its front narrows and widens again.
    s.Scale("Cube", {K(0.4f, 1.0f, 1.0f, 1.0f), K(0.9f, 0.55f, 1.0f, 1.0f), K(1.4f, 1.0f, 1.0f, 1.0f)});
    s.InAndOut("Finger", 0.2f, 1.45f);
}

void LiftScene(Scene& s, const TutorialSprites& sp) {
    s.Add("Shadow", sp.Disc, {0.0f, -60.0f}, {120.0f, 36.0f}, Vector4(0.0f, 0.0f, 0.0f, 0.45f));
    s.Add("Cube", sp.Cube, {0.0f, -20.0f}, CUBE, SELECTED);
    s.Add("FingerA", sp.Finger, {-40.0f, -100.0f}, FINGER);
    s.Add("FingerB", sp.Finger, {40.0f, -100.0f}, FINGER);
    // The cube and both fingers rise by 100 units between 0.4 and 1.3. The shadow stays on the
    // ground and shrinks to 0.6, which makes the move read as height rather than as a slide up the
    // picture.
    s.Move("Cube", {K(0.4f, 0.0f, -20.0f), K(1.3f, 0.0f, 80.0f), K(1.8f, 0.0f, 80.0f), K(2.0f, 0.0f, -20.0f)});
    s.Scale("Shadow", {S(0.4f, 1.0f), S(1.3f, 0.6f), S(1.8f, 0.6f), S(2.0f, 1.0f)});
    s.Move("FingerA", {K(0.4f, -40.0f, -100.0f), K(1.3f, -40.0f, 0.0f)});
    s.Move("FingerB", {K(0.4f, 40.0f, -100.0f), K(1.3f, 40.0f, 0.0f)});
    s.InAndOut("FingerA", 0.2f, 1.4f);
    s.InAndOut("FingerB", 0.2f, 1.4f);
}

// Acts out a two-button gesture in strict order: hold left, wait for the ring to fill at 0.85,
// press right from 0.9, and the cubes move from 1.0 to 1.5.
void RelocateScene(Scene& s, const TutorialSprites& sp) {
    SceneObject& left = s.Add("ButtonLeft", sp.Disc, {-100.0f, -100.0f}, {90.0f, 90.0f}, BUTTON);
    s.Caption(left, "L");
    SceneObject& right = s.Add("ButtonRight", sp.Disc, {100.0f, -100.0f}, {90.0f, 90.0f}, BUTTON);
    s.Caption(right, "R");
    s.Add("HoldRing", sp.Ring, {-100.0f, -100.0f}, {120.0f, 120.0f}, ACCENT);
    s.Add("CubeA", sp.Cube, {-50.0f, 55.0f}, {76.0f, 76.0f}, ACCENT);
    s.Add("CubeB", sp.Cube, {30.0f, 75.0f}, {76.0f, 76.0f}, ACCENT);
    s.Add("Hold", sp.Finger, {-100.0f, -100.0f}, FINGER);
    s.Add("Press", sp.Finger, {100.0f, -100.0f}, FINGER);
    s.InAndOut("Hold", 0.1f, 1.65f);
    s.Scale("Hold", {S(0.15f, 1.0f), S(0.25f, 0.78f)});
    // The long hold fills up before the second button counts.
    s.Scale("HoldRing", {S(0.0f, 0.0f), S(0.25f, 0.0f), S(0.85f, 1.0f), S(1.7f, 1.0f), S(1.75f, 0.0f)});
    s.InAndOut("Press", 0.75f, 1.55f);
    // The longer hold keeps the finger down from 0.98 to 1.53, so the cubes finish moving at 1.5
    // before it lifts.
    s.Tap("Press", 0.9f, 0.55f);
    s.Tint("ButtonLeft", {Col(0.2f, BUTTON), Col(0.25f, PRESSED), Col(1.7f, PRESSED), Col(1.75f, BUTTON)});
    s.Tint("ButtonRight", {Col(0.95f, BUTTON), Col(1.0f, PRESSED), Col(1.55f, PRESSED), Col(1.6f, BUTTON)});
    for (const char* cube : {"CubeA", "CubeB"}) {
        // Repeats the start positions given to Add above, so the two places have to change
        // together. The name is wrapped in a string because comparing the bare pointers would not
        // compare the text.
        const float x = std::string(cube) == "CubeA" ? -50.0f : 30.0f;
        const float y = std::string(cube) == "CubeA" ? 55.0f : 75.0f;
        s.Move(cube, {K(1.0f, x, y), K(1.5f, x + 45.0f, y - 10.0f), K(1.8f, x + 45.0f, y - 10.0f), K(2.0f, x, y)});
    }
}

void EraseScene(Scene& s, const TutorialSprites& sp) {
    s.Add("Trash", sp.Disc, {85.0f, -95.0f}, {100.0f, 100.0f}, BUTTON);
    s.Add("TrashIcon", sp.Trash, {85.0f, -95.0f}, {56.0f, 56.0f});
    s.Add("Cube", sp.Cube, {-70.0f, 60.0f}, CUBE, SELECTED);
    s.Add("Finger", sp.Finger, {-50.0f, 30.0f}, FINGER);
    // Cube and finger both travel 155 right and 155 down until 1.15. The cube has shrunk to
    // nothing by 1.4 and is moved home from 1.9 to 1.95, while it is just starting to grow again.
    s.Move("Cube", {K(0.35f, -70.0f, 60.0f), K(1.15f, 85.0f, -95.0f), K(1.9f, 85.0f, -95.0f), K(1.95f, -70.0f, 60.0f)});
    s.Scale("Cube", {S(1.15f, 1.0f), S(1.4f, 0.0f), S(1.9f, 0.0f), S(2.0f, 1.0f)});
    s.Move("Finger", {K(0.35f, -50.0f, 30.0f), K(1.15f, 105.0f, -125.0f)});
    s.InAndOut("Finger", 0.2f, 1.35f);
    // The bin is fully red at 1.05, before the cube arrives at 1.15, as a warning that letting go
    // here deletes.
    s.Tint("Trash", {Col(0.95f, BUTTON), Col(1.05f, DANGER), Col(1.5f, DANGER), Col(1.6f, BUTTON)});
}

void DrawScene(Scene& s, const TutorialSprites& sp) {
    // Ink dots along a wave appear one after another behind the pen's tip.
    constexpr int DOTS = 14;
    std::vector<Vector2> path;
    for (int i = 0; i < DOTS; ++i) {
        // Runs from 0 to 1 inclusive, which is why the divisor is one less than the count; there
        // have to be at least two dots. The path covers x from -110 to 110 and one full sine wave
        // around y -10.
        const float u = static_cast<float>(i) / (DOTS - 1);
        path.push_back({-110.0f + 220.0f * u, 40.0f * std::sin(u * 6.2831853f) - 10.0f});
    }
    for (int i = 0; i < DOTS; ++i) {
        const std::string name = "Ink" + std::to_string(i + 1);
        s.Add(name, sp.Disc, path[static_cast<std::size_t>(i)], {22.0f, 22.0f}, ACCENT);
        // The first dot is keyed at 0.3 and the last at 1.3. The pen's keys use the same formula,
        // so a dot appears when the tip reaches it; both places have to stay alike.
        const float shown = 0.3f + 1.0f * static_cast<float>(i) / (DOTS - 1);
        s.Track(name, AnimatedProperty::Active, {K(0.0f, 0.0f), K(shown, 1.0f), K(1.8f, 0.0f)});
    }
    // The pen's tip is its bottom-left corner.
    s.Add("Pen", sp.Pen, path.front(), {70.0f, 70.0f}, WHITE, {0.0f, 0.0f});
    std::vector<AnimationKey> pen;
    for (int i = 0; i < DOTS; ++i) {
        const Vector2 p = path[static_cast<std::size_t>(i)];
        pen.push_back(K(0.3f + 1.0f * static_cast<float>(i) / (DOTS - 1), p.x, p.y));
    }
    s.Clip.Tracks.push_back({s.Prefix + "Pen", AnimatedProperty::AnchoredPosition, pen});
    s.InAndOut("Pen", 0.2f, 1.4f);
}

}  // namespace

TutorialSprites TutorialSprites::Draw() {
    // The order must match the member order in the struct: Disc, Finger, Cube, Ring, Square,
    // Trash, Check, Group, Pen, Frame. The members share one type, so a swapped pair would still
    // compile and show the wrong icons.
    return {DrawDisc(), DrawFinger(), DrawCube(), DrawRing(), DrawSquare(),
            DrawTrash(), DrawCheck(), DrawGroup(), DrawPen(), DrawFrame()};
}

AnimationClip BuildStepScene(TutorialType type, SceneObject& stage, const std::string& pathPrefix,
                             const TutorialSprites& sprites) {
    Scene scene{stage, pathPrefix, AnimationClip{std::string(TutorialLabel(type)), LENGTH, true, {}}};
    // A value outside the steps matches no case and yields a looping clip with an empty name and
    // no tracks, leaving the stage as it was.
    switch (type) {
        case TutorialType::Create: CreateScene(scene, sprites); break;
        case TutorialType::Move: MoveScene(scene, sprites); break;
        case TutorialType::Scale: ScaleScene(scene, sprites); break;
        case TutorialType::Appearance: AppearanceScene(scene, sprites); break;
        case TutorialType::Extrude: ExtrudeScene(scene, sprites); break;
        case TutorialType::Duplicate: DuplicateScene(scene, sprites); break;
        case TutorialType::Undo: FingersTapScene(scene, sprites, 2, false); break;
        case TutorialType::Redo: FingersTapScene(scene, sprites, 3, true); break;
        case TutorialType::BoxSelect: BoxSelectScene(scene, sprites); break;
        case TutorialType::Group: GroupScene(scene, sprites, true); break;
        case TutorialType::Ungroup: GroupScene(scene, sprites, false); break;
        case TutorialType::Rotate: RotateScene(scene, sprites); break;
        case TutorialType::Lift: LiftScene(scene, sprites); break;
        case TutorialType::Relocate: RelocateScene(scene, sprites); break;
        case TutorialType::Erase: EraseScene(scene, sprites); break;
        case TutorialType::Draw: DrawScene(scene, sprites); break;
    }
    // A member of a local is not moved implicitly on return, so without the explicit move the
    // tracks would be copied.
    return std::move(scene.Clip);
}

AnimationClip BuildValidationScene(SceneObject& root, const std::string& state, const TutorialSprites& sprites) {
    root.AddComponent<Platform::CanvasGroup>().BlocksRaycasts = false;
    Scene scene{root, "", AnimationClip{state, 0.9f, false, {}}};
    scene.Add("Check", sprites.Check, {0.0f, 0.0f}, {180.0f, 180.0f});
    // The mark grows past its size to 1.2 at 0.22 and settles at 1 by 0.35. It then stands still
    // until the fade begins at 0.65.
    scene.Scale("Check", {S(0.0f, 0.0f), S(0.22f, 1.2f), S(0.35f, 1.0f)});
    // With both prefix and name empty, the track addresses `root` itself, so the fade goes to the
    // group on the root rather than to the check image. It ends at the clip's 0.9 s length.
    scene.Track("", AnimatedProperty::Alpha, {K(0.0f, 1.0f), K(0.65f, 1.0f), K(0.9f, 0.0f)});
    return std::move(scene.Clip);
}

}  // namespace Kelvo3D::UI::DesignerWindowComponent
