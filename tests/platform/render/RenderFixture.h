/*
 * Gives rendering tests a scene they can build in a few calls and judge by single pixels. SetUp
 * makes the renderer and the camera, Figure adds objects to the scene, and Frame ticks the host,
 * renders and returns the pixels, which At and Near then sample and compare. MakeQuad and
 * MakeMaterial supply plain inputs, and AddQuad appends to shared buffers so that larger meshes
 * can be put together.
 */
#pragma once
// Shared set-up of the GL tests: a host, a 64×64 off-screen renderer, a camera at the origin
// looking along +z, and builders for the small scenes the tests draw.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace Kelvo3D::Platform::RenderTesting {

inline constexpr int SIZE = 64;
// Figure puts its objects on this layer, so a test can hide or single them out with bit 11 of the
// camera's culling mask.
inline constexpr int FIGURE_LAYER = 11;

struct Rgb {
    int R, G, B;
};

inline std::string ToString(const Rgb& c) {
    return "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ")";
}

// Screen coordinates (bottom-left origin, as the camera and the UI use) into the image's rows.
inline Rgb At(const RgbaImage& image, int screenX, int screenY) {
    const std::uint8_t* p = image.Pixel(screenX, image.Height - 1 - screenY);
    return {p[0], p[1], p[2]};
}

// The tolerance is inclusive and per channel: at 4, a wanted 26 accepts 22 to 30. Returning an
// AssertionResult lets a failed EXPECT_TRUE print both colours.
inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance = 4) {
    if (std::abs(got.R - want.R) <= tolerance && std::abs(got.G - want.G) <= tolerance &&
        std::abs(got.B - want.B) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ToString(got) << ", want " << ToString(want);
}

// Bottom-left, top-left, top-right, bottom-right as seen from the front: clockwise, the front
// winding of a left-handed world.
inline void AddQuad(std::vector<Vector3>& vertices, std::vector<Vector3>& normals, std::vector<Vector2>& uvs,
                    std::vector<int>& triangles, const Vector3& centre, const Vector3& right, const Vector3& up) {
    // Taken before the corners are pushed: a second quad in the same buffers starts at 4 and gets
    // the indices 4, 5, 6, 4, 6, 7.
    const int first = static_cast<int>(vertices.size());
    const Vector3 normal = glm::normalize(glm::cross(up, right));  // towards the viewer in a left-handed frame
    // right and up reach from the centre to the sides, so they are half the quad's width and
    // height.
    for (const Vector3& corner : {centre - right - up, centre - right + up, centre + right + up, centre + right - up}) {
        vertices.push_back(corner);
        normals.push_back(normal);
    }
    for (const Vector2& uv : {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)}) uvs.push_back(uv);
    for (int i : {0, 1, 2, 0, 2, 3}) triangles.push_back(first + i);
}

// A square of side `size` in the object's xy plane, facing the object's −z (towards a camera
// that looks along +z).
inline std::shared_ptr<Mesh> MakeQuad(float size = 1.0f) {
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    AddQuad(vertices, normals, uvs, triangles, Vector3(0.0f), Vector3(size * 0.5f, 0, 0), Vector3(0, size * 0.5f, 0));
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetUv0(uvs);
    mesh->SetTriangles(triangles);
    return mesh;
}

inline std::shared_ptr<Material> MakeMaterial(const Vector4& color, ShaderKind shader = ShaderKind::Unlit,
                                              RenderingMode mode = RenderingMode::Opaque) {
    auto material = std::make_shared<Material>();
    material->Color = color;
    material->Shader = shader;
    material->Mode = mode;
    return material;
}

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEnabled(false);
        _renderer = Renderer::CreateOffscreen(SIZE, SIZE);
        // A skip here returns before _camera is set; GoogleTest then leaves out the test body but
        // still runs TearDown, which turns the console back on.
        if (!_renderer) GTEST_SKIP() << "no off-screen OpenGL 3.3 context (EGL/Mesa missing): " << Joined();
        auto& cameraObject = SceneObject::Create("camera");
        _camera = &cameraObject.AddComponent<Camera>();
        _camera->SetTargetSize(std::pair{SIZE, SIZE});
        _camera->BackgroundColor = Vector4(0.1f, 0.1f, 0.1f, 1.0f);
    }
    void TearDown() override { Log::SetConsoleEnabled(true); }

    SceneObject& Figure(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                        const Vector3& position, SceneObject* parent = nullptr) {
        auto& object = SceneObject::Create(name, parent);
        object.SetLayer(FIGURE_LAYER);
        object.GetTransform().SetLocalPosition(position);
        object.AddComponent<MeshFilter>().SetSharedMesh(std::move(mesh));
        object.AddComponent<MeshRenderer>().SetMaterial(std::move(material));
        return object;
    }

    RgbaImage Frame(const UiDrawList* ui = nullptr) {
        // The tick comes first so that the frame shows the scene after pending changes, such as
        // the removal of objects given to Destroy.
        _host.Tick(1.0 / 60.0);
        _renderer->Render(*_camera, ui);
        return _renderer->ReadPixels();
    }

    std::string Joined() const {
        std::string all;
        for (const auto& line : _log.Lines()) all += line + "; ";
        return all;
    }

    // 0.1 of the camera's background times 255 is 25.5, which rounds to 26.
    static constexpr Rgb BACKGROUND{26, 26, 26};
    static constexpr Rgb RED{255, 0, 0};
    static constexpr Rgb GREEN{0, 255, 0};
    static constexpr Rgb BLUE{0, 0, 255};

    // Members are built in this order and destroyed in reverse, so the sink is there before the
    // host, and the renderer goes before both. _camera is a plain pointer that owns nothing.
    CapturingLogSink _log;
    Host _host;
    std::unique_ptr<Renderer> _renderer;
    Camera* _camera = nullptr;
};

}  // namespace Kelvo3D::Platform::RenderTesting
