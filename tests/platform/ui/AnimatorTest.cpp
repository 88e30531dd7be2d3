/*
 * Plays short animation clips on a card with a dot inside it and compares the dot's pose with
 * values worked out from the keys. The fixture builds the scene and registers two states, a
 * looping Slide and a one-shot Pop; single tests add further clips. Each test calls Play(), which
 * poses the objects at once, and then ticks the host by exact amounts, so the expected numbers
 * follow from linear blending between keys.
 */
#include "platform/ui/Animator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

// Components a property does not use stay zero. Alpha, active and rotation tracks read only x; for
// rotation it is the angle in degrees about the z axis.
AnimationKey Key(float time, float x, float y = 0.0f, float z = 0.0f, float w = 0.0f) {
    return {time, Vector4(x, y, z, w)};
}

// A dot that slides right over one second while it grows, with a fade on the card around it.
class AnimatorTest : public Testing::UiTest {
protected:
    // The members are initialised in declaration order, which matters here: the dot is made inside
    // the card, and the animator sits on the card and finds the dot by the name in each track.
    AnimatorTest()
        : card(ImageBox(MakeCanvas(), "Card", 0, 0, 400, 400)),
          dot(ImageBox(card, "Dot", 0, 0, 40, 40)),
          animator(card.AddComponent<Animator>()) {
        AnimationClip slide{"Slide", 1.0f, true, {}};
        slide.Tracks.push_back({"Dot", AnimatedProperty::AnchoredPosition, {Key(0.0f, 0.0f, 10.0f), Key(1.0f, 100.0f, 30.0f)}});
        // The last scale key is at 0.5 s, half the clip's length, so the second half tests that a
        // track holds its final value.
        slide.Tracks.push_back({"Dot", AnimatedProperty::Scale, {Key(0.0f, 1.0f, 1.0f, 1.0f), Key(0.5f, 2.0f, 2.0f, 1.0f)}});
        animator.AddState(slide);
        AnimationClip pop{"Pop", 0.5f, false, {}};
        pop.Tracks.push_back({"Dot", AnimatedProperty::Rotation, {Key(0.0f, 0.0f), Key(0.5f, 90.0f)}});
        animator.AddState(pop);
    }

    Vector2 DotPosition() const { return dot.GetComponent<RectTransform>()->AnchoredPosition; }

    SceneObject& card;
    SceneObject& dot;
    Animator& animator;
};

TEST_F(AnimatorTest, PosesAtExactTimesOfASteppedClockAndWrapsALoop) {
    animator.Play("Slide");
    EXPECT_FLOAT_EQ(DotPosition().x, 0.0f);  // posed at once, before any frame
    // A quarter of the way: x = 100 * 0.25 = 25 and y = 10 + 20 * 0.25 = 15. The scale keys span
    // only 0.5 s, so scale is halfway from 1 to 2.
    host.Tick(0.25);
    EXPECT_FLOAT_EQ(DotPosition().x, 25.0f);
    EXPECT_FLOAT_EQ(DotPosition().y, 15.0f);
    EXPECT_FLOAT_EQ(dot.GetTransform().LocalScale().x, 1.5f);
    host.Tick(0.5);
    EXPECT_FLOAT_EQ(DotPosition().x, 75.0f);
    EXPECT_FLOAT_EQ(dot.GetTransform().LocalScale().x, 2.0f);  // held after its last key
    host.Tick(0.5);                                              // 1.25 s: wrapped to 0.25 s
    EXPECT_FLOAT_EQ(animator.Time(), 0.25f);
    EXPECT_FLOAT_EQ(DotPosition().x, 25.0f);
    EXPECT_TRUE(animator.IsPlaying());
    EXPECT_EQ(animator.CurrentState(), "Slide");
}

TEST_F(AnimatorTest, PlayStartsAtANormalizedTimeAndSpeedScalesTheClock) {
    animator.Speed = 2.0f;
    // The start is a fraction of the clip's length, here 0.5 of 1 s. The tick then adds 0.125 * 2
    // = 0.25 s, which gives 0.75 s and x = 75.
    animator.Play("Slide", 0.5f);
    EXPECT_FLOAT_EQ(DotPosition().x, 50.0f);
    host.Tick(0.125);
    EXPECT_FLOAT_EQ(DotPosition().x, 75.0f);
}

TEST_F(AnimatorTest, OneShotEndsOnItsLastFrameRaisesFinishedOnceAndHoldsItsEndPose) {
    std::vector<std::string> finished;
    animator.OnStateFinished.Subscribe([&](const std::string& name) { finished.push_back(name); });
    animator.Play("Pop");
    // Five 0.1 s steps fall short of 0.5 in binary; the clip must still end on the fifth.
    for (int frame = 0; frame < 4; ++frame) host.Tick(0.1);
    EXPECT_TRUE(animator.IsPlaying());
    EXPECT_TRUE(finished.empty());
    host.Tick(0.1);
    EXPECT_FALSE(animator.IsPlaying());
    EXPECT_THAT(finished, ::testing::ElementsAre("Pop"));
    EXPECT_NEAR(dot.GetTransform().LocalEulerAngles().z, 90.0f, 1e-3f);
    // Ticking past the end must neither raise the event again nor move the dot from its end pose.
    host.Tick(0.1);
    host.Tick(0.1);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_NEAR(dot.GetTransform().LocalEulerAngles().z, 90.0f, 1e-3f);
}

TEST_F(AnimatorTest, AFinishedHandlerMayStartAnotherState) {
    // The handler calls Play() while the animator is still raising the event. The new state must
    // survive whatever the animator does after the handlers return.
    animator.OnStateFinished.Subscribe([&](const std::string&) { animator.Play("Slide"); });
    animator.Play("Pop");
    host.Tick(0.5);
    EXPECT_TRUE(animator.IsPlaying());
    EXPECT_EQ(animator.CurrentState(), "Slide");
    // Slide starts from its own zero: 0.25 s gives x = 25, with nothing carried over from the time
    // spent in Pop.
    host.Tick(0.25);
    EXPECT_FLOAT_EQ(DotPosition().x, 25.0f);
}

TEST_F(AnimatorTest, ActiveKeysAreStepsNeverBlended) {
    AnimationClip blink{"Blink", 1.0f, true, {}};
    blink.Tracks.push_back({"Dot", AnimatedProperty::Active, {Key(0.0f, 1.0f), Key(0.5f, 0.0f)}});
    animator.AddState(blink);
    animator.Play("Blink");
    host.Tick(0.49);
    EXPECT_TRUE(dot.ActiveSelf());  // a blend would be at 0.02 here, i.e. hidden
    host.Tick(0.01);
    EXPECT_FALSE(dot.ActiveSelf());
    // The total is now 1.0 s, which wraps to the start of the loop, where the first key shows the
    // dot again.
    host.Tick(0.5);
    EXPECT_TRUE(dot.ActiveSelf());
}

TEST_F(AnimatorTest, AlphaMovesTheCanvasGroupWhenThereIsOneElseTheGraphicsColour) {
    AnimationClip fade{"Fade", 1.0f, false, {}};
    fade.Tracks.push_back({"", AnimatedProperty::Alpha, {Key(0.0f, 1.0f), Key(1.0f, 0.0f)}});
    fade.Tracks.push_back({"Dot", AnimatedProperty::Alpha, {Key(0.0f, 1.0f), Key(1.0f, 0.0f)}});
    // Only the card gets a CanvasGroup. The dot has none, so its fade goes to the alpha of its
    // image colour. Both run from 1 to 0, so a quarter of the way leaves 0.75.
    auto& group = card.AddComponent<CanvasGroup>();
    animator.AddState(fade);
    animator.Play("Fade");
    host.Tick(0.25);
    EXPECT_FLOAT_EQ(group.Alpha, 0.75f);
    EXPECT_FLOAT_EQ(card.GetComponent<Image>()->Color.w, 1.0f);  // the group took it
    EXPECT_FLOAT_EQ(dot.GetComponent<Image>()->Color.w, 0.75f);
}

TEST_F(AnimatorTest, ColourTracksBlendAllFourChannels) {
    AnimationClip tint{"Tint", 1.0f, false, {}};
    // The third channel ends at 0.5 rather than 1, so at half time it reads 0.25 while the others
    // read 0.5.
    tint.Tracks.push_back({"Dot", AnimatedProperty::Color, {Key(0.0f, 1.0f, 0.0f, 0.0f, 1.0f), Key(1.0f, 0.0f, 1.0f, 0.5f, 0.0f)}});
    animator.AddState(tint);
    animator.Play("Tint");
    host.Tick(0.5);
    const Vector4 color = dot.GetComponent<Image>()->Color;
    EXPECT_FLOAT_EQ(color.x, 0.5f);
    EXPECT_FLOAT_EQ(color.y, 0.5f);
    EXPECT_FLOAT_EQ(color.z, 0.25f);
    EXPECT_FLOAT_EQ(color.w, 0.5f);
}

TEST_F(AnimatorTest, UnknownStateIsAWarningAndLeavesTheCurrentStatePlaying) {
    CapturingLogSink log;
    animator.Play("Slide");
    host.Tick(0.25);
    animator.Play("Missing");
    EXPECT_THAT(log.Lines(LogLevel::Warning), ::testing::Contains(::testing::HasSubstr("Missing")));
    EXPECT_EQ(animator.CurrentState(), "Slide");
    // The failed Play() neither restarted nor paused Slide: 0.25 + 0.25 = 0.5 s, so x = 50.
    host.Tick(0.25);
    EXPECT_FLOAT_EQ(DotPosition().x, 50.0f);
}

TEST_F(AnimatorTest, StopHoldsThePoseAndPlayRestarts) {
    animator.Play("Slide");
    host.Tick(0.25);
    animator.Stop();
    host.Tick(0.25);
    EXPECT_FALSE(animator.IsPlaying());
    EXPECT_FLOAT_EQ(DotPosition().x, 25.0f);
    // SetTrigger() takes a state name and acts like Play() from the beginning: the dot is back at
    // 0 without a tick.
    animator.SetTrigger("Slide");
    EXPECT_FLOAT_EQ(DotPosition().x, 0.0f);
    EXPECT_TRUE(animator.IsPlaying());
}

TEST_F(AnimatorTest, UnscaledTimeIgnoresTheTimeScale) {
    host.SetTimeScale(0.0);
    animator.UseUnscaledTime = true;
    animator.Play("Slide");
    host.Tick(0.25);
    EXPECT_FLOAT_EQ(DotPosition().x, 25.0f);
    // The flag is read while the clip plays, so switching it takes effect on the next tick. With a
    // time scale of 0 the clip then stands still at 25.
    animator.UseUnscaledTime = false;
    host.Tick(0.25);
    EXPECT_FLOAT_EQ(DotPosition().x, 25.0f);
}

}  // namespace
}  // namespace Kelvo3D::Platform
