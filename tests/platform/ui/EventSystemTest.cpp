/*
 * Sends pointer presses, moves and releases straight to the event system and compares the
 * notifications with an expected order. A Journal on each widget writes what it receives into one
 * shared list, so the order across widgets is visible too. The tests cover which object is hit,
 * how events travel to ancestors, when a press becomes a click, and what happens when a target
 * scrolls, is destroyed or is disabled.
 */
#include "platform/ui/EventSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes every pointer notification it gets into a journal, as "name:event".
class Journal : public PointerEventsComponent {
public:
    // One loop subscribes to all five events. Each handler copies the widget name and event word
    // but refers to the caller's list, so the list has to stay alive for as long as events can
    // arrive.
    Journal(std::vector<std::string>& lines, std::string name) {
        for (auto [event, what] : {std::pair{&OnEnter, "enter"}, {&OnExit, "exit"}, {&OnDown, "down"},
                                   {&OnUp, "up"}, {&OnClick, "click"}})
            event->Subscribe([&lines, name, what = std::string(what)](const PointerEventData&) {
                lines.push_back(name + ":" + what);
            });
    }
};

class EventSystemTest : public Testing::UiTest {
protected:
    EventSystemTest() : canvas(MakeCanvas()) {}
    // Makes an image box that journals under its own name, so the strings in `lines` match the
    // object names.
    SceneObject& Widget(SceneObject& parent, const std::string& name, float x, float y, float w, float h) {
        auto& object = ImageBox(parent, name, x, y, w, h);
        object.AddComponent<Journal>(lines, name);
        return object;
    }
    SceneObject& canvas;
    std::vector<std::string> lines;
};

TEST_F(EventSystemTest, TheTopMostTargetInDrawOrderTakesThePress) {
    Widget(canvas, "back", 0, 0, 500, 500);
    Widget(canvas, "front", 100, 100, 200, 200);  // later sibling: drawn on top
    EventSystem::PointerDown(0, {150, 150});
    // The exit comes with the release: a lifted finger no longer hovers over anything, so it
    // follows the click.
    EventSystem::PointerUp(0, {150, 150});
    EXPECT_THAT(lines, ElementsAre("front:enter", "front:down", "front:up", "front:click", "front:exit"));

    lines.clear();
    EventSystem::PointerDown(0, {400, 400});  // outside front
    EXPECT_THAT(lines, ElementsAre("back:enter", "back:down"));
}

TEST_F(EventSystemTest, AHigherSortOrderCanvasIsOnTopWhateverItsSceneOrder) {
    auto& overlay = MakeCanvas("Overlay", 5);
    Widget(overlay, "dialog", 0, 0, 500, 500);
    auto& late = MakeCanvas("Late", 0);  // made later, but sorted below the overlay
    // Covers the pressed point as well, so only the sort order, 5 against 0, decides who gets the
    // press.
    Widget(late, "hud", 0, 0, 500, 500);
    EventSystem::PointerDown(0, {10, 10});
    EXPECT_THAT(lines, ElementsAre("dialog:enter", "dialog:down"));
}

// Takes the front widget out of the hit test in three ways, one at a time. Each is undone before
// the next, so every check shows the effect of one setting alone.
TEST_F(EventSystemTest, BlocksRaycastsOffLetsTheTouchThroughAndInactiveOrNonTargetsDoToo) {
    Widget(canvas, "back", 0, 0, 500, 500);
    auto& front = Widget(canvas, "front", 0, 0, 500, 500);
    auto& group = front.AddComponent<CanvasGroup>();
    group.BlocksRaycasts = false;
    EXPECT_EQ(EventSystem::Raycast({10, 10}), canvas.Find("back"));

    group.BlocksRaycasts = true;
    EXPECT_EQ(EventSystem::Raycast({10, 10}), &front);
    front.GetComponent<Image>()->RaycastTarget = false;
    EXPECT_EQ(EventSystem::Raycast({10, 10}), canvas.Find("back"));
    front.GetComponent<Image>()->RaycastTarget = true;
    front.SetActive(false);
    EXPECT_EQ(EventSystem::Raycast({10, 10}), canvas.Find("back"));
}

TEST_F(EventSystemTest, AMaskClipsTouchesToItsRect) {
    auto& viewport = Box(canvas, "viewport", 0, 0, 100, 100);
    viewport.AddComponent<RectMask>();
    Widget(viewport, "item", 0, 0, 300, 300);  // larger than the viewport
    EXPECT_EQ(EventSystem::Raycast({50, 50}), viewport.Find("item"));
    // This point is inside the item, which is 300 wide, but beyond the 100 wide viewport, so the
    // mask rejects it.
    EXPECT_EQ(EventSystem::Raycast({200, 50}), nullptr);
}

TEST_F(EventSystemTest, NotificationsBubbleToTheNearestAncestorThatHandlesThem) {
    auto& button = Widget(canvas, "button", 0, 0, 300, 100);
    // The press at (20, 20) lands on this label. It has no handlers, so its parent gets the
    // events, and the release still counts as a click there.
    ImageBox(button, "label", 10, 10, 100, 50);  // a child graphic without handlers
    EventSystem::PointerDown(0, {20, 20});
    EventSystem::PointerUp(0, {20, 20});
    EXPECT_THAT(lines, ElementsAre("button:enter", "button:down", "button:up", "button:click", "button:exit"));
}

TEST_F(EventSystemTest, EnterAndExitFollowTheHoveredChain) {
    auto& panel = Widget(canvas, "panel", 0, 0, 600, 600);
    Widget(panel, "a", 0, 0, 100, 100);
    Widget(panel, "b", 200, 0, 100, 100);
    EventSystem::PointerDown(0, {50, 50});
    // The panel is an ancestor of both widgets, so it gets neither an exit nor an enter for this
    // move. Enters run from the innermost object outwards, while the press goes to the hit widget
    // only.
    EventSystem::PointerMove(0, {250, 50});  // from a to b, both inside panel
    EventSystem::PointerMove(0, {1000, 1000});  // off everything
    EXPECT_THAT(lines, ElementsAre("a:enter", "panel:enter", "a:down", "a:exit", "b:enter", "b:exit", "panel:exit"));
}

TEST_F(EventSystemTest, ReleasingOffTheTargetIsNoClickButTheUpStillReachesIt) {
    Widget(canvas, "button", 0, 0, 100, 100);
    EventSystem::PointerDown(0, {50, 50});
    // There is no move before this release, so the exit is raised from the release itself, ahead
    // of the up. The pressed widget gets its up although the pointer is elsewhere.
    EventSystem::PointerUp(0, {500, 500});
    EXPECT_THAT(lines, ElementsAre("button:enter", "button:down", "button:exit", "button:up"));
}

TEST_F(EventSystemTest, SmallMovesStillClickAndADragTakenByAScrollViewCancelsTheClick) {
    auto& scroll = ImageBox(canvas, "scroll", 0, 0, 500, 500);
    auto& scrollRect = scroll.AddComponent<ScrollRect>();
    // The content is twice as tall as the viewport and begins 500 below it, so its upper half is
    // in view: an item at 900 shows at 900 - 500 = 400.
    auto& content = Box(scroll, "content", 0, -500, 500, 1000);
    scrollRect.Content = content.GetComponent<RectTransform>();
    Widget(content, "item", 0, 900, 200, 100);  // at the top of the viewport: screen (0, 400)-(200, 500)
    auto& item = *content.Find("item");
    auto& button = item.AddComponent<Button>();
    int clicks = 0;
    button.OnClick.Subscribe([&] { ++clicks; });

    EventSystem::PointerDown(0, {50, 450});
    // A shift of 3 on each axis, about 4.2 in distance, stays a tap.
    EventSystem::PointerMove(0, {53, 447});  // under the drag threshold
    EventSystem::PointerUp(0, {53, 447});
    EXPECT_EQ(clicks, 1);

    lines.clear();
    EventSystem::PointerDown(0, {50, 420});
    // Moving 20 upwards is enough for the scroll view to take over the drag.
    EventSystem::PointerMove(0, {50, 440});
    EXPECT_TRUE(scrollRect.IsDragging());
    // The pointer is still over the item here, so the missing click comes from the drag and not
    // from releasing elsewhere. The item still gets its up, which also clears the button's pressed
    // state.
    EventSystem::PointerUp(0, {50, 440});
    EXPECT_EQ(clicks, 1);
    EXPECT_THAT(lines, ElementsAre("item:enter", "item:down", "item:up", "item:exit"));
    EXPECT_FALSE(button.IsPressed());
}

TEST_F(EventSystemTest, PointerZeroIsOverUiOnlyWhileItTouchesATarget) {
    Widget(canvas, "button", 0, 0, 100, 100);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
    EventSystem::PointerDown(0, {50, 50});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(0));
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(1));
    EventSystem::PointerMove(0, {700, 700});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));
    EventSystem::PointerMove(0, {50, 50});
    // The last position is on the button, but a released pointer is over nothing, so the next
    // check is false.
    EventSystem::PointerUp(0, {50, 50});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));

    // A pointer that is down counts as over the UI only if it hits a target; being pressed is not
    // enough.
    EventSystem::PointerDown(1, {700, 700});  // a second finger on the 3D view
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(1));
}

TEST_F(EventSystemTest, ADestroyedTargetGetsNothingMore) {
    auto& button = Widget(canvas, "button", 0, 0, 100, 100);
    EventSystem::PointerDown(0, {50, 50});
    SceneObject::Destroy(button);
    // The tick lets the destruction take effect. The release that follows must not reach the
    // widget that took the press, so neither an up nor an exit is recorded.
    host.Tick(0.016);
    EventSystem::PointerUp(0, {50, 50});
    EXPECT_THAT(lines, ElementsAre("button:enter", "button:down"));
}

TEST_F(EventSystemTest, ButtonTintsFollowHoverPressAndInteractable) {
    auto& object = ImageBox(canvas, "button", 0, 0, 100, 100);
    auto& button = object.AddComponent<Button>();
    auto& image = *object.GetComponent<Image>();
    int clicks = 0;
    button.OnClick.Subscribe([&] { ++clicks; });
    EventSystem::PointerDown(0, {50, 50});
    // Press feedback goes into Tint, which is separate from the image's Color.
    EXPECT_EQ(image.Tint, button.PressedColor);
    EventSystem::PointerUp(0, {50, 50});
    EXPECT_EQ(image.Tint, button.NormalColor);
    EXPECT_EQ(clicks, 1);

    // The group sits on the button's own object and switches it off: the second tap leaves the
    // count at 1, and the tint shows the disabled colour instead of the pressed one.
    object.AddComponent<CanvasGroup>().Interactable = false;
    EventSystem::PointerDown(0, {50, 50});
    EventSystem::PointerUp(0, {50, 50});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(image.Tint, button.DisabledColor);
    EXPECT_EQ(image.Color, Vector4(1.0f));  // the widget's own colour is left alone
}

}  // namespace
}  // namespace Kelvo3D::Platform
