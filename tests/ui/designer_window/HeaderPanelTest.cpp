/*
 * Exercises the header of the designer window: its buttons, the pulsing ring, the angle and room
 * texts, and the tutorial prompt, which opens as a separate modal dialog. Most tests subscribe to
 * a header event, click by path and compare what arrived, including how often. The ring is sampled
 * frame by frame, and the prompt runs through a table of answers, each with its own short-lived
 * subscriptions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/designer_window/HeaderPanel.h"

namespace Kelvo3D::UI::Testing {
namespace {

using ::testing::ElementsAre;

class HeaderPanelTest : public DesignerPanelsFixture {
protected:
    HeaderPanel& Header() { return Panel<HeaderPanel>(); }
    // Reads the x scale only; the test that needs y and z looks at them itself.
    float PulseScale() {
        return Platform::UiDriver::Require(Path("Header/PulseCircle")).GetTransform().LocalScale().x;
    }
};

TEST_F(HeaderPanelTest, ButtonsReportTheirOwnCentres) {
    std::vector<Platform::Vector3> menu, guide;
    Header().OnOpenNavigationDrawer.Subscribe([&](Platform::Vector3 p) { menu.push_back(p); });
    Header().OnOpenGuide.Subscribe([&](Platform::Vector3 p) { guide.push_back(p); });
    Click("Header/BtnOpenMenu");
    Click("Header/BtnOpenGuide");
    // Raises the guide event just as its button does, with the button's centre, which is why guide
    // ends up with two equal entries and menu with one.
    Header().PromptTutorial();
    EXPECT_THAT(menu, ElementsAre(CentreOf("Header/BtnOpenMenu")));
    EXPECT_THAT(guide, ElementsAre(CentreOf("Header/BtnOpenGuide"), CentreOf("Header/BtnOpenGuide")));
}

TEST_F(HeaderPanelTest, AfterDisableAndEnableOneClickRaisesOnce) {
    int continued = 0, menus = 0;
    Header().OnContinueVideo.Subscribe([&] { ++continued; });
    Header().OnOpenNavigationDrawer.Subscribe([&](Platform::Vector3) { ++menus; });
    EXPECT_FALSE(Visible("Header/BtnContinueVideo"));
    // The button starts hidden, so it has to be shown before it can be clicked. The setting must
    // also survive the disabling and enabling that follow.
    Header().SetContinueButtonActive(true);
    Header().SetActive(false);
    Header().SetActive(true);
    // Enabling an already enabled header must not attach the handlers again, or the counts below
    // would be 2.
    Header().SetActive(true);
    Tick();
    Click("Header/BtnContinueVideo");
    Click("Header/BtnOpenMenu");
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(menus, 1);
    Header().SetContinueButtonActive(false);
    EXPECT_FALSE(Visible("Header/BtnContinueVideo"));
}

TEST_F(HeaderPanelTest, RingPulsesUntilStoppedThenStaysAtHalfSize) {
    Window();
    std::vector<float> scales;
    for (int i = 0; i < 40; ++i) {
        Tick();
        scales.push_back(PulseScale());
    }
    // Only the spread between the smallest and largest sample matters, so the test does not depend
    // on where in its cycle the ring starts.
    const auto [low, high] = std::minmax_element(scales.begin(), scales.end());
    EXPECT_GT(*high - *low, 0.05f) << "the ring should breathe";
    Header().StopPulse();
    // Starting after a stop must have no effect: 30 frames later the scale still has to be 0.5.
    Header().StartPulse();
    Tick(30);
    EXPECT_FLOAT_EQ(PulseScale(), 0.5f);
    const auto scale = Platform::UiDriver::Require(Path("Header/PulseCircle")).GetTransform().LocalScale();
    EXPECT_FLOAT_EQ(scale.y, 0.5f);
    EXPECT_FLOAT_EQ(scale.z, 0.5f);
}

TEST_F(HeaderPanelTest, AngleAndRoomTexts) {
    EXPECT_FALSE(Visible("Header/RoomName"));
    Header().SetAngleText("45°");
    EXPECT_EQ(Platform::UiDriver::Require(Path("Header/TxtAngle")).GetComponent<Platform::Text>()->Content, "45°");

    Header().SetCollaborationRooms("Blue team", true);
    EXPECT_TRUE(Visible("Header/RoomName/TxtRoomName"));
    EXPECT_EQ(Platform::UiDriver::Require(Path("Header/RoomName/TxtRoomName")).GetComponent<Platform::Text>()->Content,
              "Blue team");
    // The same image is checked again after the second call, so the room status has to change by
    // swapping the sprite on this widget.
    auto* badge = Platform::UiDriver::Require(Path("Header/RoomName/ImgRoomStatus")).GetComponent<Platform::Image>();
    EXPECT_EQ(badge->Sprite, Header().GetParts().SprtPrivateRoom);
    Header().SetCollaborationRooms("Open", false);
    EXPECT_EQ(badge->Sprite, Header().GetParts().SprtPublicRoom);
    // Without this, one picture used for both states would pass the two checks above.
    EXPECT_NE(Header().GetParts().SprtPublicRoom, Header().GetParts().SprtPrivateRoom);
}

// One way through the prompt: whether the toggle is ticked, which button is pressed, which event
// must follow and the value it must carry.
struct PromptCase {
    const char* Name;
    bool TickToggle;
    const char* Button;
    bool ExpectOpen;  // else cancel
    // The opposite of TickToggle in every row, because the toggle says "don't show again" while
    // the event says whether to show again.
    bool ShowAgain;
};

TEST_F(HeaderPanelTest, PromptAnswersCarryShowAgainFromTheToggle) {
    const PromptCase cases[] = {
        {"start", false, "Button1", true, true},
        {"don't show again, start", true, "Button1", true, false},
        {"later", false, "Button2", false, true},
        {"don't show again, later", true, "Button2", false, false},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<bool> opened, cancelled;
        // The scoped subscriptions end with each pass, before the vectors they refer to are gone,
        // so no handler from an earlier case runs in a later one.
        auto open = Header().OnOpenPromptTutorial.SubscribeScoped([&](bool again) { opened.push_back(again); });
        auto cancel = Header().OnCancelPromptTutorial.SubscribeScoped([&](bool again) { cancelled.push_back(again); });
        // The third case leaves the toggle alone after the second has ticked it and still expects
        // true, so the prompt must come up unticked each time.
        Header().ShowTutorialPrompt();
        Tick();
        // The dialog is not part of the designer window, so its path is used without Path() and
        // clicked through Platform::UiDriver.
        const std::string dialog = "ModalWindow/Root/Dialog/";
        auto text = [&](const std::string& part) {
            return Platform::UiDriver::Require(dialog + part).GetComponent<Platform::Text>()->Content;
        };
        EXPECT_EQ(text("Header"), "Basic tutorial");
        EXPECT_EQ(text("Body"), "Learn the gestures step by step in a short interactive tutorial.");
        EXPECT_EQ(text("Toggle/Label"), "Don't show again");
        EXPECT_EQ(text("Button1/Label"), "Start");
        EXPECT_EQ(text("Button2/Label"), "Later");
        // The toggle has to be set first, because the button's click closes the dialog and sends
        // the answer.
        if (c.TickToggle) Platform::UiDriver::Click(dialog + "Toggle");
        Platform::UiDriver::Click(dialog + c.Button);
        Tick();
        EXPECT_THAT(c.ExpectOpen ? opened : cancelled, ElementsAre(c.ShowAgain));
        EXPECT_TRUE((c.ExpectOpen ? cancelled : opened).empty());
        // The lookup result is dereferenced, so the closed dialog must still exist and merely be
        // inactive.
        EXPECT_EQ(Platform::FindWidget("ModalWindow/Root")->ActiveSelf(), false);
    }
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
