#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include "platform/ui/EventSystem.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiRenderer.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

// A 400 × 400 viewport at (100, 100) over a 400 × 1000 content list whose top is at the
// viewport's top: 600 px of content below the fold.
class ScrollRectTest : public Testing::UiTest {
protected:
    ScrollRectTest() : canvas(MakeCanvas()) {
        auto& view = ImageBox(canvas, "Scroll", 100, 100, 400, 400);
        view.AddComponent<RectMask>();
        scroll = &view.AddComponent<ScrollRect>();
        scroll->Horizontal = false;
        scroll->Inertia = false;
        auto& list = Box(view, "Content", 0, -600, 400, 1000);
        content = list.GetComponent<RectTransform>();
        scroll->Content = content;
    }
    float ContentTop() const { return content->ScreenRect().Y + content->ScreenRect().Height; }
    SceneObject& canvas;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(ScrollRectTest, DraggingMovesTheContentAndClampsAtBothEnds) {
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1.0f);
    UiDriver::Drag("Canvas/Scroll", {0, 250});  // push the list up
    EXPECT_FLOAT_EQ(ContentTop(), 500.0f + 250.0f);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1.0f - 250.0f / 600.0f, 1e-4f);

    UiDriver::Drag("Canvas/Scroll", {0, 1000});  // far past the end: bottom edges meet
    EXPECT_FLOAT_EQ(content->ScreenRect().Y, 100.0f);
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 0.0f);

    UiDriver::Drag("Canvas/Scroll", {0, -3000});  // back past the start: top edges meet
    EXPECT_FLOAT_EQ(ContentTop(), 500.0f);
    EXPECT_FLOAT_EQ(content->ScreenRect().X, 100.0f);  // the disabled axis never moved
}

TEST_F(ScrollRectTest, NormalizedPositionRoundTripsAndContentSmallerThanTheViewportStaysAtTheTop) {
    scroll->SetNormalizedPosition({0.0f, 0.25f});
    EXPECT_NEAR(content->ScreenRect().Y, 100.0f - 0.25f * 600.0f, 1e-3f);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0.25f, 1e-5f);

    content->SizeDelta = {400, 150};
    host.Tick(0.016);  // the clamp applies in the frame
    EXPECT_FLOAT_EQ(ContentTop(), 500.0f);
}

TEST_F(ScrollRectTest, ItemsScrolledOutOfTheViewportAreClippedAndNotHit) {
    ImageBox(*canvas.Find("Scroll/Content"), "Row", 0, 0, 400, 100);  // at the content's bottom, out of view
    EXPECT_EQ(EventSystem::Raycast({300, 50}), nullptr);
    const UiDrawList list = UiRenderer::Build();
    ASSERT_EQ(list.Quads.size(), 2u);  // viewport image, row (clipped)
    EXPECT_FLOAT_EQ(list.Quads[1].Clip.Y, 100.0f);
    EXPECT_FLOAT_EQ(list.Quads[1].Clip.Height, 400.0f);
}

TEST_F(ScrollRectTest, InertiaCarriesAFlingAndDecaysToAStop) {
    scroll->Inertia = true;
    const Vector2 start{300, 300};
    EventSystem::PointerDown(0, start);
    EventSystem::PointerMove(0, start + Vector2(0, 20));  // begins the drag
    host.Tick(0.1);
    EventSystem::PointerMove(0, start + Vector2(0, 60));
    host.Tick(0.1);  // 40 px in this frame: 400 px/s
    EventSystem::PointerUp(0, start + Vector2(0, 60));
    const float released = ContentTop();
    EXPECT_NEAR(scroll->Velocity().y, 400.0f, 1e-2f);
    host.Tick(0.1);
    EXPECT_NEAR(ContentTop(), released + 40.0f, 1e-2f);
    for (int i = 0; i < 200 && scroll->Velocity() != Vector2(0.0f); ++i) host.Tick(0.1);
    EXPECT_EQ(scroll->Velocity(), Vector2(0.0f));
    EXPECT_LE(ContentTop(), 500.0f + 600.0f);
}

}  // namespace
}  // namespace Kelvo3D::Platform
