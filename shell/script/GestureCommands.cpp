/*
 * Turns script lines into touches of the platform's input spread over frames, and also into pauses
 * and ink strokes. A gesture handler converts its screen fractions to pixels and passes them to a
 * shared builder (TapFingers, TwoFingers, Stroke or Slide), which changes the touches and calls
 * run.Step so that frames pass between the changes. What carries over from one command to the next
 * is which fingers are down, held by Input. Single-finger commands act on the finger the script
 * names, while whole gestures use fingers from 0 upwards and need those free at the start.
 */
#include "shell/script/GestureCommands.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "platform/ar/InkLayer.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDriver.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;
using Platform::Input;
using Platform::Vector2;

// Gesture timings, in frames of 1/60 s.
constexpr int TAP_HOLD_FRAMES = 2;
constexpr int DOUBLE_TAP_GAP_FRAMES = 6;  // from the first lift to the second press
constexpr double DEFAULT_DRAG_SECONDS = 0.5;
constexpr int DRAG_HOLD_FRAMES = 12;   // 0.2 s, past the 0.1 s press a drag needs
constexpr int TWO_FINGER_FRAMES = 30;  // pinch and twist
// Two-finger gestures and multi-finger taps place their fingers this far apart (fractions of the width).
constexpr float TWIST_RADIUS = 0.15f;
constexpr float MULTI_TAP_SPACING = 0.06f;
// A drawn stroke moves at most this far per frame (fraction of the width).
constexpr float DRAW_STEP = 0.02f;

// Rounds to the nearest frame: 0.5 s gives 30, while 0.005 s is 0.3 of a frame and gives 0. Drag
// and TapFingers therefore raise the count to at least 1.
int SecondsToFrames(double seconds) {
    return static_cast<int>(std::lround(seconds / ScriptRunner::FRAME_SECONDS));
}

// Like MoveTo and Up, this changes the touch without running a frame, so several fingers can
// change within the same frame. The caller has to step afterwards.
void Down(ScriptContext& run, int finger, Vector2 position) {
    if (!Input::PressTouch(finger, position))
        run.Fail("finger " + std::to_string(finger) + " is already down");
}
void MoveTo(ScriptContext& run, int finger, Vector2 position) {
    if (!Input::MoveTouch(finger, position)) run.Fail("finger " + std::to_string(finger) + " is not down");
}
void Up(ScriptContext& run, int finger) {
    if (!Input::ReleaseTouch(finger)) run.Fail("finger " + std::to_string(finger) + " is not down");
}
// Checks the whole set before a gesture presses its first finger, so one left down by an earlier
// command fails the line with none of the gesture's own fingers pressed.
void RequireFree(ScriptContext& run, int fingers) {
    for (int f = 0; f < fingers; ++f)
        if (Input::IsFingerDown(f))
            run.Fail("needs finger " + std::to_string(f) + ", which is down (lift it first)");
}

// A finger already down slides to `to` in `frames` per-frame steps.
void Slide(ScriptContext& run, int finger, Vector2 to, int frames) {
    // Read once, because each MoveTo changes the finger's position and the interpolation needs a
    // fixed start. With 4 frames the finger goes 0.25, 0.5 and 0.75 of the way, then lands on
    // `to`.
    const Vector2 from = Input::FingerPosition(finger);
    for (int k = 1; k <= frames; ++k) {
        MoveTo(run, finger, glm::mix(from, to, static_cast<float>(k) / static_cast<float>(frames)));
        run.Step(1);
    }
}

// Fingers go down together, stay `holdFrames`, lift together; the frame after shows them ended.
void TapFingers(ScriptContext& run, const std::vector<Vector2>& positions, int holdFrames) {
    RequireFree(run, static_cast<int>(positions.size()));
    for (std::size_t f = 0; f < positions.size(); ++f) Down(run, static_cast<int>(f), positions[f]);
    // A hold of 0 frames still gets one; otherwise press and lift would fall in the same frame.
    run.Step(std::max(1, holdFrames));
    for (std::size_t f = 0; f < positions.size(); ++f) Up(run, static_cast<int>(f));
    run.Step(1);
}

// Two fingers whose positions at progress t ∈ [0, 1] are given, over `frames` steps.
template <typename Place>
void TwoFingers(ScriptContext& run, Place place, int frames) {
    RequireFree(run, 2);
    auto [a0, b0] = place(0.0f);
    Down(run, 0, a0);
    Down(run, 1, b0);
    // One frame at the start position lets the touches begin before they move. With the frame
    // after the lift, a 30-frame gesture takes 32 frames.
    run.Step(1);
    for (int k = 1; k <= frames; ++k) {
        auto [a, b] = place(static_cast<float>(k) / static_cast<float>(frames));
        MoveTo(run, 0, a);
        MoveTo(run, 1, b);
        run.Step(1);
    }
    Up(run, 0);
    Up(run, 1);
    run.Step(1);
}

// Finger 0 visits the points in order. `points` must not be empty, and `framesPerSegment` needs an
// entry for each pair of neighbours, one fewer than the points. `holdFrames` are extra frames at
// rest, on top of the one that follows the press.
void Stroke(ScriptContext& run, const std::vector<Vector2>& points, const std::vector<int>& framesPerSegment,
            int holdFrames = 0) {
    RequireFree(run, 1);
    Down(run, 0, points.front());
    run.Step(1 + holdFrames);
    // A single point has no segment, so the finger just presses and lifts there.
    for (std::size_t s = 0; s + 1 < points.size(); ++s) {
        const int n = framesPerSegment[s];
        for (int k = 1; k <= n; ++k) {
            MoveTo(run, 0, glm::mix(points[s], points[s + 1], static_cast<float>(k) / static_cast<float>(n)));
            run.Step(1);
        }
    }
    Up(run, 0);
    run.Step(1);
}

std::vector<Vector2> Points(const ScriptCommand& c) {
    std::vector<Vector2> points;
    for (std::size_t i = 0; i + 1 < c.Args.size(); i += 2)
        points.push_back(ScriptContext::Pixels(c.Num(i), c.Num(i + 1)));
    return points;
}

// Move and MoveOnto call this ahead of Slide, which reads the finger's position before its first
// MoveTo could report that the finger is up.
void RequireDown(ScriptContext& run, int finger) {
    if (!Input::IsFingerDown(finger)) run.Fail("finger " + std::to_string(finger) + " is not down");
}

void Move(ScriptContext& run, const ScriptCommand& c) {
    RequireDown(run, c.Int(0));
    Slide(run, c.Int(0), ScriptContext::Pixels(c.Num(1), c.Num(2)), c.Args.size() > 3 ? c.Int(3) : 1);
}

void MoveOnto(ScriptContext& run, const ScriptCommand& c) {
    RequireDown(run, c.Int(0));
    auto* rect = Platform::UiDriver::Require(c.Text(1)).GetComponent<Platform::RectTransform>();
    if (!rect) run.Fail("'" + c.Text(1) + "' is not a widget");
    // The centre is taken once, before the slide, so a widget that moves meanwhile is not
    // followed. The finger stays down afterwards, until the script lifts it.
    Slide(run, c.Int(0), rect->ScreenCenter(), c.Args.size() > 2 ? c.Int(2) : 1);
}

void DoubleTap(ScriptContext& run, const ScriptCommand& c) {
    const Vector2 p = ScriptContext::Pixels(c.Num(0), c.Num(1));
    TapFingers(run, {p}, TAP_HOLD_FRAMES);
    run.Step(DOUBLE_TAP_GAP_FRAMES - 1);  // the tap's own last frame is the first of the gap
    TapFingers(run, {p}, TAP_HOLD_FRAMES);
}

ScriptHandler MultiTap(int count) {
    return [count](ScriptContext& run, const ScriptCommand& c) {
        const Vector2 centre = ScriptContext::Pixels(c.Num(0), c.Num(1));
        const float spacing = MULTI_TAP_SPACING * ScriptContext::Width();
        std::vector<Vector2> fingers;
        for (int f = 0; f < count; ++f)
            fingers.push_back(
                centre +
                Vector2((static_cast<float>(f) - static_cast<float>(count - 1) / 2.0f) * spacing, 0.0f));
        TapFingers(run, fingers, TAP_HOLD_FRAMES);
    };
}

void Drag(ScriptContext& run, const ScriptCommand& c) {
    const double seconds = c.Args.size() > 4 ? c.Num(4) : DEFAULT_DRAG_SECONDS;
    // SECONDS may be 0 or round to 0 frames, and at least one frame is needed to take the finger
    // to the end point. The default gives 30, so the whole drag runs 13 frames at rest, 30 moving
    // and 1 after the lift.
    const int frames = std::max(1, SecondsToFrames(seconds));
    // A finger rests a moment before it moves, as a person's does: the Designer's drags begin
    // with a short press.
    Stroke(run, {ScriptContext::Pixels(c.Num(0), c.Num(1)), ScriptContext::Pixels(c.Num(2), c.Num(3))},
           {frames}, DRAG_HOLD_FRAMES);
}

void StrokeThrough(ScriptContext& run, const ScriptCommand& c) {
    const std::vector<Vector2> points = Points(c);
    std::vector<int> frames;
    // Rounding up keeps each step within DRAW_STEP: points 0.05 of the width apart need 0.05 /
    // 0.02 = 2.5 frames, so they get 3. Two equal points would give 0, which is raised to 1.
    for (std::size_t s = 0; s + 1 < points.size(); ++s)
        frames.push_back(std::max(1, static_cast<int>(std::ceil(glm::distance(points[s], points[s + 1]) /
                                                                (DRAW_STEP * ScriptContext::Width())))));
    Stroke(run, points, frames);
}

void Draw(ScriptContext& run, const ScriptCommand& c) {
    // Ink on the simulated room, where the camera sees it: what a person draws on paper.
    std::string why;
    // No finger has to be free here: the points go straight to the ink layer in one call, without
    // touching the input. The step after it gives the scene a frame with the ink in place.
    if (!Platform::InkLayer::DrawStroke(Points(c), &why)) run.Fail("no ink was drawn: " + why);
    run.Step(1);
}

void Pinch(ScriptContext& run, const ScriptCommand& c) {
    const Vector2 centre = ScriptContext::Pixels(c.Num(0), c.Num(1));
    const float from = static_cast<float>(c.Num(2)) * ScriptContext::Width();
    const float to = static_cast<float>(c.Num(3)) * ScriptContext::Width();
    TwoFingers(
        run,
        [&](float t) {
            // Half the gap goes to each side, so the midpoint stays on the centre. From 0.2 to 0.4
            // of a 1000-pixel width, each finger is 100 pixels out at t = 0, 150 at 0.5 and 200 at
            // 1.
            const float half = (from + (to - from) * t) / 2.0f;
            return std::pair{centre - Vector2(half, 0.0f), centre + Vector2(half, 0.0f)};
        },
        TWO_FINGER_FRAMES);
}

void Twist(ScriptContext& run, const ScriptCommand& c) {
    const Vector2 centre = ScriptContext::Pixels(c.Num(0), c.Num(1));
    const float radius = TWIST_RADIUS * ScriptContext::Width();
    const float turn = static_cast<float>(c.Num(2)) * std::numbers::pi_v<float> / 180.0f;
    TwoFingers(
        run,
        [&](float t) {
            // The angle is interpolated, not the positions, so the fingers follow an arc and keep
            // their distance. Straight paths for a 180 degree turn would bring both fingers
            // together at the centre.
            const float a = turn * t;
            const Vector2 arm(std::cos(a) * radius, std::sin(a) * radius);
            return std::pair{centre - arm, centre + arm};
        },
        TWO_FINGER_FRAMES);
}

}  // namespace

void AddGestureCommands(ScriptCommandTable& table) {
    const std::vector<ScriptParam> at = {{"X", Kind::Fraction}, {"Y", Kind::Fraction}};
    const std::vector<ScriptParam> fingerAt = {
        {"ID", Kind::Finger}, {"X", Kind::Fraction}, {"Y", Kind::Fraction}};

    table.Add({.Name = "frames",
               .Required = {{"N", Kind::Count}},
               .Help = "runs N frames of 1/60 s",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) { run.Step(c.Int(0)); }});
    table.Add(
        {.Name = "wait",
         .Required = {{"SECONDS", Kind::NonNegative}},
         .Help = "runs SECONDS × 60 frames",
         .Handler = [](ScriptContext& run, const ScriptCommand& c) { run.Step(SecondsToFrames(c.Num(0))); }});
    table.Add({.Name = "down",
               .Required = fingerAt,
               .Help = "puts finger ID down (one frame)",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   // The finger stays down for later lines, so the script has to lift it with `up`
                   // before running a gesture that needs the same finger.
                   Down(run, c.Int(0), ScriptContext::Pixels(c.Num(1), c.Num(2)));
                   run.Step(1);
               }});
    table.Add({.Name = "move",
               .Required = fingerAt,
               .Optional = {{"FRAMES", Kind::PositiveCount}},
               .Help = "moves finger ID there in FRAMES per-frame steps (default 1)",
               .Handler = Move});
    table.Add({.Name = "up",
               .Required = {{"ID", Kind::Finger}},
               .Help = "lifts finger ID (one frame)",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   Up(run, c.Int(0));
                   run.Step(1);
               }});
    table.Add({.Name = "move-to",
               .Required = {{"ID", Kind::Finger}, {"PATH", Kind::Word}},
               .Optional = {{"FRAMES", Kind::PositiveCount}},
               .Help = "moves finger ID onto the centre of the widget at PATH over FRAMES frames (1)",
               .Handler = MoveOnto});
    table.Add({.Name = "tap",
               .Required = at,
               .Help = "one finger: down, 2 frames, up",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   TapFingers(run, {ScriptContext::Pixels(c.Num(0), c.Num(1))}, TAP_HOLD_FRAMES);
               }});
    table.Add({.Name = "doubletap", .Required = at, .Help = "two taps 6 frames apart", .Handler = DoubleTap});
    table.Add({.Name = "hold",
               .Required = {{"X", Kind::Fraction}, {"Y", Kind::Fraction}, {"SECONDS", Kind::NonNegative}},
               .Help = "one finger held still for SECONDS",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   TapFingers(run, {ScriptContext::Pixels(c.Num(0), c.Num(1))}, SecondsToFrames(c.Num(2)));
               }});
    table.Add({.Name = "drag",
               .Required = {{"X1", Kind::Fraction},
                            {"Y1", Kind::Fraction},
                            {"X2", Kind::Fraction},
                            {"Y2", Kind::Fraction}},
               .Optional = {{"SECONDS", Kind::NonNegative}},
               .Help = "one finger rests 0.2 s, then moves from 1 to 2 over SECONDS (default 0.5)",
               .Handler = Drag});
    table.Add({.Name = "pinch",
               .Required = {{"X", Kind::Fraction},
                            {"Y", Kind::Fraction},
                            {"FROM", Kind::NonNegative},
                            {"TO", Kind::NonNegative}},
               .Help = "two fingers about X Y, apart FROM then TO (fractions of the width), over 0.5 s",
               .Handler = Pinch});
    table.Add({.Name = "twist",
               .Required = {{"X", Kind::Fraction}, {"Y", Kind::Fraction}, {"DEGREES", Kind::Number}},
               .Help = "two fingers turning about X Y by DEGREES (counter-clockwise on screen) over 0.5 s",
               .Handler = Twist});
    table.Add({.Name = "tap2", .Required = at, .Help = "two fingers tap together", .Handler = MultiTap(2)});
    table.Add({.Name = "tap3", .Required = at, .Help = "three fingers tap together", .Handler = MultiTap(3)});
    table.Add({.Name = "stroke",
               .PointList = true,
               .Help = "one finger stroke through the points X1 Y1 X2 Y2 ...",
               .Handler = StrokeThrough});
    table.Add({.Name = "draw",
               .PointList = true,
               .Help = "a pen draws ink on the room's surfaces through the points (the world, not the phone)",
               .Handler = Draw});
}

}  // namespace Kelvo3D::Shell
