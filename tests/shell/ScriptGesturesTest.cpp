/*
 * Runs gesture commands against a host of its own and compares the touches that come out, frame by
 * frame, with what a finger would have produced. The fixture records the touch list at each input
 * update, and Run returns the frames of one script. The table cases look at phases, positions and
 * frame counts through small helpers, while the last tests expect a ScriptError with a given
 * message. Fingers stay down between two calls of Run in one test, because the runner and host
 * live as long as the fixture.
 */
#include "shell/script/ScriptRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/input/Input.h"

namespace Kelvo3D::Shell {
namespace {

using Platform::TouchPhase;
using Platform::Vector2;

// The touches of every frame a command ran, as the touch input reported them.
using Frames = std::vector<std::vector<Platform::Touch>>;

class ScriptGesturesTest : public ::testing::Test {
protected:
    ScriptGesturesTest() {
        Platform::Log::SetConsoleEnabled(false);
        // A screen of 1000 by 2000 pixels turns the fractions in the scripts into round numbers:
        // 0.25 across is 250, and 0.25 down is 500 from the top.
        _host.GetScreen().Width = 1000;
        _host.GetScreen().Height = 2000;
        _subscription = Platform::Input::OnTouchesUpdated().SubscribeScoped(
            [this] { _frames.push_back(Platform::Input::Touches()); });
    }
    ~ScriptGesturesTest() override { Platform::Log::SetConsoleEnabled(true); }

    // Forgets the frames of the run before, so the result covers this script alone. A failing
    // script throws out of here, and its frames stay in _frames until the next call.
    Frames Run(const std::string& script) {
        _frames.clear();
        _runner.Run(ScriptParser::Parse(script));
        return _frames;
    }

    // Members are destroyed from the last to the first, so the subscription ends before the frame
    // list its callback writes to, and the runner goes before the host it refers to.
    Platform::Host _host;
    ScriptRunner _runner{_host};
    Frames _frames;
    Platform::ScopedSubscription _subscription;
};

// Joins one finger's phases over the frames with spaces, such as "Began Stationary Ended". Frames
// in which the finger is absent add nothing, so gaps between two taps don't show.
std::string Phases(const Frames& frames, int finger) {
    std::string out;
    for (const auto& frame : frames)
        for (const auto& t : frame)
            if (t.FingerId == finger) out += std::string(out.empty() ? "" : " ") + Platform::ToString(t.Phase);
    return out;
}

// The pointer leads into the given frame and is valid as long as that list is unchanged; null
// means the finger has no touch in it.
const Platform::Touch* Find(const std::vector<Platform::Touch>& frame, int finger) {
    for (const auto& t : frame)
        if (t.FingerId == finger) return &t;
    return nullptr;
}

// Needs fingers 0 and 1 both in the frame.
float Distance(const std::vector<Platform::Touch>& frame) {
    return glm::distance(Find(frame, 0)->Position, Find(frame, 1)->Position);
}

// The direction from finger 0 to finger 1. Positions count y upwards from the bottom, so a growing
// angle is a counter-clockwise turn.
float AngleDegrees(const std::vector<Platform::Touch>& frame) {
    const Vector2 d = Find(frame, 1)->Position - Find(frame, 0)->Position;
    return std::atan2(d.y, d.x) * 180.0f / std::numbers::pi_v<float>;
}

struct GestureCase {
    const char* Name;
    const char* Script;
    std::function<void(const Frames&)> Check;
};

// GoogleTest calls this to print the parameter; the script says more than the bytes of the struct.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.Script; }

class GestureTableTest : public ScriptGesturesTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(GestureTableTest, BecomesTheTouchSequenceOfAFinger) {
    const Frames frames = Run(GetParam().Script);
    // Fatal, because the checks take front() and back(), which an empty list doesn't have.
    ASSERT_FALSE(frames.empty());
    GetParam().Check(frames);
    EXPECT_TRUE(frames.back().empty() || frames.back().front().Phase == TouchPhase::Ended ||
                frames.back().front().Phase == TouchPhase::Canceled)
        << "every gesture lifts its fingers and shows them ended";
    EXPECT_FALSE(Platform::Input::IsFingerDown(0));
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, GestureTableTest,
    ::testing::Values(
        GestureCase{"Tap", "tap 0.25 0.75",
                    [](const Frames& f) {
                        EXPECT_EQ(Phases(f, 0), "Began Stationary Ended");
                        // Fractions from the top-left become pixels from the bottom-left.
                        EXPECT_EQ(Find(f.front(), 0)->Position, Vector2(250, 500));
                    }},
        GestureCase{"DoubleTapCountsTwo", "doubletap 0.5 0.5",
                    [](const Frames& f) {
                        EXPECT_EQ(Phases(f, 0), "Began Stationary Ended Began Stationary Ended");
                        // Frames 0 to 2 are the first tap, 3 to 7 have no touch, and 8 to 10 are
                        // the second tap. The lift is in frame 2 and the next press in frame 8.
                        ASSERT_EQ(f.size(), 3u + 5u + 3u) << "six frames from the first lift to the second press";
                        EXPECT_EQ(Find(f[8], 0)->Phase, TouchPhase::Began);
                        EXPECT_EQ(Find(f[8], 0)->TapCount, 2);
                    }},
        GestureCase{"HoldLastsItsSeconds", "hold 0.5 0.5 1",
                    [](const Frames& f) {
                        // One second is 60 frames: the press in frame 0 and 59 at rest, then the
                        // lift in frame 60.
                        ASSERT_EQ(f.size(), 61u);
                        EXPECT_EQ(Find(f[0], 0)->Phase, TouchPhase::Began);
                        EXPECT_EQ(Find(f[59], 0)->Phase, TouchPhase::Stationary);
                        EXPECT_EQ(Find(f[60], 0)->Phase, TouchPhase::Ended);
                    }},
        GestureCase{"DragRestsThenMovesEveryFrameToTheEnd", "drag 0 0 1 1 0.25",
                    [](const Frames& f) {
                        // Down, 12 frames (0.2 s) at rest so the press becomes a drag, 15 moves, up.
                        ASSERT_EQ(f.size(), 1u + 12u + 15u + 1u);
                        // Script point 0 0 is the top-left corner, which is (0, 2000) when counted
                        // from the bottom.
                        EXPECT_EQ(Find(f.front(), 0)->Position, Vector2(0, 2000));
                        for (std::size_t i = 1; i <= 12; ++i)
                            EXPECT_EQ(Find(f[i], 0)->Phase, TouchPhase::Stationary) << i;
                        for (std::size_t i = 13; i <= 27; ++i) EXPECT_EQ(Find(f[i], 0)->Phase, TouchPhase::Moved) << i;
                        EXPECT_EQ(Find(f[27], 0)->Position, Vector2(1000, 0));
                        // A quarter of a second is 15 frames, so each move covers a fifteenth of
                        // (1000, -2000), about (66.7, -133.3) pixels.
                        EXPECT_NEAR(glm::distance(Find(f[13], 0)->DeltaPosition, Vector2(1000.0f / 15, -2000.0f / 15)), 0.0f, 1e-3f);
                    }},
        GestureCase{"PinchSpreadsTwoFingersAboutTheCentre", "pinch 0.5 0.5 0.2 0.4",
                    [](const Frames& f) {
                        // The spread is a fraction of the screen width: 0.2 of 1000 is 200 pixels
                        // at the start and 0.4 is 400 at the end.
                        EXPECT_NEAR(Distance(f.front()), 200.0f, 1e-3f);
                        // The last frame is the lift, so the one before it holds the final spread
                        // with the fingers still down.
                        EXPECT_NEAR(Distance(f[f.size() - 2]), 400.0f, 1e-3f);
                        const Vector2 mid = (Find(f[10], 0)->Position + Find(f[10], 1)->Position) * 0.5f;
                        EXPECT_NEAR(glm::distance(mid, Vector2(500, 1000)), 0.0f, 1e-3f);
                        // The first 11 characters are exactly "Began Moved": the fingers spread at
                        // once, with no frames at rest as a drag has.
                        EXPECT_EQ(Phases(f, 1).substr(0, 11), "Began Moved");
                    }},
        GestureCase{"TwistTurnsCounterClockwise", "twist 0.5 0.5 90",
                    [](const Frames& f) {
                        EXPECT_NEAR(AngleDegrees(f.front()), 0.0f, 1e-3f);
                        EXPECT_NEAR(AngleDegrees(f[f.size() - 2]), 90.0f, 1e-3f);
                        // The distance between the fingers must be the same at both ends of the
                        // turn.
                        EXPECT_NEAR(Distance(f[f.size() - 2]), Distance(f.front()), 1e-2f) << "a turn, not a pinch";
                    }},
        GestureCase{"ThreeFingersTapTogether", "tap3 0.5 0.5",
                    [](const Frames& f) {
                        ASSERT_EQ(f.front().size(), 3u);
                        for (const auto& t : f.front()) EXPECT_EQ(t.Phase, TouchPhase::Began);
                        for (const auto& t : f.back()) EXPECT_EQ(t.Phase, TouchPhase::Ended);
                        // Finger 2 is the third one, so this also shows that the ids run from 0
                        // without a gap.
                        EXPECT_EQ(Phases(f, 2), "Began Stationary Ended");
                    }},
        GestureCase{"StrokePassesThroughEveryPoint", "stroke 0.1 0.1 0.9 0.1 0.9 0.9",
                    [](const Frames& f) {
                        std::vector<Vector2> path;
                        for (const auto& frame : f) path.push_back(Find(frame, 0)->Position);
                        // The script's corners in pixels: 0.1 0.1 is (100, 1800), 0.9 0.1 is (900,
                        // 1800) and 0.9 0.9 is (900, 200).
                        for (Vector2 corner : {Vector2(100, 1800), Vector2(900, 1800), Vector2(900, 200)})
                            EXPECT_THAT(path, ::testing::Contains(corner));
                        for (std::size_t i = 1; i < path.size(); ++i)
                            EXPECT_LE(glm::distance(path[i], path[i - 1]), 20.0f + 1e-3f) << "small steps";
                    }},
        GestureCase{"RawTouchesTakeAFrameEach", "down 4 0.5 0.5\nmove 4 0.6 0.5 3\nup 4",
                    [](const Frames& f) {
                        EXPECT_EQ(Phases(f, 4), "Began Moved Moved Moved Ended");
                        // Frame 0 is the press and frames 1 to 3 are the moves, so the finger has
                        // arrived at 0.6 of 1000 in frame 3.
                        EXPECT_NEAR(Find(f[3], 4)->Position.x, 600.0f, 1e-3f);
                    }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScriptGesturesTest, FingersThatAreDownOrUpAlreadyFailTheLine) {
    // Finger 0 is left down on purpose, and the failing scripts below don't lift it, so every case
    // of the loop starts from the same state.
    Run("down 0 0.5 0.5");
    for (const auto& [script, message] : std::vector<std::pair<const char*, const char*>>{
             {"\n\ndown 0 0.1 0.1", "script line 3: down: finger 0 is already down"},
             {"tap 0.5 0.5", "script line 1: tap: needs finger 0, which is down (lift it first)"},
             {"up 1", "script line 1: up: finger 1 is not down"},
             {"move 2 0.5 0.5", "script line 1: move: finger 2 is not down"}}) {
        try {
            Run(script);
            ADD_FAILURE() << script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(ScriptGesturesTest, DesignerCommandsWithoutADesignerFailTheirLine) {
    // Each script is new to the parser, so the line number is 1 although the runner has already
    // run the ones before.
    for (const auto& [script, message] : std::vector<std::pair<const char*, const char*>>{
             {"add-primitive cube 0.5 0.5", "script line 1: add-primitive: no scene is open in the designer"},
             {"save-document a.kscene", "script line 1: save-document: no scene is open in the designer"},
             {"device 0 0 0 0 0 1", "script line 1: device: no AR camera (open a scene first)"},
             {"environment nowhere", "script line 1: environment: no environment 'nowhere'"}}) {
        try {
            Run(script);
            ADD_FAILURE() << script;
        } catch (const ScriptError& e) {
            // Just the start is compared, so a message may go on after it.
            EXPECT_THAT(e.what(), ::testing::StartsWith(message));
        }
    }
}

}  // namespace
}  // namespace Kelvo3D::Shell
