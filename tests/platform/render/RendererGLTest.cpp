/*
 * Renders small scenes off screen and checks single pixels of the result, or the counters the
 * renderer keeps for its last frame. A typical test places figures, calls Frame and samples points
 * worked out from the camera's projection; at distance 2 one world unit is about 27.7 pixels on
 * the 64-pixel target. Several tests run a table of cases in one fixture and destroy the figures
 * of one case before the next. The context test at the top stands apart from the fixture, because
 * it needs no renderer to exist.
 */
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <memory>

#include "platform/host/Standby.h"
#include "platform/render/Outline.h"
#include "platform/render/UiDrawList.h"
#include "tests/platform/render/RenderFixture.h"

namespace Kelvo3D::Platform::RenderTesting {
namespace {

constexpr int CENTRE = SIZE / 2;

using RendererGLTest = RenderFixture;

// Off-screen renderers release their contexts when destroyed, so none is current here.
TEST(RendererContextTest, WindowModeWithoutACurrentContextFailsWithAClearError) {
    CapturingLogSink log;
    Log::SetConsoleEnabled(false);
    EXPECT_EQ(Renderer::CreateForCurrentContext(64, 64), nullptr);
    // Back on before the assertions, since a failed ASSERT returns at once and would leave the
    // console off for later tests.
    Log::SetConsoleEnabled(true);
    ASSERT_EQ(log.Lines(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Lines(LogLevel::Error).front().find("no OpenGL context is current"), std::string::npos);
}

// The unit quad at distance 2 covers about 18 to 46 on both axes, so 32 lies well inside it and 1
// and 62 well outside.
TEST_F(RendererGLTest, UnlitQuadCoversTheCentreAndLeavesTheCornersToTheBackground) {
    Figure("quad", MakeQuad(), MakeMaterial({1, 0, 0, 1}), {0, 0, 2});
    const RgbaImage image = Frame();
    ASSERT_EQ(image.Width, SIZE);
    ASSERT_EQ(image.Height, SIZE);
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), RED));
    EXPECT_TRUE(Near(At(image, 1, 1), BACKGROUND));
    EXPECT_TRUE(Near(At(image, SIZE - 2, SIZE - 2), BACKGROUND));
}

TEST_F(RendererGLTest, QuadLeftOfCentreShowsLeftInTheImage) {
    // Camera space is left-handed with +x to the right: a mirrored view would put it on the right.
    Figure("quad", MakeQuad(0.5f), MakeMaterial({1, 0, 0, 1}), {-0.6f, 0.6f, 2});
    const RgbaImage image = Frame();
    const Vector3 screen = _camera->WorldToScreenPoint({-0.6f, 0.6f, 2});
    ASSERT_LT(screen.x, CENTRE);
    ASSERT_GT(screen.y, CENTRE);
    EXPECT_TRUE(Near(At(image, static_cast<int>(screen.x), static_cast<int>(screen.y)), RED));
    // The quad's centre falls near (15, 48). The two mirrored points, (48, 48) and (15, 15), must
    // stay empty, which catches a flip of either axis.
    EXPECT_TRUE(Near(At(image, SIZE - 1 - static_cast<int>(screen.x), static_cast<int>(screen.y)), BACKGROUND));
    EXPECT_TRUE(Near(At(image, static_cast<int>(screen.x), SIZE - 1 - static_cast<int>(screen.y)), BACKGROUND));
}

struct VisibilityCase {
    const char* Name;
    std::function<void(SceneObject& figure, Camera& camera)> Change;
    bool Drawn;
};

TEST_F(RendererGLTest, OnlyActiveEnabledRenderersOnCulledLayersAreDrawn) {
    // A half turn shows the quad's back, which is culled. A scale of −1 in x also reverses the
    // winding on screen, yet the quad must stay visible, so culling has to take the sign of the
    // scale into account.
    const VisibilityCase cases[] = {
        {"unchanged", [](SceneObject&, Camera&) {}, true},
        {"layer outside the culling mask", [](SceneObject&, Camera& c) { c.CullingMask = ~(1 << FIGURE_LAYER); }, false},
        {"only the figure layer in the mask", [](SceneObject&, Camera& c) { c.CullingMask = 1 << FIGURE_LAYER; }, true},
        {"object inactive", [](SceneObject& f, Camera&) { f.SetActive(false); }, false},
        {"renderer disabled", [](SceneObject& f, Camera&) { f.GetComponent<MeshRenderer>()->SetEnabled(false); }, false},
        {"turned away (back face)",
         [](SceneObject& f, Camera&) { f.GetTransform().SetLocalEulerAngles({0, 180, 0}); }, false},
        {"mirrored by a negative scale",
         [](SceneObject& f, Camera&) { f.GetTransform().SetLocalScale({-1, 1, 1}); }, true},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& figure = Figure("quad", MakeQuad(), MakeMaterial({1, 0, 0, 1}), {0, 0, 2});
        // The camera outlives the cases, so a mask set by one of them would carry over without
        // this reset.
        _camera->CullingMask = ~0;
        c.Change(figure, *_camera);
        const RgbaImage image = Frame();
        EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), c.Drawn ? RED : BACKGROUND));
        SceneObject::Destroy(figure);
        _host.Tick(1.0 / 60.0);
    }
}

// Each face its own sub-mesh and colour: with the wrong front winding the near face would be
// culled and the inside of the far face would show.
TEST_F(RendererGLTest, CubeSeenFromOutsideShowsItsNearFace) {
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<std::vector<int>> faces;
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            const Vector3 outward = axes[axis] * sign;
            // A face on the y axis needs another up vector: (0, 1, 0) would be parallel to its
            // normal and the cross product below would be zero.
            const Vector3 up = axis == 1 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
            // For the −z face, up (0, 1, 0) crossed with (0, 0, 1) gives right (1, 0, 0), and
            // AddQuad turns that pair back into the normal (0, 0, −1).
            const Vector3 right = glm::cross(up, -outward);  // as seen from outside, looking at the face
            // The six faces share one vertex list but keep their own index lists. They come in the
            // order −x, +x, −y, +y, −z, +z, so the indices of face 4 start at vertex 16.
            faces.emplace_back();
            AddQuad(vertices, normals, uvs, faces.back(), outward * 0.5f, right * 0.5f, up * 0.5f);
        }
    auto cube = std::make_shared<Mesh>();
    cube->SetVertices(vertices);
    cube->SetNormals(normals);
    cube->SetUv0(uvs);
    cube->SetSubMeshCount(6);
    std::vector<std::shared_ptr<Material>> materials;
    for (int face = 0; face < 6; ++face) {
        cube->SetTriangles(faces[static_cast<std::size_t>(face)], face);
        // Face 4 has its outward normal along −z: the one facing the camera.
        materials.push_back(MakeMaterial(face == 4 ? Vector4(1, 0, 0, 1) : Vector4(0, 1, 0, 1)));
    }
    auto& figure = Figure("cube", cube, nullptr, {0, 0, 3});
    // The null material is replaced here by one per sub-mesh, in the same order as the triangle
    // lists; a shifted list would colour the near face green.
    figure.GetComponent<MeshRenderer>()->SetMaterials(materials);
    figure.GetTransform().SetLocalEulerAngles({0, 20, 0});  // the side face shows too, at an angle
    const RgbaImage image = Frame();
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), RED));
}

TEST_F(RendererGLTest, TexturedMaterialSamplesTheTextureUpright) {
    // 4×4 texels in four 2×2 blocks, rows top to bottom: red | green over blue | white.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Rgb c = y < 2 ? (x < 2 ? RED : GREEN) : (x < 2 ? BLUE : Rgb{255, 255, 255});
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c.R), static_cast<std::uint8_t>(c.G),
                                         static_cast<std::uint8_t>(c.B), 255});
        }
    auto material = MakeMaterial({1, 1, 1, 1});
    material->MainTexture = std::make_shared<Texture>(4, 4, pixels, "quadrants");
    Figure("quad", MakeQuad(2.0f), material, {0, 0, 1});  // fills the view
    const RgbaImage image = Frame();
    // The points sampled have texture coordinates of 0.25 or 0.75 on both axes, the middles of the
    // 2×2 blocks. The texels around such a point have one colour, so filtering between neighbours
    // cannot change the result.
    const Vector3 topLeft = _camera->WorldToScreenPoint({-0.5f, 0.5f, 1});
    const Vector3 bottomRight = _camera->WorldToScreenPoint({0.5f, -0.5f, 1});
    EXPECT_TRUE(Near(At(image, int(topLeft.x), int(topLeft.y)), RED));
    EXPECT_TRUE(Near(At(image, int(bottomRight.x), int(topLeft.y)), GREEN));
    EXPECT_TRUE(Near(At(image, int(topLeft.x), int(bottomRight.y)), BLUE));
    EXPECT_TRUE(Near(At(image, int(bottomRight.x), int(bottomRight.y)), {255, 255, 255}));
}

struct BlendCase {
    const char* Name;
    RenderingMode Mode;
    float Alpha;
    Rgb Expected;  // white of `Alpha` in front of opaque red
};

TEST_F(RendererGLTest, RenderingModesBlendOrCutAsTheyShould) {
    // The red channel is 255 in both layers, so green and blue alone show the blend: alpha 0.25
    // gives 0.25 × 255, about 64.
    const BlendCase cases[] = {
        {"opaque ignores alpha", RenderingMode::Opaque, 0.5f, {255, 255, 255}},
        {"cutout keeps alpha above the cutoff", RenderingMode::Cutout, 0.7f, {255, 255, 255}},
        {"cutout drops alpha below the cutoff", RenderingMode::Cutout, 0.3f, RED},
        {"fade blends", RenderingMode::Fade, 0.5f, {255, 128, 128}},
        {"transparent blends", RenderingMode::Transparent, 0.25f, {255, 64, 64}},
    };
    auto& back = Figure("back", MakeQuad(4.0f), MakeMaterial({1, 0, 0, 1}), {0, 0, 3});
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& front = Figure("front", MakeQuad(), MakeMaterial({1, 1, 1, c.Alpha}, ShaderKind::Unlit, c.Mode), {0, 0, 2});
        const RgbaImage image = Frame();
        EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), c.Expected, 3));
        SceneObject::Destroy(front);
    }
    SceneObject::Destroy(back);
}

// The far one is created last so that creation order would draw it last, over the near one.
TEST_F(RendererGLTest, TransparentSurfacesAreDrawnBackToFront) {
    Figure("near", MakeQuad(), MakeMaterial({0, 0, 1, 0.5f}, ShaderKind::Unlit, RenderingMode::Fade), {0, 0, 2});
    Figure("far", MakeQuad(), MakeMaterial({1, 0, 0, 0.5f}, ShaderKind::Unlit, RenderingMode::Fade), {0, 0, 3});
    // Black adds nothing to the blend. Drawn in the wrong order, the result would be about (128,
    // 0, 64) instead of (64, 0, 128).
    _camera->BackgroundColor = {0, 0, 0, 1};
    const RgbaImage image = Frame();
    // red over black, then blue over that: (0.25 * 255, 0, 0.5 * 255)
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), {64, 0, 128}, 3));
}

TEST_F(RendererGLTest, LitSurfaceFacingTheLightIsBrighterThanOneInShade) {
    auto lit = MakeMaterial({0.8f, 0.8f, 0.8f, 1}, ShaderKind::Standard);
    Figure("quad", MakeQuad(3.0f), lit, {0, 0, 2});
    _renderer->Lighting().Direction = {0, 0, 1};  // travels with the view, onto the quad's face
    const int facing = At(Frame(), CENTRE, CENTRE).G;
    _renderer->Lighting().Direction = {0, 0, -1};  // from behind the quad
    const int shaded = At(Frame(), CENTRE, CENTRE).G;
    const SceneLighting defaults;
    // Only ambient light reaches the shaded side (in linear light, from the horizon of the
    // ambient hemisphere for an upright quad), and a little of the room's reflection.
    const float ambientOnly = std::pow(std::pow(0.8f, 2.2f) * defaults.Ambient.y * 0.95f, 1.0f / 2.2f) * 255.0f;
    // The window runs from 2 below to 10 above ambientOnly: 4 is the allowance for the reflection
    // and 6 the tolerance around it.
    EXPECT_NEAR(shaded, ambientOnly + 4.0f, 6.0f);
    EXPECT_GT(facing, shaded + 80);
}

// Red and blue alternate in creation order, which would cost ten binds if drawn as created.
// Grouping by material brings that to two, while the ten draws remain.
TEST_F(RendererGLTest, OpaqueDrawsAreGroupedByMaterial) {
    auto red = MakeMaterial({1, 0, 0, 1});
    auto blue = MakeMaterial({0, 0, 1, 1});
    for (int i = 0; i < 10; ++i)
        Figure("f" + std::to_string(i), MakeQuad(0.1f), i % 2 == 0 ? red : blue, {-1.0f + 0.2f * i, 0, 4});
    Frame();
    EXPECT_EQ(_renderer->LastFrameStats().DrawCalls, 10);
    EXPECT_EQ(_renderer->LastFrameStats().MaterialBinds, 2);
}

struct OutlineCase {
    const char* Name;
    bool OnParent;  // the outline sits on a parent without a mesh of its own
};

TEST_F(RendererGLTest, OutlineShowsJustOutsideTheSilhouetteOnly) {
    for (const OutlineCase& c : {OutlineCase{"on the object", false}, OutlineCase{"on the parent", true}}) {
        SCOPED_TRACE(c.Name);
        SceneObject* parent = c.OnParent ? &SceneObject::Create("parent") : nullptr;
        auto& figure = Figure("quad", MakeQuad(), MakeMaterial({1, 0, 0, 1}), {0, 0, 2}, parent);
        auto& outline = (parent ? *parent : figure).AddComponent<Outline>();
        outline.Color = {0, 1, 0, 1};
        outline.Width = 4.0f;
        const RgbaImage image = Frame();
        // The edge projects to about 45.9, cut to 45. A width of 4 carries the outline to about
        // 49.9, so 47 is green and 53 is background again.
        const int edge = static_cast<int>(_camera->WorldToScreenPoint({0.5f, 0, 2}).x);  // last column of the quad
        EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), RED));
        EXPECT_TRUE(Near(At(image, edge - 2, CENTRE), RED));
        EXPECT_TRUE(Near(At(image, edge + 2, CENTRE), GREEN));
        // The view is symmetric, so the bottom edge mirrors the right one: 63 − 45 − 2 = 16, just
        // under an edge at about 18.1.
        EXPECT_TRUE(Near(At(image, CENTRE, SIZE - 1 - edge - 2), GREEN));  // below the bottom edge
        EXPECT_TRUE(Near(At(image, edge + 8, CENTRE), BACKGROUND));

        outline.SetEnabled(false);
        EXPECT_TRUE(Near(At(Frame(), edge + 2, CENTRE), BACKGROUND));
        SceneObject::Destroy(parent ? *parent : figure);
    }
}

// Objects that follow a stand-by group that is on draw in the stand-by material and show no
// outline, keeping their own settings for when it is off again.
TEST_F(RendererGLTest, StandingByDrawsTheStandbyMaterialWithoutTheOutline) {
    auto& figure = Figure("quad", MakeQuad(), MakeMaterial({1, 0, 0, 1}), {0, 0, 2});
    auto& outline = figure.AddComponent<Outline>();
    outline.Color = {0, 1, 0, 1};
    outline.Width = 4.0f;
    auto group = std::make_shared<StandbyGroup>();
    // The mesh renderer and the outline follow the group separately, so both must be attached here
    // and both released further down.
    figure.GetComponent<MeshRenderer>()->SetStandby(group, MakeMaterial({0, 0, 1, 1}));
    outline.Standby.Follow(group);
    const int edge = static_cast<int>(_camera->WorldToScreenPoint({0.5f, 0, 2}).x);

    group->Set(true);
    RgbaImage image = Frame();
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), BLUE));
    EXPECT_TRUE(Near(At(image, edge + 2, CENTRE), BACKGROUND));

    group->Set(false);
    image = Frame();
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), RED));
    EXPECT_TRUE(Near(At(image, edge + 2, CENTRE), GREEN));

    // The group is switched on before the two leave it. With it off, red and green would appear
    // even if they were still following.
    group->Set(true);
    figure.GetComponent<MeshRenderer>()->SetStandby(nullptr, nullptr);
    outline.Standby.Leave();
    image = Frame();
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), RED)) << "no longer following";
    EXPECT_TRUE(Near(At(image, edge + 2, CENTRE), GREEN));
    SceneObject::Destroy(figure);
}

struct OverlayCase {
    const char* Name;
    bool Overlay;
    Rgb Centre;
};

// The wall at distance 1 hides the gizmo at distance 4 by depth. Both cases put the gizmo on layer
// 12, so the Overlay flag alone decides whether it shows.
TEST_F(RendererGLTest, OverlayMaterialDrawsOverNearerGeometry) {
    for (const OverlayCase& c : {OverlayCase{"overlay", true, BLUE}, OverlayCase{"plain", false, RED}}) {
        SCOPED_TRACE(c.Name);
        auto& wall = Figure("wall", MakeQuad(3.0f), MakeMaterial({1, 0, 0, 1}), {0, 0, 1});
        auto gizmoMaterial = MakeMaterial({0, 0, 1, 1});
        gizmoMaterial->Overlay = c.Overlay;
        auto& gizmo = Figure("gizmo", MakeQuad(0.5f), gizmoMaterial, {0, 0, 4});
        gizmo.SetLayer(12);
        EXPECT_TRUE(Near(At(Frame(), CENTRE, CENTRE), c.Centre));
        SceneObject::Destroy(wall);
        SceneObject::Destroy(gizmo);
    }
}

struct UiCase {
    const char* Name;
    UiRect Clip;
    Rgb InsideClip;   // screen (3, 3)
    Rgb OutsideClip;  // screen (12, 12): inside the quad, outside the clip
};

TEST_F(RendererGLTest, UiQuadIsDrawnInScreenPixelsWithinItsClipRect) {
    const Rgb yellow{255, 255, 0};
    // A default Clip means no clipping, while a clip that misses the quad hides it whole.
    // Rectangles are x, y, width and height: {0, 0, 8, 8} keeps (3, 3) and cuts (12, 12).
    const UiCase cases[] = {
        {"no clip", {}, yellow, yellow},
        {"clipped to the corner", {0, 0, 8, 8}, yellow, BACKGROUND},
        {"clipped away", {40, 40, 8, 8}, BACKGROUND, BACKGROUND},
    };
    Figure("quad", MakeQuad(), MakeMaterial({1, 0, 0, 1}), {0, 0, 2});
    for (const UiCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UiDrawList ui;
        UiQuad quad;
        quad.Rect = {0, 0, 16, 16};
        quad.Color = {1, 1, 0, 1};
        quad.Clip = c.Clip;
        ui.Quads.push_back(quad);
        UiQuad panel;  // drawn after the 3D scene: covers the red quad
        // Covers 24 to 40 on both axes, and so the pixel at 32. It sets no clip of its own, which
        // shows that the clip of the quad before it does not carry over.
        panel.Rect = {24, 24, 16, 16};
        panel.Color = {0, 0, 1, 1};
        ui.Quads.push_back(panel);
        const RgbaImage image = Frame(&ui);
        EXPECT_TRUE(Near(At(image, 3, 3), c.InsideClip));
        EXPECT_TRUE(Near(At(image, 12, 12), c.OutsideClip));
        EXPECT_TRUE(Near(At(image, 20, 3), BACKGROUND));
        EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), BLUE));
    }
}

// The quads alternate between no clip and one spanning the target, and none sets a texture, so a
// change of clip must not start a new draw. The scene has no figures, which leaves the UI as the
// sole source of draw calls.
TEST_F(RendererGLTest, UiQuadsShareOneDrawPerTextureRun) {
    UiDrawList ui;
    for (int i = 0; i < 20; ++i) {
        UiQuad quad;
        quad.Rect = {float(i * 3), 0, 2, 2};
        quad.Clip = i % 2 == 0 ? UiRect{} : UiRect{0, 0, 64, 64};
        ui.Quads.push_back(quad);
    }
    Frame(&ui);
    EXPECT_EQ(_renderer->LastFrameStats().DrawCalls, 1);
}

TEST_F(RendererGLTest, EditedMeshIsUploadedAgain) {
    auto mesh = MakeQuad(0.5f);
    Figure("quad", mesh, MakeMaterial({1, 0, 0, 1}), {0, 0, 2});
    // The moved quad spans 12.5 to 26.3 pixels right of the centre: `right` is wholly inside it,
    // clear of the edge that the multisampling blends.
    const int left = CENTRE - 12, right = CENTRE + 14;
    RgbaImage image = Frame();
    EXPECT_EQ(_renderer->LastFrameStats().MeshUploads, 1);
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), RED));
    EXPECT_TRUE(Near(At(image, right, CENTRE), BACKGROUND));

    // This is a copy, so moving its points leaves the mesh as it was until SetVertices. The
    // renderer then has to notice the change although the figure still holds the same mesh object.
    std::vector<Vector3> moved = mesh->Vertices();
    for (Vector3& v : moved) v.x += 0.7f;
    mesh->SetVertices(moved);
    image = Frame();
    EXPECT_EQ(_renderer->LastFrameStats().MeshUploads, 1);
    EXPECT_TRUE(Near(At(image, CENTRE, CENTRE), BACKGROUND));
    EXPECT_TRUE(Near(At(image, right, CENTRE), RED));
    EXPECT_TRUE(Near(At(image, left, CENTRE), BACKGROUND));

    // Nothing was edited since, so the count falls to 0: it is per frame, and an unchanged mesh is
    // not sent again.
    Frame();
    EXPECT_EQ(_renderer->LastFrameStats().MeshUploads, 0);
}

TEST_F(RendererGLTest, EditedTextureIsUploadedAgain) {
    auto texture = std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    auto material = MakeMaterial({1, 1, 1, 1});
    material->MainTexture = texture;
    Figure("quad", MakeQuad(), material, {0, 0, 2});
    EXPECT_TRUE(Near(At(Frame(), CENTRE, CENTRE), RED));
    // Same texture object, same size, new bytes: neither the pointer nor the dimensions tell the
    // renderer that an upload is due.
    texture->SetPixels(1, 1, {0, 255, 0, 255});
    EXPECT_TRUE(Near(At(Frame(), CENTRE, CENTRE), GREEN));
    EXPECT_EQ(_renderer->LastFrameStats().TextureUploads, 1);
}

TEST_F(RendererGLTest, GpuCopiesOfDestroyedFiguresAreReleased) {
    {
        // The block ends this pointer's life, leaving the figures to hold the material and its
        // texture. Kept longer, it would hold the texture alive and its count at 1.
        auto material = MakeMaterial({1, 1, 1, 1});
        material->MainTexture = std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{9, 9, 9, 255});
        for (int i = 0; i < 3; ++i) Figure("f" + std::to_string(i), MakeQuad(0.2f), material, {0.3f * i, 0, 2});
    }
    Frame();
    EXPECT_EQ(_renderer->CachedMeshCount(), 3u);
    EXPECT_EQ(_renderer->CachedTextureCount(), 1u);

    for (const char* name : {"f0", "f1", "f2"})
        for (Scene* scene : _host.LoadedScenes())
            for (SceneObject* root : scene->RootObjects())
                if (root->Name() == name) SceneObject::Destroy(*root);
    Frame();  // its tick destroys them, its render finds their meshes and texture gone
    EXPECT_EQ(_renderer->CachedMeshCount(), 0u);
    EXPECT_EQ(_renderer->CachedTextureCount(), 0u);
}

TEST_F(RendererGLTest, RenderToImageHasItsOwnSizeAndLeavesTheTargetAlone) {
    Figure("quad", MakeQuad(), MakeMaterial({1, 0, 0, 1}), {0, 0, 2});
    _camera->BackgroundColor = {0, 0, 1, 1};
    Frame();
    // Blue is already in the target; green goes to the preview alone. Blue in the target at the
    // end then shows that RenderToImage did not draw into it.
    _camera->BackgroundColor = {0, 1, 0, 1};
    const RgbaImage preview = _renderer->RenderToImage(*_camera, 40, 20);
    ASSERT_EQ(preview.Width, 40);
    ASSERT_EQ(preview.Height, 20);
    EXPECT_TRUE(Near(At(preview, 20, 10), RED));
    EXPECT_TRUE(Near(At(preview, 1, 1), GREEN));
    // The preview's aspect, not the target's: at 2:1 the unit quad is still square, about 8.7
    // pixels a side (0.5 / (2 tan 30°) of the half height of 10 pixels, both ways).
    EXPECT_TRUE(Near(At(preview, 20 + 3, 10), RED));
    EXPECT_TRUE(Near(At(preview, 20, 10 + 3), RED));
    // The quad reaches about 4.3 pixels from the centre, so 3 is inside and 6 outside. Stretched
    // with the target's 1:1 aspect it would reach 8.7 sideways, and this pixel would be red.
    EXPECT_TRUE(Near(At(preview, 20 + 6, 10), GREEN));
    EXPECT_TRUE(Near(At(preview, 20, 10 + 6), GREEN));
    const RgbaImage target = _renderer->ReadPixels();
    ASSERT_EQ(target.Width, SIZE);
    EXPECT_TRUE(Near(At(target, 1, 1), BLUE));
}

TEST_F(RendererGLTest, ResizedTargetReadsBackAtTheNewSize) {
    Figure("quad", MakeQuad(), MakeMaterial({1, 0, 0, 1}), {0, 0, 2});
    _renderer->Resize(48, 30);
    // The renderer's size sets the pixels and the camera's the projection; both must be told, or
    // the picture would keep the old aspect.
    _camera->SetTargetSize(std::pair{48, 30});
    const RgbaImage image = Frame();
    ASSERT_EQ(image.Width, 48);
    ASSERT_EQ(image.Height, 30);
    EXPECT_TRUE(Near(At(image, 24, 15), RED));
    EXPECT_THROW(_renderer->Resize(0, 10), std::invalid_argument);
}

}  // namespace
}  // namespace Kelvo3D::Platform::RenderTesting
