#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "figures/FigureMaterials.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/render/Camera.h"
#include "platform/render/HexToRGBA.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "ui/designer_window/DesignerPanelIcons.h"

// Every entry of the shipped catalogue, on a sphere lit from the camera's side, looks like the
// swatch the palette shows for it: the average colour of the sphere's lit face against the
// average of the swatch's chip.

namespace Kelvo3D::UI {
namespace {

namespace fs = std::filesystem;
using Platform::SceneObject;
using Platform::Vector3;
using Platform::Vector4;

constexpr int SIZE = 96;
// Per channel, in [0, 1]: shading, highlights and the room's reflections move a sphere's
// average this far from a flat chip (a saturated colour's empty channel picks up the gloss),
// no further; a wrong hue or a metal gone dark is off by twice as much or more.
constexpr float TOLERANCE = 0.2f;

Vector3 SwatchAverage(const Platform::Texture& swatch) {
    Vector3 sum(0.0f);
    float weight = 0.0f;
    const auto& pixels = swatch.Pixels();
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const float a = pixels[i + 3] / 255.0f;
        if (a < 0.99f) continue;  // the chip's antialiased rim
        sum += Vector3(pixels[i], pixels[i + 1], pixels[i + 2]) / 255.0f;
        weight += 1.0f;
    }
    return sum / weight;
}

class MaterialLookTest : public ::testing::Test {
protected:
    MaterialLookTest() : _host(Platform::HostOptions{fs::path(KELVO_SOURCE_DIR) / "data", {}}) {
        Platform::Log::SetConsoleEnabled(false);
        auto task = Figures::FigureMaterials::Initialize();
        for (int frame = 0; frame < 10 && !task.IsDone(); ++frame) _host.Tick(1.0 / 60.0);
        _renderer = Platform::Renderer::CreateOffscreen(SIZE, SIZE);
        auto& cameraObject = SceneObject::Create("Camera");
        _camera = &cameraObject.AddComponent<Platform::Camera>();
        _camera->FieldOfView = 40.0f;
        _camera->SetTargetSize(std::pair{SIZE, SIZE});
        // A mid grey room behind, so that a see-through material shows what it lets through.
        _camera->BackgroundColor = {0.5f, 0.5f, 0.5f, 1.0f};
        auto& sphere = SceneObject::Create("Sphere");
        sphere.GetTransform().SetPosition({0.0f, 0.0f, 3.0f});
        sphere.AddComponent<Platform::MeshFilter>().SetSharedMesh(Platform::PrimitiveMeshes::Sphere(0.5f, 48, 32));
        _sphere = &sphere.AddComponent<Platform::MeshRenderer>();
    }

    // The average colour of the middle of the sphere's disc (its rim, grazing the light, left out).
    Vector3 LitAverage(std::shared_ptr<Platform::Material> material) {
        _sphere->SetMaterial(std::move(material));
        // The key light comes from over the camera's shoulder: the face seen is the lit side.
        _renderer->Lighting().Direction = {0.15f, -0.2f, 1.0f};
        _renderer->Render(*_camera);
        const Platform::RgbaImage image = _renderer->ReadPixels();
        const float discRadius = 0.5f / (3.0f * std::tan(glm::radians(20.0f))) * SIZE * 0.5f;
        Vector3 sum(0.0f);
        float count = 0.0f;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const float dx = x + 0.5f - SIZE * 0.5f, dy = y + 0.5f - SIZE * 0.5f;
                if (std::hypot(dx, dy) > discRadius * 0.8f) continue;
                const std::uint8_t* p = image.Pixel(x, y);
                sum += Vector3(p[0], p[1], p[2]) / 255.0f;
                count += 1.0f;
            }
        return sum / count;
    }

    Platform::Host _host;
    std::unique_ptr<Platform::Renderer> _renderer;
    Platform::Camera* _camera = nullptr;
    Platform::MeshRenderer* _sphere = nullptr;
};

std::string Text(const Vector3& c) {
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")";
}

::testing::AssertionResult LooksLike(const Vector3& rendered, const Vector3& swatch) {
    const Vector3 difference = glm::abs(rendered - swatch);
    if (difference.x <= TOLERANCE && difference.y <= TOLERANCE && difference.z <= TOLERANCE)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the sphere averages " << Text(rendered) << ", its swatch "
                                         << Text(swatch);
}

TEST_F(MaterialLookTest, EveryCatalogueEntryOnASphereLooksLikeItsSwatch) {
    if (!_renderer) GTEST_SKIP() << "no off-screen OpenGL context";
    ASSERT_TRUE(Figures::FigureMaterials::IsInitialized());
    const auto& data = Figures::FigureMaterials::Data();
    ASSERT_FALSE(data.Materials.empty());
    ASSERT_FALSE(data.Colors.empty());
    auto check = [&](Document::KelvoMaterialType id, const Vector3& swatch) {
        std::shared_ptr<Platform::Material> material;
        ASSERT_TRUE(Figures::FigureMaterials::TryGetMaterial(id, material));
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(LooksLike(LitAverage(material), swatch));
    };
    // Entries the palette does not offer show no swatch.
    for (const auto& entry : data.Materials)
        if (entry.Use) {
            SCOPED_TRACE(entry.Material);
            check(entry.Id, SwatchAverage(*DesignerPanelIcons::Material(entry.Material)));
        }
    for (const auto& entry : data.Colors)
        if (entry.Use) {
            SCOPED_TRACE(entry.Color);
            check(entry.Id, Vector3(Platform::HexToRGBA::ToColor(entry.Color)));
        }
}

}  // namespace
}  // namespace Kelvo3D::UI
