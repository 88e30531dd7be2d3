/*
 * Walks the tutorial panel through its sixteen steps and checks how reports, the two arrow buttons
 * and the closing dialog move it. A matching report or the forward button plays a check mark, and
 * the next step shows only when that has ended, so the helpers wait it out before a test looks at
 * the index again. A second, parameterised suite takes each step's animation clip and checks that
 * it loops, drives only its own stage and visibly moves something.
 */
#include "ui/tutorial/TutorialPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/tutorial/TutorialFixture.h"

namespace Kelvo3D::UI::DesignerWindowComponent {
namespace {

const std::string PANEL = "MainWindow/TutorialPanel";
const std::string STEPS = PANEL + "/Animations/ConstraintBox/";
// In step order, because the clip tests index this list with the number of the TutorialType: 2 is
// Scale in both. A new or moved step has to change here too.
const std::vector<std::string> STEP_OBJECTS = {"Create", "Move",      "Scale", "Appearance", "Extrude", "Duplicate",
                                               "Undo",   "Redo",      "BoxSelect", "Group",  "Ungroup", "Rotate",
                                               "Lift",   "Relocate",  "Erase", "Draw"};
// Longer than the check mark at its normal speed.
constexpr double CHECK_MARK = 1.2;

class TutorialPanelTest : public Testing::TutorialFixture {
protected:
    TutorialPanelTest() : panel(Panel<TutorialPanel>()) {
        panel.OnCompleteTutorial.Subscribe([this] { ++completed; });
    }

    // Gives all the visible steps and not just the first, so a test can also catch a former step's
    // picture that was left showing.
    std::vector<std::string> ShownSteps() const {
        std::vector<std::string> shown;
        for (const auto& name : STEP_OBJECTS)
            if (Visible(STEPS + name)) shown.push_back(name);
        return shown;
    }
    Platform::Animator& StepAnimator() const {
        return *Platform::FindWidget(PANEL + "/Animations")->GetComponent<Platform::Animator>();
    }
    // What the designer controllers do when the Designer returns to transform mode.
    void ReturnToTransformMode() {
        if (!panel.IsTutorialActive()) return;
        // The flags are left as they are, and the panel decides whether the report counts for the
        // step being shown.
        if (panel.IsAppearance) panel.CheckPartComplete(TutorialType::Appearance);
        if (panel.IsExtrude) panel.CheckPartComplete(TutorialType::Extrude);
    }
    // Waits even when the report is ignored, so that a check mark started by mistake would have
    // time to advance the index and be noticed.
    void Report(TutorialType type) {
        panel.CheckPartComplete(type);
        Wait(CHECK_MARK);
    }
    void Forward() {
        Click(PANEL + "/BtnForward");
        Wait(CHECK_MARK);
    }

    TutorialPanel& panel;
    int completed = 0;
};

TEST_F(TutorialPanelTest, StartsHiddenAndOpensAtTheFirstStep) {
    EXPECT_FALSE(Visible(PANEL));
    EXPECT_FALSE(panel.IsTutorialActive());
    // Set beforehand so that the checks at the end prove that Open clears both flags.
    panel.IsAppearance = panel.IsExtrude = true;
    panel.Open();
    EXPECT_TRUE(panel.IsTutorialActive());
    EXPECT_EQ(panel.Index(), 0);
    EXPECT_EQ(TextOf(PANEL + "/TxtIndex"), "1/16");
    EXPECT_EQ(TextOf(PANEL + "/Animations/TxtName"), "Create");
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Create"));
    EXPECT_EQ(StepAnimator().CurrentState(), "Create");
    EXPECT_FALSE(panel.IsAppearance);
    EXPECT_FALSE(panel.IsExtrude);
}

TEST_F(TutorialPanelTest, TheShownStepsActionAdvancesAfterTheCheckMarkAndNoOtherActionDoes) {
    panel.Open();
    panel.CheckPartComplete(TutorialType::Move);  // a later step's action
    Tick();
    EXPECT_FALSE(panel.IsValidating());
    panel.CheckPartComplete(TutorialType::Create);
    Tick();
    EXPECT_TRUE(Visible(PANEL + "/Validation"));
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Create"));  // the next step waits for the check mark
    Wait(CHECK_MARK);
    EXPECT_FALSE(Visible(PANEL + "/Validation"));
    EXPECT_EQ(panel.Index(), 1);
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Move"));
    EXPECT_EQ(TextOf(PANEL + "/Animations/TxtName"), "Move");
    EXPECT_EQ(TextOf(PANEL + "/TxtIndex"), "2/16");
    EXPECT_EQ(StepAnimator().CurrentState(), "Move");

    // Create is already done, so reporting it again must neither start a check mark nor move on
    // from Move.
    Report(TutorialType::Create);  // another primitive at step 1
    EXPECT_EQ(panel.Index(), 1);
    EXPECT_FALSE(panel.IsValidating());
}

TEST_F(TutorialPanelTest, AReportArrivingWhileTheCheckMarkPlaysNeitherSkipsNorAdvancesTwice) {
    panel.Open();
    panel.CheckPartComplete(TutorialType::Create);
    // Five frames are about 0.08 seconds, so both the report and the click below arrive while the
    // check mark is still playing.
    Tick(5);
    panel.CheckPartComplete(TutorialType::Move);  // index is already 1, but Move was never shown
    Click(PANEL + "/BtnForward");
    Wait(CHECK_MARK);
    EXPECT_EQ(panel.Index(), 1);
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Move"));
    EXPECT_EQ(TextOf(PANEL + "/TxtIndex"), "2/16");
    Report(TutorialType::Move);
    EXPECT_EQ(panel.Index(), 2);
}

TEST_F(TutorialPanelTest, AMaterialChosenEarlyCompletesAppearanceAtTheFirstReturnToTransformModeOnceItIsReached) {
    panel.Open();
    Report(TutorialType::Create);
    // The report that follows comes at index 1, where Move is shown, so it is ignored, but the
    // flag has to survive it. Move and Scale then lead to index 3, and the same flag lets the next
    // return report Appearance and reach index 4.
    panel.IsAppearance = true;  // a material chosen during step 1
    ReturnToTransformMode();
    Wait(CHECK_MARK);
    EXPECT_EQ(panel.Index(), 1);
    Report(TutorialType::Move);
    Report(TutorialType::Scale);
    ASSERT_EQ(panel.Index(), 3);
    ReturnToTransformMode();
    Wait(CHECK_MARK);
    EXPECT_EQ(panel.Index(), 4);
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Extrude"));
}

TEST_F(TutorialPanelTest, BackwardAtTheFirstStepDoesNothingAndElsewhereStepsBackWithoutACheckMark) {
    panel.Open();
    Click(PANEL + "/BtnBackward");
    Tick();
    EXPECT_EQ(panel.Index(), 0);
    EXPECT_EQ(TextOf(PANEL + "/TxtIndex"), "1/16");
    Forward();
    Forward();
    ASSERT_EQ(panel.Index(), 2);
    Click(PANEL + "/BtnBackward");
    // A single frame is enough here, since stepping back plays no check mark that would have to
    // end first.
    Tick();
    EXPECT_FALSE(panel.IsValidating());
    EXPECT_FALSE(Visible(PANEL + "/Validation"));
    EXPECT_EQ(panel.Index(), 1);
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Move"));
    EXPECT_EQ(TextOf(PANEL + "/TxtIndex"), "2/16");
    EXPECT_EQ(StepAnimator().CurrentState(), "Move");
}

TEST_F(TutorialPanelTest, ForwardAtTheLastStepCongratulatesAndItsButtonCompletesTheTutorial) {
    panel.Open();
    // Fifteen presses go from index 0 to 15, the last of the sixteen steps. The sixteenth press,
    // below, has no step to move to and opens the dialog instead.
    for (int step = 0; step < 15; ++step) Forward();
    ASSERT_EQ(panel.Index(), 15);
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Draw"));
    EXPECT_FALSE(Visible("ModalWindow/Root"));
    Forward();
    EXPECT_TRUE(Visible("ModalWindow/Root"));
    EXPECT_EQ(TextOf(std::string(DIALOG) + "Header"), "Congrats!");
    EXPECT_EQ(TextOf(std::string(DIALOG) + "Body"), "You completed the basic tutorial");
    EXPECT_EQ(TextOf(std::string(DIALOG) + "Button1/Label"), "Start\ncreating");
    EXPECT_TRUE(Visible(std::string(DIALOG) + "CloseButton"));
    EXPECT_FALSE(Visible(std::string(DIALOG) + "Button2"));
    // The dialog alone completes nothing: the tutorial stays active until its button is pressed.
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(panel.IsTutorialActive());

    Click(std::string(DIALOG) + "Button1");
    Tick();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(panel.IsTutorialActive());
    EXPECT_FALSE(Visible(PANEL));
    EXPECT_FALSE(Visible("ModalWindow/Root"));
}

TEST_F(TutorialPanelTest, ReopeningStartsAgainAtTheFirstStepAndHidingStopsACheckMark) {
    panel.Open();
    Forward();
    Forward();
    // Two forward presses have led to index 2, whose action is Scale, so this starts a check mark
    // for the hiding below to interrupt.
    panel.CheckPartComplete(TutorialType::Scale);
    Tick();
    panel.SetActive(false);
    Wait(CHECK_MARK);
    EXPECT_FALSE(panel.IsValidating());
    panel.CheckPartComplete(TutorialType::Appearance);  // hidden: nothing
    panel.Open();
    // If the interrupted check mark were still running, it would end during this wait and move the
    // index on from 0.
    Wait(CHECK_MARK);
    EXPECT_EQ(panel.Index(), 0);
    EXPECT_FALSE(Visible(PANEL + "/Validation"));
    EXPECT_THAT(ShownSteps(), ::testing::ElementsAre("Create"));
    EXPECT_EQ(TextOf(PANEL + "/TxtIndex"), "1/16");
}

// Every step has its looping state, named as its label, and the state moves its own picture.
class TutorialStepStateTest : public Testing::TutorialFixture, public ::testing::WithParamInterface<int> {};

TEST_P(TutorialStepStateTest, LoopsOverItsOwnStage) {
    const auto type = static_cast<TutorialType>(GetParam());
    auto& panel = Panel<TutorialPanel>();
    panel.Open();
    auto& animator = *Platform::FindWidget(PANEL + "/Animations")->GetComponent<Platform::Animator>();
    const Platform::AnimationClip* clip = animator.GetState(TutorialLabel(type));
    ASSERT_NE(clip, nullptr) << TutorialLabel(type);
    EXPECT_TRUE(clip->Loop);
    EXPECT_GE(clip->Length, 1.5f);
    EXPECT_LE(clip->Length, 3.0f);
    // The closing slash keeps one stage's name from matching another that merely begins with it,
    // and limits the tracks to what lies below the stage.
    const std::string stage = "ConstraintBox/" + STEP_OBJECTS[static_cast<std::size_t>(GetParam())] + "/";
    ASSERT_FALSE(clip->Tracks.empty());
    for (const auto& track : clip->Tracks) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix without scanning the rest of the path.
        EXPECT_EQ(track.Path.rfind(stage, 0), 0u) << track.Path;
        // Track paths are relative to the widget that holds the animator, hence the prefix added
        // for the lookup.
        EXPECT_NE(Platform::FindWidget(PANEL + "/Animations/" + track.Path), nullptr) << track.Path;
    }

    // Poses of the stage's elements, a quarter into the clip and one whole loop later.
    Platform::SceneObject& root = *Platform::FindWidget(STEPS + STEP_OBJECTS[static_cast<std::size_t>(GetParam())]);
    auto pose = [&] {
        std::vector<float> values;
        for (std::size_t i = 0; i < root.ChildCount(); ++i) {
            Platform::SceneObject& element = root.Child(i);
            const auto& rect = *element.GetComponent<Platform::RectTransform>();
            const auto scale = element.GetTransform().LocalScale();
            const auto* graphic = element.GetComponent<Platform::Graphic>();
            // Each direct child adds six numbers: position, scale, opacity and whether it is
            // active. A child without a graphic counts as fully opaque, so the lists keep the same
            // layout between calls.
            values.insert(values.end(), {rect.AnchoredPosition.x, rect.AnchoredPosition.y, scale.x, scale.y,
                                         graphic ? graphic->Color.w : 1.0f, element.ActiveSelf() ? 1.0f : 0.0f});
        }
        return values;
    };
    // Normal speed makes the ticked seconds equal to clip seconds, which the time check below
    // relies on.
    animator.Speed = 1.0f;
    animator.Play(TutorialLabel(type));
    const double quarter = clip->Length / 4.0;
    // Whole stretches are ticked at once. For a clip of 2 seconds the poses are taken at 0.5 and
    // 1.5, and the last tick goes to 2.5, which wraps round to 0.5.
    GetHost().Tick(quarter);
    const std::vector<float> early = pose();
    GetHost().Tick(clip->Length / 2.0);
    const std::vector<float> later = pose();
    GetHost().Tick(clip->Length / 2.0);
    EXPECT_TRUE(animator.IsPlaying());
    EXPECT_NEAR(animator.Time(), quarter, 1e-4);
    const std::vector<float> wrapped = pose();
    // The two poses lie at one and three quarters of the clip, so a movement that exactly mirrors
    // itself about the middle would look still here.
    EXPECT_NE(early, later) << "nothing moves in " << TutorialLabel(type);
    // Must hold before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(early.size(), wrapped.size());
    for (std::size_t i = 0; i < early.size(); ++i) EXPECT_NEAR(early[i], wrapped[i], 1e-3f) << i;
}

// The upper bound is excluded, so the parameters run from 0 to one below the step count, and
// STEP_OBJECTS needs an entry for each of them.
INSTANTIATE_TEST_SUITE_P(Steps, TutorialStepStateTest, ::testing::Range(0, TUTORIAL_STEP_COUNT),
                         [](const auto& info) {
                             std::string name(TutorialLabel(static_cast<TutorialType>(info.param)));
                             // GoogleTest does not accept spaces in the names of parameterised
                             // tests, and the labels may contain them.
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
}  // namespace Kelvo3D::UI::DesignerWindowComponent
