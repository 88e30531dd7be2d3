/*
 * Checks how the preview camera is framed around a box and what picture comes out of it. The first
 * three tests call the static FitCamera with plain numbers and need no scene. The fixture tests
 * build a host with one PreviewRenderer and look at its camera object, which must be inactive
 * outside a render, even after one that throws. The last test goes the whole way: it renders a
 * small scene off-screen, decodes the JPEG and judges its pixels.
 */
#include "designer/PreviewRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Outline.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"

namespace Kelvo3D::Designer {
namespace {

using Platform::Bounds;
using Platform::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// The expected distance is the largest side divided by the tangent of half the field of view: 1 /
// tan(30°) = √3 ≈ 1.732 for a side of 1 at 60 degrees, and 2 / tan(45°) = 2 for the wide case.
TEST(PreviewFitTest, StandsBackAlongForwardByTheLargestSide) {
    struct Case {
        const char* Name;
        Vector3 Size;
        Vector3 Forward;
        float FieldOfView;
        float Distance;
    };
    const float root3 = std::sqrt(3.0f);
    const Case cases[] = {
        {"unit box at 60 degrees", {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 60.0f, root3},
        {"largest side is depth", {0.2f, 0.5f, 1.0f}, {0.0f, 0.0f, 1.0f}, 60.0f, root3},
        {"turned camera, unnormalised forward", {1.0f, 0.3f, 0.3f}, {-2.0f, 0.0f, 0.0f}, 60.0f, root3},
        {"wide field of view", {2.0f, 1.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, 90.0f, 2.0f},
    };
    const Vector3 centre{1.0f, 2.0f, 3.0f};
    for (const Case& c : cases) {
        const PreviewFit fit = PreviewRenderer::FitCamera(Bounds(centre, c.Size), c.Forward, c.FieldOfView);
        EXPECT_NEAR(fit.Distance, c.Distance, 1e-3f) << c.Name;
        // The camera stands opposite to its viewing direction, so a forward of (−2, 0, 0) puts it
        // at x = 1 + 1.732 = 2.732; the length of Forward must not matter.
        ExpectNear(fit.Position, centre - glm::normalize(c.Forward) * c.Distance, c.Name);
        // Every corner of the box lies between the clip planes.
        const float half = glm::length(c.Size) * 0.5f;
        // half is half the box's diagonal, the distance from the centre to a corner. For the 2 × 1
        // × 1 box it is √6 / 2 ≈ 1.225, so the near plane may be at most 2 − 1.225 = 0.775 away.
        EXPECT_LE(fit.NearClip, c.Distance - half) << c.Name;
        EXPECT_GT(fit.NearClip, 0.0f) << c.Name;
        EXPECT_GE(fit.FarClip, c.Distance + half) << c.Name;
    }
}

TEST(PreviewFitTest, DegenerateBoundsStillPutTheCameraAwayFromTheCentre) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An empty box, one without usable numbers and one thinner than the minimum are all framed as
    // if the largest side were MINIMUM_SIZE; a side of zero would put the camera in the centre.
    const Vector3 sizes[] = {{0.0f, 0.0f, 0.0f}, {nan, nan, nan}, {0.001f, 0.0f, 0.0f}};
    const Vector3 centre{0.5f, 0.0f, -1.0f};
    const float expected = PreviewRenderer::MINIMUM_SIZE / std::tan(glm::radians(30.0f));
    for (const Vector3& size : sizes) {
        Bounds bounds;
        bounds.Center = centre;
        bounds.Extents = size * 0.5f;
        const PreviewFit fit = PreviewRenderer::FitCamera(bounds, {0.0f, 0.0f, 1.0f}, 60.0f);
        EXPECT_NEAR(fit.Distance, expected, 1e-4f) << size.x;
        ExpectNear(fit.Position, centre - Vector3(0.0f, 0.0f, expected), "minimum size");
        EXPECT_GT(fit.NearClip, 0.0f);
        EXPECT_LT(fit.NearClip, fit.FarClip);
    }
}

TEST(PreviewFitTest, UnusableFieldOfViewIsClampedNotDividedBy) {
    // Zero would divide by tan(0) = 0, a negative angle would give a negative distance, half of
    // 180 degrees has no finite tangent, and NaN would spread into the result.
    for (float fov : {0.0f, -10.0f, 180.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const PreviewFit fit = PreviewRenderer::FitCamera(Bounds({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}),
                                                          {0.0f, 0.0f, 1.0f}, fov);
        EXPECT_TRUE(std::isfinite(fit.Distance)) << fov;
        EXPECT_GT(fit.Distance, 0.0f) << fov;
    }
}

class PreviewRendererTest : public ::testing::Test {
protected:
    // host is a member, so it exists before this body adds an object to the scene. One frame has
    // passed when a test starts.
    PreviewRendererTest() {
        Platform::Log::SetConsoleEnabled(false);
        auto& object = Platform::SceneObject::Create("Preview");
        preview = &object.AddComponent<PreviewRenderer>();
        host.Tick(1.0 / 60.0);
    }
    // The console switch is static and outlives the fixture, so it is turned on again for later
    // tests.
    ~PreviewRendererTest() override { Platform::Log::SetConsoleEnabled(true); }

    Platform::SceneObject& CameraObject() { return preview->PreviewCamera().Object(); }

    Platform::Host host;
    PreviewRenderer* preview = nullptr;
};

TEST_F(PreviewRendererTest, IsFoundAndItsCameraIsNotTheMainOne) {
    EXPECT_EQ(PreviewRenderer::Find(), preview);
    EXPECT_FALSE(CameraObject().ActiveSelf());
    EXPECT_EQ(Platform::Camera::Main(), nullptr);
}

TEST_F(PreviewRendererTest, CameraIsHiddenAgainWhenTheRenderFails) {
    Bounds broken;
    // A centre that is not a number makes Render throw. The exception leaves Render early, and the
    // camera has to become inactive on that path too.
    broken.Center = Vector3(std::numeric_limits<float>::quiet_NaN());
    EXPECT_THROW(preview->Render(broken), std::invalid_argument);
    EXPECT_FALSE(CameraObject().ActiveSelf());
}

TEST_F(PreviewRendererTest, RendersTheFramedFigureAsA256SquareJpeg) {
    auto renderer = Platform::Renderer::CreateOffscreen(64, 64);
    if (!renderer) GTEST_SKIP() << "no off-screen OpenGL here";

    const Vector3 centre{0.3f, 0.1f, 2.0f};
    auto& figure = Platform::SceneObject::Create("Figure");
    figure.SetLayer(Raycaster::FIGURES_LAYER);
    figure.GetTransform().SetPosition(centre);
    figure.AddComponent<Platform::MeshFilter>().SetSharedMesh(Platform::PrimitiveMeshes::Cube(0.5f));
    auto material = std::make_shared<Platform::Material>();
    material->Color = {0.9f, 0.1f, 0.1f, 1.0f};
    figure.AddComponent<Platform::MeshRenderer>().SetMaterial(material);
    // Selected while saved: the picture shows the figure, not the editing outline around it.
    auto& outline = figure.AddComponent<Platform::Outline>();
    outline.Color = {0.0f, 0.0f, 1.0f, 1.0f};
    outline.Width = 8.0f;
    // Off the figures' layer: a tool the picture must not show, right in front of the camera.
    auto& tool = Platform::SceneObject::Create("Tool");
    tool.SetLayer(Raycaster::GIZMO_LAYER);
    tool.GetTransform().SetPosition(centre - Vector3(0.0f, 0.0f, 0.5f));
    tool.AddComponent<Platform::MeshFilter>().SetSharedMesh(Platform::PrimitiveMeshes::Cube(0.2f));
    auto toolMaterial = std::make_shared<Platform::Material>();
    toolMaterial->Color = {0.1f, 0.9f, 0.1f, 1.0f};
    tool.AddComponent<Platform::MeshRenderer>().SetMaterial(toolMaterial);

    preview->Object().GetTransform().SetEulerAngles({20.0f, 0.0f, 0.0f});
    // Taken after the preview's object is tilted and before Render, which may move the camera but
    // must not turn it.
    const Platform::Quaternion rotation = preview->PreviewCamera().GetTransform().Rotation();
    // The box matches the cube of 0.5, so the camera stands 0.5 × 1.732 = 0.866 away and sees a
    // height of 1 at the centre. That leaves a margin where the corner pixel shows the background.
    const Bounds bounds(centre, {0.5f, 0.5f, 0.5f});
    const auto bytes = preview->Render(bounds, renderer.get());

    EXPECT_FALSE(CameraObject().ActiveSelf());
    const Platform::Transform& camera = preview->PreviewCamera().GetTransform();
    ExpectNear(camera.Position(), PreviewRenderer::FitCamera(bounds, camera.Forward(), 60.0f).Position, "placed");
    EXPECT_LT(glm::length(glm::vec4(camera.Rotation().x - rotation.x, camera.Rotation().y - rotation.y,
                                    camera.Rotation().z - rotation.z, camera.Rotation().w - rotation.w)),
              1e-5f)
        << "orientation unchanged";

    auto image = Platform::DecodeJpeg(bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width, 256);
    EXPECT_EQ(image->Height, 256);
    const std::uint8_t* middle = image->Pixel(128, 128);
    EXPECT_GT(middle[0], 100) << "the figure fills the middle";
    EXPECT_LT(middle[1], 80) << "and the tool is not drawn over it";
    const std::uint8_t* corner = image->Pixel(2, 2);
    EXPECT_NEAR(corner[0], 0.86f * 255.0f, 12.0f) << "light grey around it";
    EXPECT_NEAR(corner[1], 0.87f * 255.0f, 12.0f);
    int outlined = 0;
    for (int y = 0; y < image->Height; ++y)
        for (int x = 0; x < image->Width; ++x) {
            const std::uint8_t* p = image->Pixel(x, y);
            // Counts pixels that are strongly blue and weak in red and green. The light grey
            // background has too much red and green to match, and the figure is red.
            outlined += p[2] > 180 && p[0] < 90 && p[1] < 90;
        }
    EXPECT_EQ(outlined, 0) << "pixels of the selection outline";
}

}  // namespace
}  // namespace Kelvo3D::Designer
