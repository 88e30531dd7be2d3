// Many outlines in one frame share their passes; each must still look as if drawn on its own.

#include <gtest/gtest.h>

#include <string>

#include "platform/render/Outline.h"
#include "tests/platform/render/RenderFixture.h"

namespace Kelvo3D::Platform::RenderTesting {
namespace {

constexpr int CENTRE = SIZE / 2;

class OutlinesGLTest : public RenderFixture {
protected:
    Outline& Outlined(const std::string& name, const Vector3& position, const Vector4& colour, float width,
                      float size = 0.4f) {
        auto& figure = Figure(name, MakeQuad(size), MakeMaterial({1, 1, 1, 1}), position);
        auto& outline = figure.AddComponent<Outline>();
        outline.Color = colour;
        outline.Width = width;
        return outline;
    }
    int ScreenX(float worldX) const { return static_cast<int>(_camera->WorldToScreenPoint({worldX, 0, 2}).x); }
};

constexpr Rgb WHITE{255, 255, 255};

TEST_F(OutlinesGLTest, AnOutlineRunsOverAnOutlinedNeighbourAndTheNeighboursOverIt) {
    // Two squares meeting at x = 0: each one's outline lies on the other's pixels by the seam.
    Outlined("left", {-0.25f, 0, 2}, {0, 1, 0, 1}, 3.0f, 0.5f);
    Outlined("right", {0.25f, 0, 2}, {0, 0, 1, 1}, 3.0f, 0.5f);
    const RgbaImage image = Frame();
    const int seam = ScreenX(0.0f);
    EXPECT_TRUE(Near(At(image, seam - 2, CENTRE), BLUE));   // the right one's outline on the left square
    EXPECT_TRUE(Near(At(image, seam + 2, CENTRE), GREEN));  // and the other way round
    EXPECT_TRUE(Near(At(image, ScreenX(-0.25f), CENTRE), WHITE));
    EXPECT_TRUE(Near(At(image, ScreenX(0.25f), CENTRE), WHITE));
}

TEST_F(OutlinesGLTest, EachOutlineKeepsItsOwnWidthAndColour) {
    Outlined("thin", {-0.5f, 0, 2}, {1, 0, 0, 1}, 2.0f);
    Outlined("thick", {0.5f, 0, 2}, {0, 1, 0, 1}, 6.0f);
    const RgbaImage image = Frame();
    const int thinEdge = ScreenX(-0.3f), thickEdge = ScreenX(0.7f);
    EXPECT_TRUE(Near(At(image, thinEdge + 1, CENTRE), RED));
    EXPECT_TRUE(Near(At(image, thinEdge + 4, CENTRE), BACKGROUND));
    EXPECT_TRUE(Near(At(image, thickEdge + 1, CENTRE), GREEN));
    EXPECT_TRUE(Near(At(image, thickEdge + 4, CENTRE), GREEN));
    EXPECT_TRUE(Near(At(image, thickEdge + 9, CENTRE), BACKGROUND));
}

TEST_F(OutlinesGLTest, TranslucentOutlinesThatMeetCompositeInOrder) {
    Outlined("first", {0, 0, 2}, {1, 0, 0, 0.5f}, 3.0f);
    Outlined("second", {0, 0, 2}, {0, 0, 1, 0.5f}, 3.0f);
    const RgbaImage image = Frame();
    // Blue half over (red half over the background), as two separate blends would leave it.
    const Rgb want{static_cast<int>(0.25f * 255 + 0.25f * BACKGROUND.R), static_cast<int>(0.25f * BACKGROUND.G),
                   static_cast<int>(0.5f * 255 + 0.25f * BACKGROUND.B)};
    EXPECT_TRUE(Near(At(image, ScreenX(0.2f) + 2, CENTRE), want));
}

TEST_F(OutlinesGLTest, OutlinesBeyondOneBatchAreAllDrawnAndLaterOnesLieOverEarlierOnes) {
    // 129 squares on the left, more than full batches hold, so that the last of them is drawn in
    // a later batch than the others, and one more on the right.
    for (int i = 0; i < 129; ++i)
        Outlined("stacked" + std::to_string(i), {-0.5f, 0, 2}, i == 128 ? Vector4(0, 0, 1, 1) : Vector4(0, 1, 0, 1), 3.0f);
    Outlined("alone", {0.5f, 0, 2}, {1, 0, 0, 1}, 3.0f);
    const RgbaImage image = Frame();
    EXPECT_TRUE(Near(At(image, ScreenX(-0.3f) + 2, CENTRE), BLUE));
    EXPECT_TRUE(Near(At(image, ScreenX(0.7f) + 2, CENTRE), RED));
    EXPECT_TRUE(Near(At(image, ScreenX(0.5f), CENTRE), WHITE));
}

TEST_F(OutlinesGLTest, OutlinesFarApartShareOnePassEvenBeyondThirtyTwo) {
    // 48 squares, well apart on a larger target: more objects than the mask has bits, so those
    // far from each other must share bits, and each still shows its own outline in its colour.
    constexpr int SIDE = 256;
    _renderer = Renderer::CreateOffscreen(SIDE, SIDE);
    ASSERT_TRUE(_renderer);
    _camera->SetTargetSize(std::pair{SIDE, SIDE});
    constexpr int COLUMNS = 8, ROWS = 6;
    const Vector4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        const Vector3 at(-1.0f + 0.28f * static_cast<float>(i % COLUMNS), -0.7f + 0.28f * static_cast<float>(i / COLUMNS), 2);
        Outlined("square" + std::to_string(i), at, colours[i % 3], 3.0f, 0.1f);
    }
    const RgbaImage image = Frame();
    // One mask draw per square besides its own draw, then one row pass and one edge pass.
    EXPECT_EQ(_renderer->LastFrameStats().DrawCalls, 2 * COLUMNS * ROWS + 2);
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        const Vector3 at(-1.0f + 0.28f * static_cast<float>(i % COLUMNS), -0.7f + 0.28f * static_cast<float>(i / COLUMNS), 2);
        const Vector3 edge = _camera->WorldToScreenPoint(at + Vector3(0.05f, 0, 0));
        const Vector3 centre = _camera->WorldToScreenPoint(at);
        const Vector4& c = colours[i % 3];
        const Rgb want{static_cast<int>(c.x * 255), static_cast<int>(c.y * 255), static_cast<int>(c.z * 255)};
        EXPECT_TRUE(Near(At(image, static_cast<int>(edge.x) + 2, static_cast<int>(centre.y)), want)) << "square " << i;
        EXPECT_TRUE(Near(At(image, static_cast<int>(centre.x), static_cast<int>(centre.y)), WHITE)) << "square " << i;
    }
}

TEST_F(OutlinesGLTest, AMovedOutlinedObjectLeavesNoOutlineWhereItWas) {
    Outline& outline = Outlined("moving", {-0.5f, 0, 2}, {0, 1, 0, 1}, 3.0f);
    Outlined("still", {0.5f, 0.5f, 2}, {0, 1, 0, 1}, 3.0f);
    const int before = ScreenX(-0.3f) + 2;
    ASSERT_TRUE(Near(At(Frame(), before, CENTRE), GREEN));
    outline.Object().GetTransform().SetLocalPosition({0.5f, -0.5f, 2});
    const RgbaImage image = Frame();
    EXPECT_TRUE(Near(At(image, before, CENTRE), BACKGROUND));
    EXPECT_TRUE(Near(At(image, ScreenX(0.7f) + 2, static_cast<int>(_camera->WorldToScreenPoint({0.5f, -0.5f, 2}).y)), GREEN));
}

}  // namespace
}  // namespace Kelvo3D::Platform::RenderTesting
