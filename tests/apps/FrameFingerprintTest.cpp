/*
 * Pins down when FrameFingerprint may give the same number and when it must not. Each case builds
 * its own Frame, reads the fingerprint, ticks once with nothing touched and expects the same
 * value, then applies one Change and expects another. Frame keeps hold of the mesh, material,
 * picture and UI list that the scene draws from, so a Change can edit them in place as well as
 * swap them.
 */
#include "apps/designer/FrameFingerprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Outline.h"
#include "platform/render/Texture.h"
#include "platform/render/UiDrawList.h"

namespace Kelvo3D::Desktop {
namespace {

// A camera, one lit cube with an outline and one textured UI quad: enough of a frame to see
// each kind of change the window must draw.
struct Frame {
    // Declared first, so the host exists before the constructor creates scene objects and goes
    // after the other members.
    Platform::Host Host;
    Platform::Camera* Camera = nullptr;
    Platform::SceneObject* Cube = nullptr;
    std::shared_ptr<Platform::Mesh> Mesh = Platform::PrimitiveMeshes::Cube(1.0f);
    std::shared_ptr<Platform::Material> Material = std::make_shared<Platform::Material>();
    std::shared_ptr<Platform::Texture> Picture = std::make_shared<Platform::Texture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    Platform::UiDrawList Ui;

    Frame() {
        Platform::Log::SetConsoleEnabled(false);
        Host.GetScreen().Width = 360;
        Host.GetScreen().Height = 640;
        auto& eye = Platform::SceneObject::Create("Camera");
        Camera = &eye.AddComponent<Platform::Camera>();
        Camera->IsMain = true;
        Cube = &Platform::SceneObject::Create("Cube");
        Cube->AddComponent<Platform::MeshFilter>().SetSharedMesh(Mesh);
        Cube->AddComponent<Platform::MeshRenderer>().SetMaterial(Material);
        Cube->AddComponent<Platform::Outline>();
        Platform::UiQuad quad;
        quad.Rect = {10.0f, 10.0f, 50.0f, 50.0f};
        quad.Image = Picture;
        Ui.Quads.push_back(quad);
        // One frame runs before any fingerprint is read, so the first reading is not of a scene
        // that has never ticked.
        Host.Tick(1.0 / 60.0);
    }
    ~Frame() { Platform::Log::SetConsoleEnabled(true); }
    std::uint64_t Fingerprint() const { return FrameFingerprint(Host, Camera, Ui); }
};

// Name becomes the end of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct Change {
    const char* Name;
    std::function<void(Frame&)> Make;
};

class FrameFingerprintTest : public ::testing::TestWithParam<Change> {};

TEST_P(FrameFingerprintTest, ChangesWithWhatTheFrameShows) {
    Frame frame;
    const std::uint64_t before = frame.Fingerprint();
    frame.Host.Tick(1.0 / 60.0);
    ASSERT_EQ(frame.Fingerprint(), before) << "a frame in which nothing changed draws nothing new";
    GetParam().Make(frame);
    // No tick comes between the change and this reading, so the fingerprint has to be worked out
    // from the present state of the scene and the UI list.
    EXPECT_NE(frame.Fingerprint(), before);
}

// The cases cover both kinds of change to a shared object. MeshEditedInPlace and
// UiPictureRepainted leave the pointer as it was, so comparing addresses would miss them;
// MaterialReplaced puts in a clone, another object with the same look. UiQuadAdded repeats an
// existing quad exactly, so the list's length or contents must count, not just its distinct quads.
INSTANTIATE_TEST_SUITE_P(
    Changes, FrameFingerprintTest,
    ::testing::Values(
        Change{"CameraMoves", [](Frame& f) { f.Camera->GetTransform().SetLocalPosition({0.0f, 0.1f, 0.0f}); }},
        Change{"CameraFieldOfView", [](Frame& f) { f.Camera->FieldOfView = 50.0f; }},
        Change{"FigureMoves", [](Frame& f) { f.Cube->GetTransform().SetLocalPosition({0.0f, 0.0f, 0.01f}); }},
        Change{"FigureHidden", [](Frame& f) { f.Cube->SetActive(false); }},
        Change{"MeshEditedInPlace", [](Frame& f) { f.Mesh->RecalculateNormals(); }},
        Change{"MaterialColour", [](Frame& f) { f.Material->Color.x = 0.5f; }},
        Change{"MaterialReplaced",
               [](Frame& f) { f.Cube->GetComponent<Platform::MeshRenderer>()->SetMaterial(f.Material->Clone()); }},
        Change{"OutlineOff", [](Frame& f) { f.Cube->GetComponent<Platform::Outline>()->SetEnabled(false); }},
        Change{"UiQuadFades", [](Frame& f) { f.Ui.Quads[0].Color.w = 0.5f; }},
        Change{"UiPictureRepainted", [](Frame& f) { f.Picture->SetPixels(1, 1, {0, 0, 0, 255}); }},
        Change{"UiQuadAdded", [](Frame& f) { f.Ui.Quads.push_back(f.Ui.Quads[0]); }},
        Change{"ScreenResized", [](Frame& f) { f.Host.GetScreen().Width = 640; }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Desktop
