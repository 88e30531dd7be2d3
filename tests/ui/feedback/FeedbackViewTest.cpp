/*
 * Drives the feedback form through a simulated host: filling it, sending, leaving, and laying it
 * out around the system keyboard. The fixture records what OnSend raises, so a test can compare
 * what was sent with what the form still shows. Layout tests change the screen size or the
 * keyboard, tick the host so that the view can react, and then measure widgets in screen pixels.
 * The last test covers the marker that depends on the stored feedback status.
 */
#include "ui/feedback/FeedbackView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "appservices/FeedbackApi.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Preferences.h"
#include "platform/host/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/UiDriver.h"

namespace Kelvo3D::UI {
namespace {

using Platform::UiDriver;

// Gives each test a shown form on a portrait screen and a list of what it sent.
class FeedbackViewTest : public ::testing::Test {
protected:
    FeedbackViewTest() {
        Platform::Screen::SetSize(1080, 1920);
        // The resource is registered before Get asks for the view, and the subscription is in
        // place before any test can send.
        RegisterFeedbackViewResource();
        view = &UiManager::Get<FeedbackView>();
        subscription = view->OnSend.SubscribeScoped(
            [this](const std::string& subject, const std::string& text) { sent.emplace_back(subject, text); });
        view->SetActive(true);
        host.Tick(1.0 / 60.0);
    }

    // Sets the text directly, without focusing a field, so the keyboard stays out of tests that
    // are not about it.
    void Fill(const std::string& subject, const std::string& text) {
        view->_inptfldTitle->SetText(subject);
        view->_inptfldForm->SetText(text);
    }
    bool Shown() { return UiDriver::Require("FeedbackView").ActiveSelf(); }

    // Declared first, so the host exists before the constructor body uses it and is destroyed
    // after the subscription.
    Platform::Host host;
    FeedbackView* view = nullptr;
    Platform::ScopedSubscription subscription;
    std::vector<std::pair<std::string, std::string>> sent;
};

TEST_F(FeedbackViewTest, SendWithBothFieldsRaisesHidesAndClears) {
    Fill("Crash on save", "It crashed. Twice.");
    UiDriver::Click("FeedbackView/Card/BtnApply");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(std::string("Crash on save"), std::string("It crashed. Twice.")));
    EXPECT_FALSE(Shown());
    EXPECT_EQ(view->_inptfldTitle->GetText(), "");
    EXPECT_EQ(view->_inptfldForm->GetText(), "");
}

TEST_F(FeedbackViewTest, AnEmptyFieldSendsNothingAndKeepsTheForm) {
    // Each pair leaves one field empty. The second pass can click the same button because the
    // first must have left the form open.
    for (const auto& [subject, text] : {std::pair{"", "text"}, std::pair{"subject", ""}}) {
        Fill(subject, text);
        UiDriver::Click("FeedbackView/Card/BtnApply");
        EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(Shown());
    }
}

TEST_F(FeedbackViewTest, ASubjectLeavesTheFormOnOneLine) {
    // The line break sits inside the subject, so the text after it would form a line of its own if
    // it were passed on unchanged.
    Fill("a\r\nBcc: eve@example.com", "text");
    // Send is called directly, so the rule is checked on the method itself and not on the button.
    view->Send();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first.find_first_of("\r\n"), std::string::npos);
}

TEST_F(FeedbackViewTest, EachWayOutHides) {
    for (const char* path : {"FeedbackView/Card/BtnCancel0", "FeedbackView/Card/BtnCancel1"}) {
        // The previous pass hid the form, so it is shown again and given a frame before the next
        // click.
        view->SetActive(true);
        host.Tick(1.0 / 60.0);
        UiDriver::Click(path);
        EXPECT_FALSE(Shown()) << path;
    }
    // The backdrop lies under the card at its centre, where the driver presses: a tap beside the
    // card reaches it as this click.
    view->SetActive(true);
    UiDriver::Require("FeedbackView/BtnCancel2").GetComponent<Platform::Button>()->OnClick.Raise();
    EXPECT_FALSE(Shown());
    // Covers all three ways out, as sent collects over the whole test.
    EXPECT_TRUE(sent.empty());
}

// Screen pixels (origin bottom-left) of a widget's bottom and top edges.
std::pair<float, float> BottomAndTop(const std::string& path) {
    // Local is the widget's rectangle in its own space; mapping its lower and upper edge through
    // ToScreen takes the scale of the card into account.
    const auto placement = Platform::RectTransform::PlacementOf(UiDriver::Require(path));
    return {placement.ToScreen({placement.Local.X, placement.Local.Y}).y,
            placement.ToScreen({placement.Local.X, placement.Local.Y + placement.Local.Height}).y};
}

TEST_F(FeedbackViewTest, SendStaysAboveTheKeyboardAndTheCardOnScreen) {
    const struct {
        const char* Name;
        int Width, Height;
    } screens[] = {{"portrait", 1080, 1920}, {"landscape", 1920, 1080}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.Name);
        Platform::Screen::SetSize(screen.Width, screen.Height);
        host.Tick(1.0 / 60.0);
        // Holds on the second pass only because the loop hides the keyboard at its end.
        EXPECT_FALSE(Platform::SystemKeyboard::IsVisible());
        EXPECT_LE(BottomAndTop("FeedbackView/Card").second, static_cast<float>(screen.Height));
        EXPECT_GE(BottomAndTop("FeedbackView/Card").first, 0.0f);

        for (const char* field : {"FeedbackView/Card/InptfldTitle", "FeedbackView/Card/InptfldForm"}) {
            SCOPED_TRACE(field);
            // The click focuses the field, which brings up the keyboard; the frame after it lets
            // the card move.
            UiDriver::Click(field);
            host.Tick(1.0 / 60.0);
            ASSERT_TRUE(Platform::SystemKeyboard::IsVisible());
            const auto [sendBottom, sendTop] = BottomAndTop("FeedbackView/Card/BtnApply");
            // The bottom edge is compared, so the whole button has to clear the keyboard and not
            // just its centre.
            EXPECT_GT(sendBottom, Platform::SystemKeyboard::VisibleHeight());
            EXPECT_LE(BottomAndTop("FeedbackView/Card").second, static_cast<float>(screen.Height));
            EXPECT_GT(sendTop - sendBottom, 40.0f) << "still big enough to press";
            // Steady from frame to frame: the card does not jump while the keyboard stays.
            host.Tick(1.0 / 60.0);
            // Compared exactly: a layout that fed its own last position back into the next frame
            // would drift and fail here.
            EXPECT_EQ(BottomAndTop("FeedbackView/Card/BtnApply").first, sendBottom);
        }
        Platform::SystemKeyboard::Hide();
    }
}

Platform::UiRect ScreenRectOf(const std::string& path) {
    return Platform::RectTransform::PlacementOf(UiDriver::Require(path)).Screen();
}
// Half a pixel of slack on each side absorbs rounding: a part starting at 99.6 still counts as
// inside a card starting at 100.
bool Inside(const Platform::UiRect& inner, const Platform::UiRect& outer) {
    return inner.X >= outer.X - 0.5f && inner.Y >= outer.Y - 0.5f && inner.X + inner.Width <= outer.X + outer.Width + 0.5f &&
           inner.Y + inner.Height <= outer.Y + outer.Height + 0.5f;
}
// The comparisons are strict, so parts that merely touch do not overlap: one ending at 10 and one
// starting at 10 give 10 < 10, which is false.
bool Overlap(const Platform::UiRect& a, const Platform::UiRect& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

TEST_F(FeedbackViewTest, InLandscapeWithTheKeyboardUpTheFormTurnsWideInsteadOfShrinkingToAStamp) {
    // Arrangement is the one expected with the keyboard up; without it the form must be tall on
    // every screen listed.
    struct Case {
        const char* What;
        int Width, Height;
        FeedbackView::Arrangement Arrangement;
    } cases[] = {
        {"landscape", 1920, 1080, FeedbackView::Arrangement::Wide},
        {"small landscape", 960, 540, FeedbackView::Arrangement::Wide},
        {"portrait: room enough above the keyboard", 1080, 1920, FeedbackView::Arrangement::Tall},
        {"small portrait", 540, 960, FeedbackView::Arrangement::Tall},
    };
    const char* parts[] = {"TxtHeader", "InptfldTitle", "InptfldForm", "BtnApply", "BtnCancel1", "BtnCancel0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Platform::Screen::SetSize(c.Width, c.Height);
        host.Tick(1.0 / 60.0);
        EXPECT_EQ(view->CurrentArrangement(), FeedbackView::Arrangement::Tall) << "no keyboard";
        UiDriver::Click("FeedbackView/Card/InptfldForm");
        host.Tick(1.0 / 60.0);
        // A second frame lets the layout settle after the keyboard has come up.
        host.Tick(1.0 / 60.0);
        ASSERT_TRUE(Platform::SystemKeyboard::IsVisible());
        EXPECT_EQ(view->CurrentArrangement(), c.Arrangement);
        const Platform::UiRect card = ScreenRectOf("FeedbackView/Card");
        EXPECT_GE(card.Y, Platform::SystemKeyboard::VisibleHeight()) << "whole above the keyboard";
        EXPECT_LE(card.Y + card.Height, static_cast<float>(c.Height));
        EXPECT_GE(card.X, 0.0f);
        EXPECT_LE(card.X + card.Width, static_cast<float>(c.Width));
        // Readable: the text is drawn at least at 80 % of its size on a screen of this width.
        const float fullSize = static_cast<float>(std::min(c.Width, c.Height)) / 1080.0f;
        // The shorter side over 1080 is the full scale, so 1920 by 1080 needs at least 0.8 and 960
        // by 540 at least 0.4. The absolute value makes the check independent of the axis
        // direction.
        EXPECT_GE(std::abs(Platform::RectTransform::PlacementOf(UiDriver::Require("FeedbackView/Card/InptfldForm")).Scale.y),
                  0.8f * fullSize);
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            const Platform::UiRect part = ScreenRectOf(std::string("FeedbackView/Card/") + parts[i]);
            EXPECT_TRUE(Inside(part, card)) << parts[i];
            // Starting at i + 1 compares each pair once and no part with itself; six parts give 15
            // pairs.
            for (std::size_t j = i + 1; j < std::size(parts); ++j)
                EXPECT_FALSE(Overlap(part, ScreenRectOf(std::string("FeedbackView/Card/") + parts[j]))) << parts[i] << " / " << parts[j];
        }
        // The keyboard gone (the field let go), the form is tall again.
        Platform::EventSystem::SetSelected(nullptr);
        Platform::SystemKeyboard::Hide();
        host.Tick(1.0 / 60.0);
        EXPECT_EQ(view->CurrentArrangement(), FeedbackView::Arrangement::Tall);
    }
}

TEST_F(FeedbackViewTest, TheMarkerShowsUntilFeedbackWasSentAndStaysHidden) {
    // The stored status is set before the element exists, so the marker starts from a known value.
    host.GetPreferences().SetInt(AppServices::FeedbackApi::FEEDBACK_STATUS_KEY, 0);
    auto& badge = Platform::SceneObject::Create("Badge");
    auto& holder = Platform::SceneObject::Create("Holder");
    auto& element = holder.AddComponent<FeedbackStatusElement>();
    // The target is assigned after the component was added, so the badge is judged only after a
    // frame has run.
    element._target = &badge;
    host.Tick(1.0 / 60.0);
    EXPECT_TRUE(badge.ActiveSelf());
    // The status is stored first and then announced. The badge has to react to the event itself,
    // as no frame runs before the check.
    AppServices::FeedbackApi::SetHasFeedbackSend(true);
    AppServices::FeedbackApi::OnFeedbackStatusChanged().Raise(true);
    EXPECT_FALSE(badge.ActiveSelf());

    // This element is created after the event, so it can learn of the sent feedback only from the
    // stored status.
    auto& later = Platform::SceneObject::Create("Later");
    auto& laterBadge = Platform::SceneObject::Create("LaterBadge");
    later.AddComponent<FeedbackStatusElement>()._target = &laterBadge;
    host.Tick(1.0 / 60.0);
    EXPECT_FALSE(laterBadge.ActiveSelf());
    // The status is reached through static calls, so it is put back for whatever runs next.
    AppServices::FeedbackApi::SetHasFeedbackSend(false);
}

}  // namespace
}  // namespace Kelvo3D::UI
