/*
 * Plays the mood survey through the Designer window and checks what is on screen and which
 * analytics events were sent. Time moves only through the fixture's Run and Tick, so a test opens
 * the Designer, runs up to or past the survey interval, taps, and gives each tap a tick before it
 * looks. The stages follow one another: opinion, choice among three emojis, then at later surveys
 * a confirmation of the last answer. OpenFirstSurvey and AnswerGlad bring the panel to these
 * points, in that order.
 */
#include "ui/emoji/EmojiPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/SceneObject.h"
#include "platform/ui/Image.h"
#include "tests/ui/emoji/EmojiFixture.h"

namespace Kelvo3D::UI::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The wait before a survey, in seconds of frame time. Frames last half a second, so the margins of
// a second or more around it are at least two frames wide.
constexpr double SURVEY = EmojiPanel::OpinionTime;

class EmojiPanelTest : public EmojiFixture {
protected:
    // In a Team, with the first survey (the opinion screen) on screen.
    void OpenFirstSurvey() {
        OpenDesigner(true);
        Run(SURVEY + 1.0);
        ASSERT_TRUE(Visible(PANEL));
    }
    // Positive, then Glad: the answer is recorded and the panel goes away.
    void AnswerGlad() {
        // The same buttons serve both screens: index 0 is Positive on the opinion screen, and
        // index 1 is Glad once the three emojis are offered. The panel must therefore show the
        // opinion when this is called.
        Click(EmojiPath(0));
        Tick();
        Click(EmojiPath(1));
        Tick();
        ASSERT_FALSE(Visible(PANEL));
    }
    std::string Header() { return TextOf(Path("TxtHeader")); }
};

// The parameter chooses between a connection check that answers false and none being set by the
// test; both must keep the survey away.
class OutsideTeam : public EmojiFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(OutsideTeam, TheSurveyNeverShows) {
    if (GetParam()) Controller::EmojiController::SetIsConnected([] { return false; });
    OpenDesigner(false);
    // Long enough for three surveys to have come up.
    Run(3 * SURVEY + 10.0);
    EXPECT_FALSE(Visible(PANEL));
    EXPECT_FALSE(Panel().IsOpened());
    EXPECT_THAT(analytics->Events(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Connection, OutsideTeam, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "SeamSaysNotConnected" : "NoSeam");
});

TEST_F(EmojiPanelTest, InATeamTheOpinionScreenComesAfterTheSurveyInterval) {
    OpenDesigner(true);
    // Stops one second short of the interval; the next two seconds carry it one second past.
    Run(SURVEY - 1.0);
    EXPECT_FALSE(Visible(PANEL));
    Run(2.0);
    ASSERT_TRUE(Visible(PANEL));
    EXPECT_EQ(Header(), "How do you feel\n Right now?");
    EXPECT_THAT(ShownTitles(), ElementsAre("Positive", "Negative"));
    EXPECT_FALSE(Visible(Path("BtnBack")));
    EXPECT_FALSE(Visible(Path("ActionButtons")));
    EXPECT_TRUE(Visible(Path("BtnClose")));
}

TEST_F(EmojiPanelTest, PositiveOffersThreeEmojisAndBackReturnsToTheOpinion) {
    OpenFirstSurvey();
    Click(EmojiPath(0));
    Tick();
    EXPECT_EQ(Header(), "How do you feel\n Right now?");
    EXPECT_THAT(ShownTitles(), ElementsAre("Happy", "Glad", "Excited"));
    EXPECT_EQ(Panel().CurrentStage(), EmojiPanel::Stage::Select);
    ASSERT_TRUE(Visible(Path("BtnBack")));

    Click(Path("BtnBack"));
    Tick();
    EXPECT_THAT(ShownTitles(), ElementsAre("Positive", "Negative"));
    EXPECT_FALSE(Visible(Path("BtnBack")));
    // Choosing Positive and going back is not an answer yet, so nothing is recorded.
    EXPECT_THAT(analytics->Events(), IsEmpty());
}

struct AnswerCase {
    const char* Name;
    int Kind;  // button of the opinion screen
    std::vector<std::string> Offered;
    // Index of the emoji button and also of its title in Offered.
    int Choice;
    const char* Event;
    const char* ConfirmHeader;
};

class EveryAnswer : public EmojiPanelTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(EveryAnswer, IsRecordedAndConfirmedAtTheNextSurvey) {
    const AnswerCase& answer = GetParam();
    OpenFirstSurvey();
    Click(EmojiPath(answer.Kind));
    Tick();
    EXPECT_EQ(ShownTitles(), answer.Offered);
    Click(EmojiPath(answer.Choice));
    Tick();
    EXPECT_FALSE(Visible(PANEL));
    EXPECT_THAT(analytics->Events(), ElementsAre(answer.Event));

    // The wait starts again at the answer. With the tick above, the panel is checked half a second
    // before the interval ends and then one and a half seconds after it.
    Run(SURVEY - 1.0);
    EXPECT_FALSE(Visible(PANEL));
    Run(2.0);
    ASSERT_TRUE(Visible(PANEL));
    EXPECT_EQ(Header(), answer.ConfirmHeader);
    // The earlier answer alone, its icon without a title, and the two answers to the question.
    ASSERT_TRUE(Visible(EmojiPath(0)));
    EXPECT_FALSE(Visible(EmojiPath(1)));
    EXPECT_FALSE(Visible(EmojiPath(2)));
    EXPECT_FALSE(Visible(EmojiPath(0) + "/Title"));
    const EmojiButtonData* data = Panel().FindEmojiButtonData(Panel().LastEmojiType());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->title, answer.Offered[answer.Choice]);
    EXPECT_EQ(Platform::FindWidget(EmojiPath(0) + "/Icon")->GetComponent<Platform::Image>()->Sprite, data->icon);
    EXPECT_TRUE(Visible(Path("ActionButtons")));
    EXPECT_EQ(TextOf(Path("ActionButtons/BtnApply/Label")), "Yes");
    EXPECT_EQ(TextOf(Path("ActionButtons/BtnCancel/Label")), "No");
    // Tapping the emoji of a confirmation answers nothing.
    Click(EmojiPath(0));
    Tick();
    EXPECT_TRUE(Visible(PANEL));
    EXPECT_THAT(analytics->Events(), ElementsAre(answer.Event));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EveryAnswer,
    ::testing::Values(
        AnswerCase{"Happy", 0, {"Happy", "Glad", "Excited"}, 0, "kelvo_emoji_happy", "Are your steel feeling:\nHappy?"},
        AnswerCase{"Glad", 0, {"Happy", "Glad", "Excited"}, 1, "kelvo_emoji_glad", "Are your steel feeling:\nGlad?"},
        AnswerCase{"Excited", 0, {"Happy", "Glad", "Excited"}, 2, "kelvo_emoji_excited",
                   "Are your steel feeling:\nExcited?"},
        AnswerCase{"Bored", 1, {"Bored", "Angry", "Frustrated"}, 0, "kelvo_emoji_bored",
                   "Are your steel feeling:\nBored?"},
        AnswerCase{"Angry", 1, {"Bored", "Angry", "Frustrated"}, 1, "kelvo_emoji_angry",
                   "Are your steel feeling:\nAngry?"},
        AnswerCase{"Frustrated", 1, {"Bored", "Angry", "Frustrated"}, 2, "kelvo_emoji_frustrated",
                   "Are your steel feeling:\nFrustrated?"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EmojiPanelTest, NoOnTheConfirmationAsksAgainAtOnce) {
    OpenFirstSurvey();
    AnswerGlad();
    Run(SURVEY + 1.0);
    ASSERT_EQ(Header(), "Are your steel feeling:\nGlad?");

    Click(Path("ActionButtons/BtnCancel"));
    Tick();
    ASSERT_TRUE(Visible(PANEL));
    EXPECT_EQ(Header(), "How do you feel\n Right now?");
    EXPECT_THAT(ShownTitles(), ElementsAre("Positive", "Negative"));
    EXPECT_FALSE(Visible(Path("ActionButtons")));
    // The refusal is an event of its own and follows the earlier answer, which stays recorded.
    EXPECT_THAT(analytics->Events(), ElementsAre("kelvo_emoji_glad", "kelvo_emoji_feeling_changed"));

    // The new answer replaces the old one.
    Click(EmojiPath(1));
    Tick();
    // Negative, then its third emoji, so Frustrated has to take the place of Glad at the next
    // survey.
    Click(EmojiPath(2));
    Tick();
    Run(SURVEY + 1.0);
    EXPECT_EQ(Header(), "Are your steel feeling:\nFrustrated?");
}

TEST_F(EmojiPanelTest, YesClosesAndConfirmsAgainAtTheNextSurvey) {
    OpenFirstSurvey();
    AnswerGlad();
    Run(SURVEY + 1.0);
    Click(Path("ActionButtons/BtnApply"));
    Tick();
    EXPECT_FALSE(Visible(PANEL));
    EXPECT_FALSE(Panel().IsOpened());

    // The tick after the click has already used half a second, so this checks at 1.5 seconds
    // before the interval ends, and the next run goes to 1.5 seconds after it.
    Run(SURVEY - 2.0);
    EXPECT_FALSE(Visible(PANEL));
    Run(3.0);
    ASSERT_TRUE(Visible(PANEL));
    EXPECT_EQ(Header(), "Are your steel feeling:\nGlad?");
    // Confirming with Yes adds no event.
    EXPECT_THAT(analytics->Events(), ElementsAre("kelvo_emoji_glad"));
}

// Each close hides the card until the next survey, which asks the question of its stage again.
TEST_F(EmojiPanelTest, CloseBringsTheSurveyBackAfterAnotherInterval) {
    // Expects the panel to be open, closes it and leaves it open again at the next survey, so
    // calls can follow one another.
    auto expectBackAfterInterval = [this](const char* header) {
        Click(Path("BtnClose"));
        Tick();
        EXPECT_FALSE(Visible(PANEL));
        Run(SURVEY - 2.0);
        EXPECT_FALSE(Visible(PANEL));
        Run(3.0);
        ASSERT_TRUE(Visible(PANEL));
        EXPECT_EQ(Header(), header);
    };
    OpenFirstSurvey();
    expectBackAfterInterval("How do you feel\n Right now?");
    EXPECT_THAT(ShownTitles(), ElementsAre("Positive", "Negative"));

    // Closed while choosing among three: the question starts over.
    Click(EmojiPath(1));
    Tick();
    expectBackAfterInterval("How do you feel\n Right now?");
    EXPECT_THAT(ShownTitles(), ElementsAre("Positive", "Negative"));

    AnswerGlad();
    Run(SURVEY + 1.0);
    expectBackAfterInterval("Are your steel feeling:\nGlad?");
    EXPECT_THAT(analytics->Events(), ElementsAre("kelvo_emoji_glad"));
}

// The Designer unloads while a survey is pending: nothing of it may run afterwards.
TEST_F(EmojiPanelTest, NothingRunsAfterTheWindowIsDestroyed) {
    OpenFirstSurvey();
    AnswerGlad();
    // Halfway through the wait, so the next survey is still pending when the window goes.
    Run(SURVEY / 2.0);
    Platform::SceneObject::Destroy(window->Object());
    // The fixture's Panel() goes through this pointer and must not be used after this.
    window = nullptr;
    Tick();
    Tick();
    ASSERT_EQ(Platform::FindWidget(PANEL), nullptr);
    // Cancelled with the panel, not left to wake up minutes later.
    EXPECT_EQ(GetHost().Scheduler().PendingWaitCount(), 0u);
    // Forgets the recorded Glad answer, so whatever is found below came after the window was
    // destroyed.
    analytics->Clear();
    log.Clear();

    // Together with the half already waited, this passes the moment when the survey would have
    // come up.
    Run(SURVEY + 1.0);
    EXPECT_EQ(Platform::FindWidget(PANEL), nullptr);
    EXPECT_THAT(analytics->Events(), IsEmpty());
    EXPECT_THAT(log.Lines(Platform::LogLevel::Error), IsEmpty());
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
