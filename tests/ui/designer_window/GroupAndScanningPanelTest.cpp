/*
 * Tests two small panels of the designer window: the button that groups or ungroups depending on
 * the second argument of SetActive, and the scanning hint that hides itself after a delay. The
 * group tests listen to both events from the start and count what clicks and raw pointer events
 * deliver. The scanning tests let time pass with Wait and check the views on either side of the
 * two-second mark, and some also check that the error log stayed empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/EventSystem.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/SurfaceScanningPanel.h"

namespace Kelvo3D::UI::Testing {
namespace {

using ::testing::ElementsAre;

class GroupPanelTest : public DesignerPanelsFixture {
protected:
    // Both events are recorded in every group test, so a click that raises the wrong one is
    // noticed as well.
    void SetUp() override {
        auto& panel = Panel<GroupPanel>();
        panel.OnGroup.Subscribe([this](Platform::Vector3 p) { _groups.push_back(p); });
        panel.OnUngroup.Subscribe([this](Platform::Vector3 p) { _ungroups.push_back(p); });
    }
    std::vector<Platform::Vector3> _groups, _ungroups;
};

TEST_F(GroupPanelTest, RepeatedShowAttachesOneHandlerOnce) {
    auto& panel = Panel<GroupPanel>();
    EXPECT_FALSE(Visible("GroupPanel"));
    panel.SetActive(true, true);
    // A repeat of the same call must not add a second handler; the one click below would then
    // leave two entries in _groups.
    panel.SetActive(true, true);
    EXPECT_TRUE(panel.ShowsGroup());
    Click("GroupPanel/BtnGroup");
    EXPECT_THAT(_groups, ElementsAre(CentreOf("GroupPanel/BtnGroup")));
    EXPECT_TRUE(_ungroups.empty());

    // Switching to ungroup swaps the handler; switching back and forth leaves exactly one.
    panel.SetActive(true, false);
    panel.SetActive(true, true);
    panel.SetActive(true, false);
    EXPECT_FALSE(panel.ShowsGroup());
    Click("GroupPanel/BtnGroup");
    // The one entry is from the click made while the button still grouped; a leftover group
    // handler would make it 2.
    EXPECT_EQ(_groups.size(), 1u);
    EXPECT_EQ(_ungroups.size(), 1u);
}

TEST_F(GroupPanelTest, HiddenByTheTwoArgumentCallItKeepsNoHandler) {
    auto& panel = Panel<GroupPanel>();
    panel.SetActive(true, true);
    // The second argument still asks for grouping, but hiding has to win and detach the handler.
    panel.SetActive(false, true);
    EXPECT_FALSE(Visible("GroupPanel"));
    // Shown by the plain call only: visible, but nothing attached until told what it does.
    panel.SetActive(true);
    Click("GroupPanel/BtnGroup");
    EXPECT_TRUE(_groups.empty());
    EXPECT_TRUE(_ungroups.empty());
}

TEST_F(GroupPanelTest, OnlyAReleaseOverTheButtonCounts) {
    auto& panel = Panel<GroupPanel>();
    panel.SetActive(true, true);
    const Platform::Vector2 centre = Platform::UiDriver::PressPoint(Path("GroupPanel/BtnGroup"));
    Platform::EventSystem::PointerDown(0, centre);
    Tick();
    EXPECT_TRUE(_groups.empty()) << "a press does nothing";
    // The press began on the button, so only the release point, 300 to the left of the centre, can
    // keep the click from counting.
    Platform::EventSystem::PointerUp(0, centre - Platform::Vector2(300.0f, 0.0f));
    EXPECT_TRUE(_groups.empty()) << "released beside the button";
    Platform::EventSystem::PointerDown(0, centre);
    Platform::EventSystem::PointerUp(0, centre);
    // Exactly one entry also shows that the abandoned press before it left nothing behind to be
    // raised now.
    EXPECT_EQ(_groups.size(), 1u);
}

using SurfaceScanningPanelTest = DesignerPanelsFixture;

TEST_F(SurfaceScanningPanelTest, FoundViewHidesThePanelTwoSecondsLater) {
    auto& panel = Panel<SurfaceScanningPanel>();
    EXPECT_FALSE(Visible("SurfaceScanning"));
    panel.ShowSearchSurfaceView();
    EXPECT_TRUE(Visible("SurfaceScanning/SearchSurfaceView"));
    EXPECT_FALSE(Visible("SurfaceScanning/SurfaceFoundView"));
    panel.ShowSurfaceFoundView();
    EXPECT_FALSE(Visible("SurfaceScanning/SearchSurfaceView"));
    EXPECT_TRUE(Visible("SurfaceScanning/SurfaceFoundView"));
    // The two waits bracket the delay: still shown after 1.9 seconds, gone after 2.1.
    Wait(1.9);
    EXPECT_TRUE(Visible("SurfaceScanning/SurfaceFoundView"));
    Wait(0.2);
    EXPECT_FALSE(Visible("SurfaceScanning"));
    // Reads the view's own flag, so the view must be switched off itself and not just sit under a
    // hidden panel.
    EXPECT_FALSE(Platform::UiDriver::Require(Path("SurfaceScanning/SurfaceFoundView")).ActiveSelf());
}

TEST_F(SurfaceScanningPanelTest, ANewerRequestWinsOverAnOlderPendingHide) {
    auto& panel = Panel<SurfaceScanningPanel>();
    panel.ShowSurfaceFoundView();
    Wait(1.0);
    panel.ShowSearchSurfaceView();  // the surface was lost again
    // Now 2.5 seconds after the found view was requested, so its hide, due at 2.0, would have
    // taken the search view away if it were still pending.
    Wait(1.5);
    EXPECT_TRUE(Visible("SurfaceScanning/SearchSurfaceView"));

    panel.ShowSurfaceFoundView();
    Wait(1.5);
    panel.ShowSurfaceFoundView();  // found again: its own two seconds
    // That is 2.5 seconds after the first request but 1.0 after the second, so the first one's
    // hide must have been dropped. The next wait brings the second to 2.1.
    Wait(1.0);
    EXPECT_TRUE(Visible("SurfaceScanning/SurfaceFoundView"));
    Wait(1.1);
    EXPECT_FALSE(Visible("SurfaceScanning"));
    EXPECT_TRUE(_log.Lines(Platform::LogLevel::Error).empty());
}

TEST_F(SurfaceScanningPanelTest, PendingHideOutlivesNothing) {
    auto& panel = Panel<SurfaceScanningPanel>();
    panel.ShowSurfaceFoundView();
    Platform::SceneObject::Destroy(Window().Object());
    // Runs past the moment the hide was due, with the window already destroyed; a hide that still
    // ran and logged an error would show up below.
    Wait(2.5);
    EXPECT_TRUE(_log.Lines(Platform::LogLevel::Error).empty());
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
