// The key light's shadows: a figure standing on the floor darkens the floor beside its foot; one
// lifted high leaves its shadow farther off and fainter, and none at its foot.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/mesh/PrimitiveMeshes.h"
#include "tests/platform/render/RenderFixture.h"

namespace Kelvo3D::Platform::RenderTesting {
namespace {

constexpr int SIDE = 192;

class ShadowsGLTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        _renderer = Renderer::CreateOffscreen(SIDE, SIDE);
        ASSERT_TRUE(_renderer);
        _camera->SetTargetSize(std::pair{SIDE, SIDE});
        // Looking straight down on a grey floor from 5 m; the light falls at 45° towards +x, so a
        // shadow lies on the floor to the right of what casts it.
        _camera->GetTransform().SetLocalPosition({0, 5, 0});
        _camera->GetTransform().SetLocalEulerAngles({90, 0, 0});
        _renderer->Lighting().Direction = {1, -1, 0};
        auto& floor = Figure("floor", PrimitiveMeshes::Cube(1.0f), MakeMaterial({0.7f, 0.7f, 0.7f, 1}, ShaderKind::Standard),
                             {0, -0.05f, 0});
        floor.GetTransform().SetLocalScale({6, 0.1f, 6});
        floor.GetComponent<MeshRenderer>()->CastShadows = false;
    }
    // Brightness of the floor at (x, 0, 0) as the camera sees it; Darkest: the least from x0 to x1.
    int Brightness(const RgbaImage& image, float x) const {
        const Vector3 screen = _camera->WorldToScreenPoint({x, 0, 0});
        const Rgb c = At(image, static_cast<int>(screen.x), static_cast<int>(screen.y));
        return c.R + c.G + c.B;
    }
    int Darkest(const RgbaImage& image, float x0, float x1) const {
        int darkest = 3 * 255;
        for (float x = x0; x <= x1; x += 0.02f) darkest = std::min(darkest, Brightness(image, x));
        return darkest;
    }
};

TEST_F(ShadowsGLTest, AStandingFigureDarkensTheFloorAtItsFootAndALiftedOneFarOffAndFainter) {
    auto& cube = Figure("cube", PrimitiveMeshes::Cube(0.3f), MakeMaterial({0.8f, 0.2f, 0.2f, 1}, ShaderKind::Standard),
                        {0, 0.15f, 0});
    const RgbaImage standing = Frame();
    const int open = Brightness(standing, -1.2f);   // lit floor, nothing near
    const int foot = Brightness(standing, 0.25f);   // just right of the cube's base, in its shadow
    EXPECT_LT(foot, open * 3 / 4) << "foot " << foot << ", open floor " << open;

    // One metre up: at 45° the shadow moves a metre to the right, away from the foot.
    cube.GetTransform().SetLocalPosition({0, 1.15f, 0});
    const RgbaImage lifted = Frame();
    EXPECT_GT(Brightness(lifted, 0.25f), open * 9 / 10);
    const int liftedDarkest = Darkest(lifted, 0.9f, 1.6f);
    EXPECT_LT(liftedDarkest, open * 9 / 10) << "no shadow where the lifted cube's should fall";
    EXPECT_GT(liftedDarkest, Darkest(standing, 0.16f, 0.45f)) << "the lifted shadow is as dark as the standing one";
}

TEST_F(ShadowsGLTest, WithoutShadowsTheFloorAtTheFootIsLit) {
    _renderer->Settings().Shadows = false;
    Figure("cube", PrimitiveMeshes::Cube(0.3f), MakeMaterial({0.8f, 0.2f, 0.2f, 1}, ShaderKind::Standard), {0, 0.15f, 0});
    const RgbaImage image = Frame();
    EXPECT_GT(Brightness(image, 0.25f), Brightness(image, -1.2f) * 9 / 10);
}

}  // namespace
}  // namespace Kelvo3D::Platform::RenderTesting
