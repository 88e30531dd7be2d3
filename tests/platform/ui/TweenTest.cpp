/*
 * Runs tweens on a CanvasGroup's alpha and a transform's scale by ticking the host in fixed steps
 * and reading the value after each. Time moves only through host.Tick, so every expected value can
 * be worked out from the number of ticks. Kill and IsTweening find tweens by their target, not by
 * a handle. EaseTest checks the curves on their own, without a host.
 */
#include "platform/ui/Tween.h"

#include <gtest/gtest.h>

#include "platform/ui/CanvasGroup.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

class TweenTest : public Testing::UiTest {
protected:
    // Members are initialised in declaration order, so panel must stay declared before group,
    // which is built from it. The host belongs to the base class and already exists by then.
    TweenTest() : panel(Box(MakeCanvas(), "Panel", 0, 0, 100, 100)), group(panel.AddComponent<CanvasGroup>()) {}
    SceneObject& panel;
    CanvasGroup& group;
};

TEST_F(TweenTest, FadeReachesItsEndOnTheFrameItsDurationIsUpAndCallsBackOnce) {
    int completed = 0;
    Tween::Fade(group, 0.1f, 0.9).OnComplete([&] { ++completed; });
    EXPECT_FLOAT_EQ(group.Alpha, 1.0f);  // nothing moves before the next frame
    host.Tick(0.1);
    // Alpha goes from 1 to 0.1 in 0.9 s, which is 0.1 for each tick.
    EXPECT_NEAR(group.Alpha, 0.9f, 1e-5f);
    for (int frame = 2; frame <= 8; ++frame) host.Tick(0.1);
    EXPECT_EQ(completed, 0);
    EXPECT_GT(group.Alpha, 0.1f);
    // Nine 0.1 s steps add up to 0.8999999999999999 in binary: the tween must still end here.
    host.Tick(0.1);
    // Compared exactly, because the last step must land on the target itself and not on a rounded
    // interpolation.
    EXPECT_EQ(group.Alpha, 0.1f);
    EXPECT_EQ(completed, 1);
    host.Tick(0.1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Tween::IsTweening(group));
}

struct EaseCase {
    const char* Name;
    Ease Curve;
    float AtHalf;
};

// The out_back value lies above 1 because that curve overshoots before it settles, so the result
// of Evaluate must not be clamped to 0..1.
const EaseCase EASE_CASES[] = {
    {"linear", Ease::Linear, 0.5f},       {"in_quad", Ease::InQuad, 0.25f},   {"out_quad", Ease::OutQuad, 0.75f},
    {"in_out_quad", Ease::InOutQuad, 0.5f}, {"in_cubic", Ease::InCubic, 0.125f}, {"out_cubic", Ease::OutCubic, 0.875f},
    {"out_back", Ease::OutBack, 1.0876975f},
};

class EaseTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTest, CurvesStartAtZeroEndAtOneAndPassTheirMidpoint) {
    const EaseCase& c = GetParam();
    EXPECT_EQ(Evaluate(c.Curve, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(c.Curve, 1.0f), 1.0f);
    EXPECT_NEAR(Evaluate(c.Curve, 0.5f), c.AtHalf, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, EaseTest, ::testing::ValuesIn(EASE_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TweenTest, ScaleWithDelayAndEaseEndsExactlyAtItsTarget) {
    panel.GetTransform().SetLocalScale(Vector3(0.5f));
    Tween::Scale(panel.GetTransform(), Vector3(1.0f), 0.2).SetDelay(0.1).SetEase(Ease::OutBack);
    host.Tick(0.1);  // still delayed
    EXPECT_EQ(panel.GetTransform().LocalScale(), Vector3(0.5f));
    // Halfway through the 0.2 s, OutBack gives 0.5 + 0.5 × 1.0877 ≈ 1.044, already past the
    // target.
    host.Tick(0.1);
    EXPECT_GT(panel.GetTransform().LocalScale().x, 0.5f);
    host.Tick(0.1);
    EXPECT_EQ(panel.GetTransform().LocalScale(), Vector3(1.0f));
}

TEST_F(TweenTest, KillByTargetStopsWithoutCallbackUnlessAskedToComplete) {
    int completed = 0;
    Tween::Fade(group, 0.0f, 1.0).OnComplete([&] { ++completed; });
    Tween::Scale(panel.GetTransform(), Vector3(2.0f), 5.0).OnComplete([&] { ++completed; });
    host.Tick(0.5);
    // Kill returns how many tweens it stopped. The scale tween targets the transform, so it keeps
    // running.
    EXPECT_EQ(Tween::Kill(group), 1);
    const float frozen = group.Alpha;
    host.Tick(0.5);
    EXPECT_EQ(group.Alpha, frozen);
    EXPECT_EQ(completed, 0);
    // Only the scale tween is left to count. Passing true moves it to its end value and calls its
    // callback, though just 1 of its 5 seconds has passed.
    EXPECT_EQ(Tween::Kill(panel, true), 1);  // the object: its own tweens and its components'
    EXPECT_EQ(panel.GetTransform().LocalScale(), Vector3(2.0f));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensSilently) {
    int completed = 0;
    Tween::Fade(group, 0.0f, 0.2).OnComplete([&] { ++completed; });
    // From here on the group reference is not read; the test looks only at the counter and the
    // number of active tweens.
    SceneObject::Destroy(panel);
    host.Tick(0.1);
    host.Tick(0.1);
    host.Tick(0.1);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, ACallbackMayStartTheNextTweenWhichRunsFromTheNextFrame) {
    auto handle = Tween::Fade(group, 0.0f, 0.1);
    // If the new tween also advanced in the tick that starts it, alpha would read 0.5 and not 0
    // after the first Tick.
    handle.OnComplete([&] { Tween::Fade(group, 1.0f, 0.2); });
    host.Tick(0.1);
    EXPECT_EQ(group.Alpha, 0.0f);
    EXPECT_FALSE(handle.IsActive());
    host.Tick(0.1);
    EXPECT_NEAR(group.Alpha, 0.5f, 1e-5f);
    host.Tick(0.1);
    EXPECT_EQ(group.Alpha, 1.0f);
}

}  // namespace
}  // namespace Kelvo3D::Platform
