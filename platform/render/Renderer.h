#pragma once
// The OpenGL 3.3 core renderer. It owns every GPU object (buffers, textures, shaders,
// framebuffers); scene code only holds meshes, textures and materials, which the renderer
// uploads on first sight and again when their Version() changes, and releases once they are gone.
//
// One frame, `Render(camera, ui)`: a shadow map of the casters from the key light, then every active, enabled MeshRenderer with a mesh whose layer is
// in the camera's culling mask — opaque and cutout surfaces grouped by material, then fade and
// transparent ones back to front, then outlines, then overlay materials (the gizmo) over
// everything, then the UI draw list in one batched pass.
//
// Two kinds of target: an off-screen framebuffer in a context of its own (EGL, no display
// needed: tests, headless runs, previews) or the default framebuffer of a context someone else
// made current (the desktop window). Not thread-safe: use a renderer on the thread that made it.

#include <cstddef>
#include <memory>

#include "platform/math/Math.h"
#include "platform/render/RgbaImage.h"

namespace Kelvo3D::Platform {

class Camera;
struct UiDrawList;

// What one frame cost; for tests, diagnostics and benchmarks.
struct RenderStats {
    int DrawCalls = 0;
    int MaterialBinds = 0;  // material state changes in the scene passes
    int MeshUploads = 0;
    int TextureUploads = 0;
    int ObjectsDrawn = 0;
};

// One directional light plus ambient: enough to read as a lit room.
struct SceneLighting {
    Vector3 Direction{0.3f, -1.0f, 0.45f};  // the way the light travels, world space
    Vector3 Color{0.85f, 0.82f, 0.78f};
    Vector3 Ambient{0.38f, 0.4f, 0.44f};
    // What glossy surfaces and metals reflect: the room seen from within, as linear colours of
    // its ceiling (straight up), its walls (the horizon) and its floor (straight down).
    Vector3 EnvironmentUp{0.62f, 0.62f, 0.6f};
    Vector3 EnvironmentHorizon{0.52f, 0.5f, 0.46f};
    Vector3 EnvironmentDown{0.2f, 0.14f, 0.11f};
};

// How much work a frame spends on looks. Both default on: the window and screenshots show them.
struct RenderSettings {
    // Samples per pixel of the scene (1: none); clamped to what the driver offers. The UI is
    // drawn after the resolve, at one sample: its quads are axis-aligned.
    int Samples = 4;
    // Soft shadows from the key light, cast by figures (MeshRenderer::CastShadows) on every lit
    // surface, wider and fainter the farther the caster is above what receives them.
    bool Shadows = true;
};

class Renderer {
public:
    // A context and framebuffer of its own. Null, with an error in the log, when EGL or
    // OpenGL 3.3 core is not available.
    static std::unique_ptr<Renderer> CreateOffscreen(int width, int height);
    // Draws into framebuffer 0 of the GL 3.3 core context current on this thread (a window's).
    // Null, with an error in the log, when none is current. Call Resize when the window changes;
    // that context must be current whenever this renderer is used or destroyed.
    static std::unique_ptr<Renderer> CreateForCurrentContext(int width, int height);

    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the loaded scenes of the current host as `camera` sees them, into the target.
    void Render(const Camera& camera, const UiDrawList* ui = nullptr);
    // The target's pixels, rows top to bottom.
    RgbaImage ReadPixels();
    // Renders into a separate image of the given size (previews) and leaves the target as it was.
    RgbaImage RenderToImage(const Camera& camera, int width, int height, const UiDrawList* ui = nullptr);

    // Waits until the GPU has finished every command issued so far (benchmarks, frame pacing).
    void Finish();

    void Resize(int width, int height);
    int Width() const;
    int Height() const;

    SceneLighting& Lighting();
    RenderSettings& Settings();
    const RenderStats& LastFrameStats() const;
    // GPU copies held right now; entries whose mesh or texture is gone are released each frame.
    std::size_t CachedMeshCount() const;
    std::size_t CachedTextureCount() const;

    struct State;

private:
    explicit Renderer(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
};

}  // namespace Kelvo3D::Platform
