/*
 * Draws the host's scene with OpenGL 3.3 into an off-screen or window framebuffer and can read the
 * result back as an image. A frame collects surfaces into four sorted queues, renders the shadow
 * map, then draws the scene, outlines, overlays and, after the multisample resolve, the UI.
 * Uploaded meshes and textures are cached by address and checked by liveness and version; entries
 * whose source has died are dropped when the frame ends. The passes share texture units, samplers,
 * blending and depth-write state, so their order matters.
 */
#include "platform/render/Renderer.h"

// Sections: GL helpers · GPU caches (meshes, textures) · targets · frame (collect, scene passes,
// outlines, overlays, UI) · public interface.

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/EglContext.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Outline.h"
#include "platform/render/RenderShaders.h"
#include "platform/render/UiDrawList.h"

namespace Kelvo3D::Platform {
namespace {

// Enforced by CheckSize before storage is requested. At the limit an RGBA8 image takes 16384 ×
// 16384 × 4 = 2^30 bytes, which still fits a signed 32-bit integer.
constexpr int MAX_TARGET_SIDE = 16384;
// Wider outlines are cut to this in DrawOutlines. It bounds the edge pass's search: at 32 pixels
// the widest row interval is 2 × 32 + 1 = 65 texels.
constexpr float MAX_OUTLINE_WIDTH = 32.0f;
// The outline mask is one R32UI texel a pixel: 32 slots, each a bit (wider texels took llvmpipe
// longer per fetch). Objects far enough apart share a slot, so a frame's outlines need more than
// one set of passes only when more than 32 of them crowd into one neighbourhood.
constexpr int OUTLINE_SLOTS = 32;
// Distinct widths the edge pass searches for in one go.
constexpr int OUTLINE_WIDTH_CLASSES = 8;
// Objects whose slots are chosen together; bounds the pairwise check of their rectangles.
constexpr std::size_t OUTLINE_BATCH_OBJECTS = 256;
// Runs of 2, 4, 8 and 16 texels in the row texture's four channels.
constexpr int OUTLINE_ROW_LAYERS = 4;
// The environment cube map's face side; its mips run down to 1×1.
constexpr int ENVIRONMENT_SIDE = 32;
// Unit 0 serves surface, UI and mask textures and unit 1 the outline rows, so the environment
// keeps unit 2 to itself. GL rejects a draw whose program points samplers of different types at
// one unit.
constexpr int ENVIRONMENT_TEXTURE_UNIT = 2;
// The key light's shadow map: one square depth texture fitted around the casters each frame,
// bound twice (compared, and read as depths for the penumbra's width).
constexpr int SHADOW_SIDE = 2048;
// The one depth texture takes two units because filtering and comparison come from the sampler
// object bound to each unit, not from the texture.
constexpr int SHADOW_TEXTURE_UNIT = 3;
constexpr int SHADOW_DEPTH_TEXTURE_UNIT = 4;
// Penumbra width per metre between caster and receiver: a room light about 4° across.
constexpr float LIGHT_SPREAD = 0.07f;
// Room past the casters' bounds for the widest penumbra's search, in map texels.
constexpr float SHADOW_BORDER_TEXELS = 16.0f;

// ---- GL helpers -------------------------------------------------------------------------------

GLuint CompileShader(GLenum kind, const char* source, std::string& error) {
    // Returns 0 and fills the error text when compilation fails; the shader object is deleted by
    // then, so the caller has nothing to release. On success the error text is left as it was. The
    // log is cut to 1023 characters.
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds a program from two sources, or returns 0 with the reason in the error text and nothing
// left allocated. The caller owns the program it gets.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, error);
    if (vertex == 0) return 0;
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader just flags it: GL keeps it until the program goes, so
    // glDeleteProgram is enough to free all three objects, on the failure path below as well.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The range test comes before the shift, which is undefined for a negative count. The mask is read
// as unsigned so that −1 has every bit set: mask 5 (binary 101) accepts layers 0 and 2 and refuses
// 1.
bool InLayerMask(int mask, int layer) {
    return layer >= 0 && layer < SceneObject::LAYER_COUNT && ((static_cast<unsigned>(mask) >> layer) & 1u) != 0;
}

// ---- GPU caches -------------------------------------------------------------------------------

struct SubMeshRange {
    // Counted in indices, not bytes; the draw calls multiply by the index size.
    GLsizei Offset = 0;  // in indices
    GLsizei Count = 0;
};

// The GL copy of one mesh. The weak pointer leaves the mesh's lifetime to its owners and lets
// Resolve and Sweep notice its death; the version tells whether the buffers still match its
// contents.
struct GpuMesh {
    std::weak_ptr<Mesh> Source;
    std::uint64_t Version = 0;
    GLuint Vao = 0;
    GLuint Vertices = 0;
    GLuint Indices = 0;
    std::vector<SubMeshRange> SubMeshes;
    // Model-space box around the uploaded vertices. It gives the sorting distance, the fit of the
    // shadow box and the outline's screen rectangle.
    Bounds LocalBounds;
};

// Follows the same liveness and version scheme as GpuMesh. The name stays 0 until the first
// upload.
struct GpuTexture {
    std::weak_ptr<Texture> Source;
    std::uint64_t Version = 0;
    GLuint Name = 0;
};

// Needs the owning context to be current. GL ignores the name 0, so an entry that was never
// uploaded can be released too.
void Release(GpuMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.Vao);
    glDeleteBuffers(1, &mesh.Vertices);
    glDeleteBuffers(1, &mesh.Indices);
    mesh.Vao = mesh.Vertices = mesh.Indices = 0;
}

// Fills the buffers from the mesh, creating them on the first call and reusing their names later.
// The mesh must have at least one vertex, because the bounds start from the first one; Resolve
// turns empty meshes away.
void Upload(GpuMesh& gpu, const Mesh& mesh, RenderStats& stats) {
    if (gpu.Vao == 0) {
        glGenVertexArrays(1, &gpu.Vao);
        glGenBuffers(1, &gpu.Vertices);
        glGenBuffers(1, &gpu.Indices);
        // The vertex array must be bound first, since it records the index buffer binding and, at
        // each pointer call, the vertex buffer bound at that moment. Draws then need nothing but
        // the vertex array.
        glBindVertexArray(gpu.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.Vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.Indices);
        // Eight floats a vertex, 32 bytes: position at byte 0, normal at 12, texture coordinate at
        // 24. The interleaving loop below writes the same layout.
        constexpr GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    } else {
        // Binding the vertex array brings the index buffer back, but the GL_ARRAY_BUFFER binding
        // is not part of it and has to be restored by hand for the upload below.
        glBindVertexArray(gpu.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.Vertices);
    }
    const auto& positions = mesh.Vertices();
    const auto& normals = mesh.Normals();
    const auto& uvs = mesh.Uv0();
    // Normals or texture coordinates whose count differs from the positions' are ignored as a
    // whole and stay zero, so the loop never reads past a shorter list.
    const bool hasNormals = normals.size() == positions.size();
    const bool hasUvs = uvs.size() == positions.size();
    std::vector<float> interleaved(positions.size() * 8, 0.0f);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        float* v = interleaved.data() + i * 8;
        v[0] = positions[i].x, v[1] = positions[i].y, v[2] = positions[i].z;
        if (hasNormals) v[3] = normals[i].x, v[4] = normals[i].y, v[5] = normals[i].z;
        if (hasUvs) v[6] = uvs[i].x, v[7] = uvs[i].y;
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.IndexCount());
    gpu.SubMeshes.clear();
    // Submeshes go one after another into a single index buffer: lists of 36 and 6 indices become
    // ranges {0, 36} and {36, 6}. The outline mask relies on there being no gaps when it draws the
    // whole mesh in one call.
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& triangles = mesh.Triangles(s);
        gpu.SubMeshes.push_back({static_cast<GLsizei>(indices.size()), static_cast<GLsizei>(triangles.size())});
        for (int index : triangles) indices.push_back(static_cast<std::uint32_t>(index));
    }
    // Streamed meshes are re-specified rather than updated in place, so the driver can hand out
    // fresh storage instead of waiting for frames still reading the old one.
    const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), usage);
    // Unbound so that a later index buffer binding cannot change what this vertex array recorded.
    glBindVertexArray(0);
    // Stored with the upload it describes, so Resolve skips the mesh until its version moves on.
    gpu.Version = mesh.Version();
    // From the uploaded vertices themselves: whatever the mesh's bounds say, these are what is drawn.
    Vector3 low = positions.front(), high = positions.front();
    // The box is passed on as centre and full size: a range from −1 to 3 on an axis gives centre 1
    // and size 4.
    for (const Vector3& p : positions) low = glm::min(low, p), high = glm::max(high, p);
    gpu.LocalBounds = Bounds((low + high) * 0.5f, high - low);
    ++stats.MeshUploads;
}

// Replaces the whole image under the same GL name, so size changes need no special case. The
// texture is left bound on the active unit, and callers have to bind what they need afterwards.
void Upload(GpuTexture& gpu, const Texture& texture, RenderStats& stats) {
    if (gpu.Name == 0) glGenTextures(1, &gpu.Name);
    glBindTexture(GL_TEXTURE_2D, gpu.Name);
    const int width = texture.Width(), height = texture.Height();
    // Texture rows run top to bottom, GL rows bottom to top: flipped here so that uv (0, 0) is
    // the picture's bottom-left corner everywhere.
    std::vector<std::uint8_t> flipped(texture.Pixels().size());
    const std::size_t row = static_cast<std::size_t>(width) * 4u;
    // With four rows, source row 0 lands in row 3 and source row 3 in row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(flipped.data() + static_cast<std::size_t>(height - 1 - y) * row,
                    texture.Pixels().data() + static_cast<std::size_t>(y) * row, row);
    // Rows are tightly packed. Setting the alignment here keeps the upload independent of what
    // other code on the context left behind.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    // The material sampler filters between mip levels, and a texture without its full chain counts
    // as incomplete for it. The levels must be rebuilt after each new base image.
    glGenerateMipmap(GL_TEXTURE_2D);
    gpu.Version = texture.Version();
    ++stats.TextureUploads;
}

// ---- targets ----------------------------------------------------------------------------------

// A framebuffer with colour and depth-stencil storage; framebuffer 0 when it belongs to a window.
struct Target {
    GLuint Framebuffer = 0;
    GLuint Color = 0;
    GLuint Depth = 0;
    int Width = 0;
    int Height = 0;
    // False for a window's framebuffer: Allocate then just records the size, Release leaves it
    // alone and Read takes the back buffer.
    bool Owned = false;
};

// Creates or resizes the storage; old contents are lost. An owned target is left bound as the
// current framebuffer, and an incomplete one raises std::runtime_error.
void Allocate(Target& target, int width, int height, int samples = 1) {
    target.Width = width;
    target.Height = height;
    if (!target.Owned) return;
    if (target.Framebuffer == 0) {
        glGenFramebuffers(1, &target.Framebuffer);
        glGenRenderbuffers(1, &target.Color);
        glGenRenderbuffers(1, &target.Depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, target.Color);
    // Zero asks for ordinary storage, while one would already be a request for multisampling.
    // Colour and depth must get the same count, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, target.Depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.Color);
    // The stencil half is used by the outline edge pass, which draws into this same framebuffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.Depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("Renderer: framebuffer " + std::to_string(width) + "x" + std::to_string(height) +
                                 " incomplete (status " + std::to_string(status) + ")");
}

// The names return to 0, so a second call has no effect and Allocate would generate new ones.
void Release(Target& target) {
    if (!target.Owned) return;
    glDeleteFramebuffers(1, &target.Framebuffer);
    glDeleteRenderbuffers(1, &target.Color);
    glDeleteRenderbuffers(1, &target.Depth);
    target.Framebuffer = target.Color = target.Depth = 0;
}

// A size out of range is the caller's error and throws std::invalid_argument, unlike a missing
// context or driver feature, which is logged and answered with null or an empty result.
void CheckSize(int width, int height, const char* operation) {
    if (width <= 0 || height <= 0 || width > MAX_TARGET_SIDE || height > MAX_TARGET_SIDE)
        throw std::invalid_argument(std::string(operation) + ": size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is outside 1.." + std::to_string(MAX_TARGET_SIDE));
}

// ---- frame ------------------------------------------------------------------------------------

struct DrawItem {
    // Points into the Meshes cache. An unordered_map keeps its elements in place when it grows, so
    // the pointer survives later Resolve calls; only erasing an entry ends it, which Sweep does
    // after the drawing.
    GpuMesh* Mesh = nullptr;
    int SubMesh = 0;
    // Compared by address when sorting and binding: two equal materials at different addresses
    // count as two.
    const Material* Surface = nullptr;
    Matrix4 Model{1.0f};
    float Distance = 0.0f;  // camera to the world bounds centre
    bool Mirrored = false;  // negative scale flips the winding
    bool Casts = false;     // into the shadow map
};

// Initialise fills this from a plain list, matched by position. A member added or moved here needs
// the same change there, or locations silently swap.
struct MeshUniforms {
    GLint Model, NormalMatrix, ViewProjection, Tiling, Texture, Color, Lighting, AlphaCutoff, Premultiply, Metallic,
        Smoothness, SpecularColor, LightDirection, LightColor, Ambient, CameraPosition, Environment,
        EnvironmentLods, Shadows, ShadowMap, ShadowDepth, ShadowMatrix, ShadowScale, LightSpread;
};

// One mesh of an outlined hierarchy with its world matrix. The mesh pointer has the same lifetime
// as the one in DrawItem.
struct OutlinePart {
    GpuMesh* Mesh = nullptr;
    Matrix4 Model{1.0f};
};

// One outlined object: its colour, width, its parts in the frame's part list, the screen
// rectangle of its projected bounds and the mask slot it was given.
struct OutlineObject {
    Vector4 Color;
    float Width = 0.0f;
    // A half-open range of indices into OutlineParts. Indices rather than pointers, because that
    // vector may move its storage while further objects are collected.
    std::size_t FirstPart = 0, EndPart = 0;
    // The upper edges are exclusive, and the values count pixels from the target's bottom-left
    // corner as GL does.
    std::array<int, 4> Rect{};  // x0, y0, x1, y1
    int Margin = 0;             // pixels past Rect the object's outline can reach, and one more
    int Slot = 0;
};

// Twelve floats, 48 bytes, uploaded as they stand: the attribute pointers in Initialise are taken
// from these offsets. Because the clip rectangle travels with each vertex, quads with different
// clips can share one draw call.
struct UiVertex {
    float X, Y, U, V;
    float R, G, B, A;
    float ClipLeft, ClipBottom, ClipRight, ClipTop;
};

}  // namespace

// Everything behind the public class. Its GL names belong to one context, and it has no destructor
// that frees them, so whoever discards a state must call ReleaseAll while that context is current.
struct Renderer::State {
    std::unique_ptr<EglContext> Context;  // null: someone else's context
    Target Main;
    Target Preview;
    Target Multisampled;  // the scene's samples, resolved into Main or Preview
    Target Resolved;      // a window's: its framebuffer's format may differ from the samples'
    // Zero until SceneTarget first asks the driver.
    GLint MaxSamples = 0;
    // Target does not store its sample count, so it is kept here to notice a changed setting.
    int MultisampledSamples = 0;
    // Handed out by reference and read afresh each frame.
    SceneLighting Lighting;
    RenderSettings Settings;
    RenderStats Stats;

    GLuint ShadowProgram = 0, ShadowFramebuffer = 0, ShadowTexture = 0, ShadowCompareSampler = 0,
           ShadowDepthSampler = 0;
    // A location of −1, also GL's answer for a uniform the linker dropped, makes the matching
    // glUniform call do nothing.
    GLint ShadowModel = -1, ShadowViewProjection = -1;
    GLuint MeshProgram = 0, MaskProgram = 0, OutlineRowsProgram = 0, OutlineProgram = 0, UiProgram = 0;
    MeshUniforms Mesh{};
    GLint MaskModel = -1, MaskViewProjection = -1, MaskBit = -1;
    GLint RowsMask = -1, RowsLayers = -1;
    GLint OutlineMask = -1, OutlineRows = -1, OutlineColors = -1, OutlineClassCount = -1, OutlineClassSlots = -1,
          OutlineClassWidths = -1, OutlineLayers = -1, OutlineViewport = -1;
    GLint UiViewport = -1, UiTexture = -1;
    GLuint MaterialSampler = 0, UiSampler = 0;
    GLuint WhiteTexture = 0;
    GLuint EnvironmentTexture = 0;
    std::array<Vector3, 3> EnvironmentColours{};  // up, horizon, down it was made from
    GLuint OutlineVao = 0, OutlineBuffer = 0, EmptyVao = 0;
    GLuint UiVao = 0, UiBuffer = 0;
    GLuint MaskFramebuffer = 0, MaskTexture = 0;
    GLuint RowsFramebuffer = 0, RowsTexture = 0;
    int MaskWidth = 0, MaskHeight = 0;
    // Set once the GL version has been accepted; ReleaseAll does nothing before that.
    bool GlReady = false;

    // Keyed by address alone. An address can be reused after a mesh dies, hence the weak pointer
    // kept in each entry.
    std::unordered_map<const Platform::Mesh*, GpuMesh> Meshes;
    std::unordered_map<const Texture*, GpuTexture> Textures;

    // With a foreign context this reports success without checking; the caller must have made that
    // context current on the calling thread.
    bool MakeCurrent() { return Context == nullptr || Context->MakeCurrent(); }
    bool Initialise(std::string& error);
    void ReleaseAll();

    GpuMesh* Resolve(const std::shared_ptr<Platform::Mesh>& mesh);
    GLuint Resolve(const std::shared_ptr<Texture>& texture);
    void Sweep();

    void RenderInto(Target& target, const Camera& camera, const UiDrawList* ui);
    void DrawItems(const std::vector<DrawItem>& items);
    void BindMaterial(const Material& material);
    void DrawOutlines(const Target& target, const Camera& camera, const Matrix4& viewProjection);
    void DrawUi(const Target& target, const UiDrawList& ui);
    std::size_t AssignOutlineSlots(std::size_t begin);
    void EnsureMask(int width, int height);
    void EnsureEnvironment();
    bool DrawShadowMap(const Vector3& lightDirection);
    const Target& SceneTarget(const Target& target);
    RgbaImage Read(const Target& target);

    // Per-frame lists, kept between frames for their storage: a frame that frees what the next
    // one allocates again lets the C library hand the top of the heap back to the system and
    // ask for it again, every frame. The draw queues: opaque, blended, overlay opaque, overlay
    // blended.
    std::array<std::vector<DrawItem>, 4> Queues;
    // Points into the queues, so it may be filled only after they have been sorted and is stale
    // once the next frame refills them.
    std::vector<const DrawItem*> Casters;
    std::vector<UiVertex> UiVertices;
    std::vector<std::pair<GLuint, GLsizei>> UiBatches;  // texture, vertex count
    // The outline passes.
    std::vector<OutlineObject> OutlineObjects;
    std::vector<OutlinePart> OutlineParts;
    // The stack for walking an outlined object's descendants without recursion.
    std::vector<const SceneObject*> OutlinePending;
    std::vector<float> OutlineQuads;  // two triangles per object, screen pixels
    std::array<std::size_t, OUTLINE_SLOTS> SlotOwners{};  // the first object of each slot
    int SlotCount = 0;
};

// Creates the programs, samplers, white texture and vertex arrays; the context must be current. On
// failure it returns false with whatever was made so far still alive, and the caller follows with
// ReleaseAll, for which names still at 0 are harmless.
bool Renderer::State::Initialise(std::string& error) {
    // epoxy reports the version as ten times the major plus the minor number, so 33 is 3.3. OpenGL
    // ES is refused whatever its version.
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        error = "OpenGL 3.3 core is not available (context reports " + std::to_string(epoxy_gl_version()) + ")";
        return false;
    }
    // Set ahead of the first GL object, so that a program failing to link below still has its
    // predecessors released.
    GlReady = true;
    // Lets filtering blend across the edges of cube faces. The small mips used for rough
    // reflections would otherwise show seams, most of all at 1×1, where each face is one flat
    // colour.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    MeshProgram = LinkProgram(RenderShaders::MESH_VERTEX, RenderShaders::MESH_FRAGMENT, error);
    if (MeshProgram == 0) return false;
    ShadowProgram = LinkProgram(RenderShaders::MESH_VERTEX, RenderShaders::SHADOW_FRAGMENT, error);
    if (ShadowProgram == 0) return false;
    ShadowModel = glGetUniformLocation(ShadowProgram, "uModel");
    ShadowViewProjection = glGetUniformLocation(ShadowProgram, "uViewProjection");
    // Shadow and mask passes reuse the surface vertex shader, so they read the same vertex layout
    // and transform positions as the visible pass does.
    MaskProgram = LinkProgram(RenderShaders::MESH_VERTEX, RenderShaders::MASK_FRAGMENT, error);
    if (MaskProgram == 0) return false;
    OutlineRowsProgram = LinkProgram(RenderShaders::FULLSCREEN_VERTEX, RenderShaders::OUTLINE_ROWS_FRAGMENT, error);
    if (OutlineRowsProgram == 0) return false;
    OutlineProgram = LinkProgram(RenderShaders::OUTLINE_VERTEX, RenderShaders::OUTLINE_FRAGMENT, error);
    if (OutlineProgram == 0) return false;
    UiProgram = LinkProgram(RenderShaders::UI_VERTEX, RenderShaders::UI_FRAGMENT, error);
    if (UiProgram == 0) return false;

    auto at = [&](const char* name) { return glGetUniformLocation(MeshProgram, name); };
    // The order is that of the members of MeshUniforms; the compiler cannot notice two swapped
    // entries, as they are all GLint.
    Mesh = {at("uModel"),         at("uNormalMatrix"),  at("uViewProjection"), at("uTiling"),
            at("uTexture"),       at("uColor"),         at("uLighting"),       at("uAlphaCutoff"),
            at("uPremultiply"),   at("uMetallic"),      at("uSmoothness"),     at("uSpecularColor"),
            at("uLightDirection"), at("uLightColor"),   at("uAmbient"),        at("uCameraPosition"),
            at("uEnvironment"),   at("uEnvironmentLods"), at("uShadows"),         at("uShadowMap"),
            at("uShadowDepth"),   at("uShadowMatrix"),  at("uShadowScale"),    at("uLightSpread")};
    MaskModel = glGetUniformLocation(MaskProgram, "uModel");
    MaskViewProjection = glGetUniformLocation(MaskProgram, "uViewProjection");
    MaskBit = glGetUniformLocation(MaskProgram, "uBit");
    RowsMask = glGetUniformLocation(OutlineRowsProgram, "uMask");
    RowsLayers = glGetUniformLocation(OutlineRowsProgram, "uLayers");
    OutlineMask = glGetUniformLocation(OutlineProgram, "uMask");
    OutlineRows = glGetUniformLocation(OutlineProgram, "uRows");
    OutlineColors = glGetUniformLocation(OutlineProgram, "uColors");
    OutlineClassCount = glGetUniformLocation(OutlineProgram, "uClassCount");
    OutlineClassSlots = glGetUniformLocation(OutlineProgram, "uClassSlots");
    OutlineClassWidths = glGetUniformLocation(OutlineProgram, "uClassWidths");
    OutlineLayers = glGetUniformLocation(OutlineProgram, "uLayers");
    OutlineViewport = glGetUniformLocation(OutlineProgram, "uViewport");
    UiViewport = glGetUniformLocation(UiProgram, "uViewport");
    UiTexture = glGetUniformLocation(UiProgram, "uTexture");

    // A bound sampler object overrides the texture's own filtering and wrapping. That allows one
    // texture to repeat with mips on a surface and clamp without them in the UI.
    glGenSamplers(1, &MaterialSampler);
    glSamplerParameteri(MaterialSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(MaterialSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(MaterialSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(MaterialSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // UI images are atlases and glyph sheets: no wrapping into the neighbour, no mip blur.
    glGenSamplers(1, &UiSampler);
    glSamplerParameteri(UiSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(UiSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(UiSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(UiSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Used wherever a material or quad has no usable image, so these take the same shader path as
    // textured ones.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &WhiteTexture);
    glBindTexture(GL_TEXTURE_2D, WhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glGenerateMipmap(GL_TEXTURE_2D);

    // The core profile refuses to draw without a vertex array, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &EmptyVao);
    glGenVertexArrays(1, &OutlineVao);
    glGenBuffers(1, &OutlineBuffer);
    glBindVertexArray(OutlineVao);
    glBindBuffer(GL_ARRAY_BUFFER, OutlineBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenVertexArrays(1, &UiVao);
    glGenBuffers(1, &UiBuffer);
    glBindVertexArray(UiVao);
    glBindBuffer(GL_ARRAY_BUFFER, UiBuffer);
    // Stride and offsets come from the struct itself, so they follow a change of its layout; the
    // component counts 2, 2, 4 and 4 do not.
    constexpr GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, X)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, U)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, R)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, ClipLeft)));
    glBindVertexArray(0);
    const GLenum fault = glGetError();
    if (fault != GL_NO_ERROR) {
        error = "GL error " + std::to_string(fault) + " while creating renderer resources";
        return false;
    }
    return true;
}

// Frees every GL object of the state, and needs its context current. It serves the destructor and
// the failed paths of both factories; names that are still 0 are ignored by GL.
void Renderer::State::ReleaseAll() {
    // Before the version check passed, the entry points below may not exist at all.
    if (!GlReady) return;
    for (auto& [key, mesh] : Meshes) Release(mesh);
    Meshes.clear();
    for (auto& [key, texture] : Textures) glDeleteTextures(1, &texture.Name);
    Textures.clear();
    // A window's Main is not owned, so its framebuffer passes through this untouched.
    Release(Main);
    Release(Preview);
    Release(Multisampled);
    Release(Resolved);
    glDeleteFramebuffers(1, &ShadowFramebuffer);
    glDeleteTextures(1, &ShadowTexture);
    glDeleteSamplers(1, &ShadowCompareSampler);
    glDeleteSamplers(1, &ShadowDepthSampler);
    glDeleteProgram(ShadowProgram);
    glDeleteFramebuffers(1, &MaskFramebuffer);
    glDeleteTextures(1, &MaskTexture);
    glDeleteTextures(1, &WhiteTexture);
    glDeleteTextures(1, &EnvironmentTexture);
    glDeleteSamplers(1, &MaterialSampler);
    glDeleteSamplers(1, &UiSampler);
    glDeleteVertexArrays(1, &OutlineVao);
    glDeleteVertexArrays(1, &EmptyVao);
    glDeleteFramebuffers(1, &RowsFramebuffer);
    glDeleteTextures(1, &RowsTexture);
    glDeleteBuffers(1, &OutlineBuffer);
    glDeleteVertexArrays(1, &UiVao);
    glDeleteBuffers(1, &UiBuffer);
    for (GLuint program : {MeshProgram, MaskProgram, OutlineRowsProgram, OutlineProgram, UiProgram}) glDeleteProgram(program);
}

// Gives the cached GL copy, uploading when the mesh is new or its version has changed. Null means
// there is nothing to draw: no mesh, no vertices or no indices. A repeated call in the same frame
// costs a lookup and finds the versions equal.
GpuMesh* Renderer::State::Resolve(const std::shared_ptr<Platform::Mesh>& mesh) {
    if (!mesh || mesh->Vertices().empty() || mesh->IndexCount() == 0) return nullptr;
    // A missing key yields a fresh entry with an empty weak pointer, so the test below forces the
    // first upload even if the mesh's version is 0.
    GpuMesh& gpu = Meshes[mesh.get()];
    // A different mesh at the address of a dead one: its entry is stale whatever the version says.
    const bool same = !gpu.Source.expired() && gpu.Source.lock() == mesh;
    // A stale entry is refilled rather than replaced, so its GL names carry over to the new mesh
    // at that address.
    if (!same || gpu.Version != mesh->Version()) {
        gpu.Source = mesh;
        Upload(gpu, *mesh, Stats);
    }
    return &gpu;
}

// Never returns 0: a missing or empty image gives the white texture. An upload changes the binding
// of the active texture unit, so callers bind the returned name themselves.
GLuint Renderer::State::Resolve(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->Width() == 0 || texture->Height() == 0) return WhiteTexture;
    GpuTexture& gpu = Textures[texture.get()];
    const bool same = !gpu.Source.expired() && gpu.Source.lock() == texture;
    if (!same || gpu.Version != texture->Version()) {
        gpu.Source = texture;
        Upload(gpu, *texture, Stats);
    }
    return gpu.Name;
}

// Frees the GL copies of meshes and textures that no longer exist. It must run after the last draw
// of a frame, since queues and outline parts point into the mesh cache. Erasing yields the next
// iterator, so the loops step forward only when they keep an entry.
void Renderer::State::Sweep() {
    for (auto it = Meshes.begin(); it != Meshes.end();)
        if (it->second.Source.expired()) {
            Release(it->second);
            it = Meshes.erase(it);
        } else {
            ++it;
        }
    for (auto it = Textures.begin(); it != Textures.end();)
        if (it->second.Source.expired()) {
            glDeleteTextures(1, &it->second.Name);
            it = Textures.erase(it);
        } else {
            ++it;
        }
}

// Sets uniforms, texture, blending and depth writes for one material. MeshProgram must be in use
// and texture unit 0 active. Each mode sets both the blend switch and the depth mask, so nothing
// leaks from the material before.
void Renderer::State::BindMaterial(const Material& material) {
    ++Stats.MaterialBinds;
    glUniform4fv(Mesh.Color, 1, glm::value_ptr(material.Color));
    glUniform2fv(Mesh.Tiling, 1, glm::value_ptr(material.Tiling));
    glUniform1i(Mesh.Lighting,
                material.Shader == ShaderKind::Unlit ? 0 : material.Shader == ShaderKind::Specular ? 2 : 1);
    // No alpha from 0 to 1 falls below −1, which switches the alpha test off for the other modes.
    glUniform1f(Mesh.AlphaCutoff, material.Mode == RenderingMode::Cutout ? material.AlphaCutoff : -1.0f);
    glUniform1i(Mesh.Premultiply, material.Mode == RenderingMode::Transparent ? 1 : 0);
    glUniform1f(Mesh.Metallic, std::clamp(material.Metallic, 0.0f, 1.0f));
    glUniform1f(Mesh.Smoothness, std::clamp(material.Smoothness, 0.0f, 1.0f));
    glUniform3fv(Mesh.SpecularColor, 1, glm::value_ptr(Vector3(material.SpecularColor)));
    // Resolve runs first and may bind a texture for uploading; this bind then puts the right one
    // in place even when the upload was for this very image.
    glBindTexture(GL_TEXTURE_2D, Resolve(material.MainTexture));
    switch (material.Mode) {
        case RenderingMode::Opaque:
        case RenderingMode::Cutout:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            break;
        case RenderingMode::Fade:
            glEnable(GL_BLEND);
            // Alpha has factors of its own so that coverage adds up correctly. Source alpha 0.25
            // over an opaque pixel gives 0.25 + 1 × 0.75 = 1; the colour factors would give 0.25 ×
            // 0.25 + 0.75 = 0.8125 and leave a see-through spot in the image.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces are still hidden by nearer opaque ones but write no depth, so they
            // cannot cut out other blended surfaces drawn after them.
            glDepthMask(GL_FALSE);
            break;
        case RenderingMode::Transparent:
            glEnable(GL_BLEND);
            // The shader has multiplied the colour by alpha already, so the source factor is one;
            // multiplying again would darken the surface and dim its highlights.
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            break;
    }
}

// Draws one queue in the order given. State is touched only when material or winding differs from
// the item before, so the saving depends on the queue being sorted. MeshProgram and the frame's
// uniforms must be set.
void Renderer::State::DrawItems(const std::vector<DrawItem>& items) {
    const Material* bound = nullptr;
    bool mirrored = false;
    // Front faces wind clockwise here. GL starts from the opposite convention, so this has to be
    // set, and it must agree with the initial value of the local flag.
    glFrontFace(GL_CW);
    for (const DrawItem& item : items) {
        if (item.Surface != bound) {
            BindMaterial(*item.Surface);
            bound = item.Surface;
        }
        // A negative determinant turns clockwise triangles counter-clockwise on screen. Without
        // the switch, back-face culling would remove the outside of a mirrored object.
        if (item.Mirrored != mirrored) {
            mirrored = item.Mirrored;
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
        // Normals need the inverse transpose to stay perpendicular under uneven scale: a scale of
        // (2, 1, 1) turns into (0.5, 1, 1). The inverse exists because RenderInto drops models
        // with a determinant near zero.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.Model)));
        glUniformMatrix4fv(Mesh.Model, 1, GL_FALSE, glm::value_ptr(item.Model));
        glUniformMatrix3fv(Mesh.NormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glBindVertexArray(item.Mesh->Vao);
        const SubMeshRange& range = item.Mesh->SubMeshes[static_cast<std::size_t>(item.SubMesh)];
        // The last argument is a byte offset into the bound index buffer: a range starting at
        // index 36 begins at byte 144.
        glDrawElements(GL_TRIANGLES, range.Count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(range.Offset) * sizeof(std::uint32_t)));
        ++Stats.DrawCalls;
    }
    glFrontFace(GL_CW);
}

// The environment cube map, made again only when its colours change: a room's gradient from
// the floor through the walls to the ceiling, with a soft band where walls meet the floor.
// Small on purpose: reflections of a blurred room need no detail, and mips give the roughness.
void Renderer::State::EnsureEnvironment() {
    const std::array<Vector3, 3> colours{Lighting.EnvironmentUp, Lighting.EnvironmentHorizon, Lighting.EnvironmentDown};
    // The name is tested as well as the colours: the stored colours start at zero, so a black
    // environment would otherwise match before a texture exists.
    if (EnvironmentTexture != 0 && colours == EnvironmentColours) return;
    EnvironmentColours = colours;
    if (EnvironmentTexture == 0) glGenTextures(1, &EnvironmentTexture);
    constexpr int SIDE = ENVIRONMENT_SIDE;
    // Above the horizon the colour eases from wall to ceiling: at y = 0.45 the smoothstep is 0.5,
    // an even mix. Just below it starts at 0.8 of the wall colour, which makes the darker band,
    // and reaches the floor colour at y = −0.5.
    auto radiance = [&](const Vector3& direction) {
        const float y = glm::normalize(direction).y;
        const Vector3 above = glm::mix(colours[1], colours[0], glm::smoothstep(0.0f, 0.9f, y));
        const Vector3 below = glm::mix(colours[1] * 0.8f, colours[2], glm::smoothstep(0.0f, 0.5f, -y));
        return y >= 0.0f ? above : below;
    };
    std::vector<float> face(static_cast<std::size_t>(SIDE) * SIDE * 3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, EnvironmentTexture);
    for (int f = 0; f < 6; ++f) {
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) {
                // Samples texel centres: across 32 texels s runs from −0.96875 to 0.96875, so
                // neighbouring faces never repeat a direction on their shared edge.
                const float s = 2.0f * (static_cast<float>(x) + 0.5f) / SIDE - 1.0f;
                const float t = 2.0f * (static_cast<float>(y) + 0.5f) / SIDE - 1.0f;
                // The face orientations of the cube map convention.
                const Vector3 directions[6] = {{1.0f, -t, -s}, {-1.0f, -t, s}, {s, 1.0f, t},
                                               {s, -1.0f, -t}, {s, -t, 1.0f}, {-s, -t, -1.0f}};
                const Vector3 c = radiance(directions[f]);
                float* out = &face[(static_cast<std::size_t>(y) * SIDE + x) * 3];
                out[0] = c.x, out[1] = c.y, out[2] = c.z;
            }
        // The six face targets are consecutive enums in the order +X, −X, +Y, −Y, +Z, −Z, which is
        // the order of the directions above. Half floats keep linear colours brighter than 1.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(f), 0, GL_RGB16F, SIDE, SIDE, 0, GL_RGB,
                     GL_FLOAT, face.data());
    }
    // Set on the texture itself, because RenderInto leaves its unit without a sampler object.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Keeps the mask and row textures at the target's size, one texel a pixel, and respecifies both
// when the size changes. Afterwards a different framebuffer may be bound, so the caller binds its
// own.
void Renderer::State::EnsureMask(int width, int height) {
    if (MaskFramebuffer != 0 && MaskWidth == width && MaskHeight == height) return;
    if (MaskFramebuffer == 0) {
        glGenFramebuffers(1, &MaskFramebuffer);
        glGenTextures(1, &MaskTexture);
        glGenFramebuffers(1, &RowsFramebuffer);
        glGenTextures(1, &RowsTexture);
    }
    // Both textures hold integers, which GL cannot filter: without nearest filtering they would be
    // incomplete. A highest level of 0 makes the single level a full chain.
    auto specify = [&](GLuint framebuffer, GLuint texture, GLenum format, GLenum layout) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, layout, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    };
    specify(MaskFramebuffer, MaskTexture, GL_R32UI, GL_RED_INTEGER);
    specify(RowsFramebuffer, RowsTexture, GL_RGBA32UI, GL_RGBA_INTEGER);
    glBindTexture(GL_TEXTURE_2D, 0);
    MaskWidth = width;
    MaskHeight = height;
}

// Pixel rectangle (x0, y0, x1, y1) around the projected bounds of the parts; the whole target
// when any part reaches behind the eye, where projecting corners says nothing.
static std::array<int, 4> ScreenBounds(std::span<const OutlinePart> parts, const Matrix4& viewProjection, int width,
                                       int height) {
    // Starts inverted, so the first projected corner sets both ends.
    float minX = 1.0f, minY = 1.0f, maxX = -1.0f, maxY = -1.0f;
    for (const OutlinePart& part : parts) {
        const Vector3 low = part.Mesh->LocalBounds.Min(), high = part.Mesh->LocalBounds.Max();
        const Matrix4 toClip = viewProjection * part.Model;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of the counter choose low or high per axis: corner 5 (binary 101) is
            // high x, low y, high z.
            const Vector4 local((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                                (corner & 4) ? high.z : low.z, 1.0f);
            const Vector4 clip = toClip * local;
            // With w near or below zero the division would blow up or mirror the point, so the
            // rectangle falls back to the full target.
            if (clip.w <= 1e-4f) return {0, 0, width, height};
            minX = std::min(minX, clip.x / clip.w), maxX = std::max(maxX, clip.x / clip.w);
            minY = std::min(minY, clip.y / clip.w), maxY = std::max(maxY, clip.y / clip.w);
        }
    }
    auto pixel = [](float ndc, int size) {
        // Clamping first keeps far-off points within integer range. On 800 pixels −0.5 gives 200
        // and 0.5 gives 600, and the caller's + 1 makes the end exclusive. The end may be one past
        // the target; DrawOutlines trims its scissor for that.
        return static_cast<int>(std::floor((std::clamp(ndc, -1.0f, 1.0f) + 1.0f) * 0.5f * static_cast<float>(size)));
    };
    return {pixel(minX, width), pixel(minY, height), pixel(maxX, width) + 1, pixel(maxY, height) + 1};
}

namespace {

// Tests the rectangles after growing each by its margin. Spans 0..10 and 20..30 with margins of 5
// each merely touch (20 < 20 fails) and count as apart; with 6 each they meet.
bool Overlap(const std::array<int, 4>& a, int marginA, const std::array<int, 4>& b, int marginB) {
    const int reach = marginA + marginB;
    return a[0] < b[2] + reach && b[0] < a[2] + reach && a[1] < b[3] + reach && b[1] < a[3] + reach;
}

// Exact comparison is wanted here: a slot has one colour and one width, so even a slight
// difference needs another slot.
bool SameLook(const OutlineObject& a, const OutlineObject& b) { return a.Color == b.Color && a.Width == b.Width; }

}  // namespace

// Gives the objects from `begin` on a slot each, in their order, until one finds none; returns
// where that one is (the next set of passes starts there). Two objects share a slot only when
// they look alike and their reaches (rectangle and margin) are apart, so that a bit found near
// a pixel names one object. Where objects of different looks can meet, the later one takes a
// higher slot, so that compositing in slot order is compositing in the objects' order.
std::size_t Renderer::State::AssignOutlineSlots(std::size_t begin) {
    // Slots are opened in ascending order and stay contiguous from 0; SlotOwners remembers the
    // first object of each, whose look stands for the slot.
    int slots = 0;
    int widths = 0;
    // Comparing each object with its predecessors costs at most 256 × 255 / 2 = 32640 checks in a
    // batch.
    for (std::size_t i = begin; i < OutlineObjects.size() && i - begin < OUTLINE_BATCH_OBJECTS; ++i) {
        OutlineObject& object = OutlineObjects[i];
        std::uint32_t taken = 0;
        int lowest = 0;
        for (std::size_t j = begin; j < i; ++j) {
            const OutlineObject& other = OutlineObjects[j];
            // Neighbours out of reach put no limit on the choice, which is what lets distant
            // objects share a bit.
            if (!Overlap(object.Rect, object.Margin, other.Rect, other.Margin)) continue;
            taken |= 1u << other.Slot;
            // Objects red, blue, red that all overlap get slots 0, 1 and 2: the second red must
            // lie above the blue, so it cannot go back to slot 0. A fourth red far from them
            // shares slot 0.
            if (!SameLook(object, other)) lowest = std::max(lowest, other.Slot + 1);
        }
        int slot = lowest;
        // Looks upward for an open slot of the same look that no neighbour uses. It starts no
        // higher than the count of open slots, so it ends either on a usable one or exactly at the
        // next new one.
        while (slot < slots && (((taken >> slot) & 1u) != 0 || !SameLook(object, OutlineObjects[SlotOwners[static_cast<std::size_t>(slot)]])))
            ++slot;
        if (slot == slots) {
            bool newWidth = true;
            for (int s = 0; s < slots; ++s)
                if (OutlineObjects[SlotOwners[static_cast<std::size_t>(s)]].Width == object.Width) newWidth = false;
            // Out of slots or width classes: this object opens the next set of passes. The first
            // object of a batch never lands here, as both counts are still 0, so each call gets at
            // least one object further.
            if (slots == OUTLINE_SLOTS || (newWidth && widths == OUTLINE_WIDTH_CLASSES)) {
                SlotCount = slots;
                return i;
            }
            SlotOwners[static_cast<std::size_t>(slots++)] = i;
            widths += newWidth ? 1 : 0;
        }
        object.Slot = slot;
    }
    SlotCount = slots;
    return std::min(OutlineObjects.size(), begin + OUTLINE_BATCH_OBJECTS);
}

// Every outline of a frame in one mask pass, one row pass and one edge pass, unless more than
// 32 objects crowd together (then the later ones go in further sets of passes over the earlier
// ones). The mask holds each object's coverage of the screen as its slot's bit; the row pass
// keeps, per texel, the ORs of the runs of 2 to 16 texels that start there; the edge pass,
// over each object's screen rectangle, searches the disc of every width row by row in those
// runs and paints each pixel outside a slot's coverage but within its width of it. Exact in
// pixels whatever the mesh (flat-shaded cubes have no smooth normals for a shell to grow
// along), and the same picture as a mask and a pass per object: an outline still runs over a
// neighbouring selected object, and where outlines meet they composite in the objects' order.
// The stencil lets each pixel be shaded once although the rectangles overlap.
void Renderer::State::DrawOutlines(const Target& target, const Camera& camera, const Matrix4& viewProjection) {
    const Host* host = Host::TryCurrent();
    if (host == nullptr) return;
    OutlineObjects.clear();
    OutlineParts.clear();
    for (const Outline* outline : host->FindObjectsOfType<Outline>()) {
        // A width or alpha of zero would paint nothing, so such an outline takes no slot.
        if (!outline->Enabled() || outline->Width <= 0.0f || outline->Color.w <= 0.0f) continue;
        const std::size_t first = OutlineParts.size();
        // The outline covers the object and its descendants, collected here as one run of parts.
        OutlinePending.assign(1, &outline->Object());
        while (!OutlinePending.empty()) {
            const SceneObject* object = OutlinePending.back();
            OutlinePending.pop_back();
            // An inactive or dying object takes its whole subtree out, because its children are
            // never pushed.
            if (!object->ActiveInHierarchy() || object->IsDestroying()) continue;
            // Pushed before the layer and renderer tests below, so a child still counts when its
            // parent is on a masked layer or has no mesh.
            for (std::size_t i = 0; i < object->ChildCount(); ++i) OutlinePending.push_back(&object->Child(i));
            if (!InLayerMask(camera.CullingMask, object->Layer())) continue;
            const auto* renderer = object->GetComponent<MeshRenderer>();
            const auto* filter = object->GetComponent<MeshFilter>();
            if (renderer == nullptr || !renderer->Enabled() || filter == nullptr) continue;
            if (GpuMesh* mesh = Resolve(filter->SharedMesh()))
                OutlineParts.push_back({mesh, object->GetTransform().LocalToWorldMatrix()});
        }
        // With no part to show there is nothing to project, and no rectangle would make sense.
        if (OutlineParts.size() == first) continue;
        OutlineObject object{outline->Color, std::min(outline->Width, MAX_OUTLINE_WIDTH), first, OutlineParts.size()};
        const std::span<const OutlinePart> parts(OutlineParts.data() + first, OutlineParts.size() - first);
        object.Rect = ScreenBounds(parts, viewProjection, target.Width, target.Height);
        // A width of 2.5 is rounded up to 3, plus one pixel for the edge: margin 4. The search
        // radius further down is the margin less that one.
        object.Margin = static_cast<int>(std::ceil(object.Width)) + 1;
        OutlineObjects.push_back(object);
    }
    if (OutlineObjects.empty()) return;
    EnsureMask(target.Width, target.Height);

    // Without a depth test the mask holds the full silhouette, so an outline also shows where
    // other geometry stands in front. With culling off, mirrored models need no change of winding.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    // The material sampler would override the integer textures' nearest filtering and make them
    // unreadable, so unit 0 goes without a sampler until the end.
    glBindSampler(0, 0);
    for (std::size_t begin = 0; begin < OutlineObjects.size();) {
        const std::size_t end = AssignOutlineSlots(begin);
        // Each rectangle reaches Margin pixels past the projected bounds; the search reads as far
        // again beyond it, so the mask and its rows are made that much wider.
        int lowX = target.Width, lowY = target.Height, highX = 0, highY = 0, radius = 0;
        OutlineQuads.clear();
        for (std::size_t i = begin; i < end; ++i) {
            const OutlineObject& object = OutlineObjects[i];
            const auto [x0, y0, x1, y1] = object.Rect;
            const int margin = object.Margin;
            const float left = static_cast<float>(x0 - margin), bottom = static_cast<float>(y0 - margin);
            const float right = static_cast<float>(x1 + margin), top = static_cast<float>(y1 + margin);
            // Two triangles, twelve floats an object. These quads are what the edge pass shades.
            OutlineQuads.insert(OutlineQuads.end(), {left, bottom, right, bottom, right, top, left, bottom, right, top, left, top});
            // Take x0 = 100 and margin 4: the quad starts at 96, a search of radius 3 reads down
            // to 93, and the prepared area starts at 92.
            lowX = std::min(lowX, x0 - 2 * margin), lowY = std::min(lowY, y0 - 2 * margin);
            highX = std::max(highX, x1 + 2 * margin), highY = std::max(highY, y1 + 2 * margin);
            radius = std::max(radius, margin - 1);
        }
        // Trimmed to the target. The rectangles come from clamped coordinates and margins are at
        // least 2, so the scissor size below stays positive.
        lowX = std::max(lowX, 0), lowY = std::max(lowY, 0);
        highX = std::min(highX, target.Width), highY = std::min(highY, target.Height);
        std::array<Vector4, OUTLINE_SLOTS> colours{};
        std::array<GLuint, OUTLINE_WIDTH_CLASSES> classSlots{};
        std::array<float, OUTLINE_WIDTH_CLASSES> classWidths{};
        int classes = 0;
        // Gathers slots by width: widths 2, 4, 2 in slots 0 to 2 give class 0 the bits 101 and
        // class 1 the bits 010. AssignOutlineSlots has limited the distinct widths, so the class
        // index stays inside the arrays.
        for (int slot = 0; slot < SlotCount; ++slot) {
            const OutlineObject& owner = OutlineObjects[SlotOwners[static_cast<std::size_t>(slot)]];
            colours[static_cast<std::size_t>(slot)] = owner.Color;
            int c = 0;
            while (c < classes && classWidths[static_cast<std::size_t>(c)] != owner.Width) ++c;
            if (c == classes) classWidths[static_cast<std::size_t>(classes++)] = owner.Width;
            classSlots[static_cast<std::size_t>(c)] |= 1u << slot;
        }
        // Runs long enough for the widest interval, 2 × radius + 1 texels, in as few fetches as
        // their count allows.
        int layers = 1;
        while (layers < OUTLINE_ROW_LAYERS && (2 << layers) <= 2 * radius + 1) ++layers;

        // The viewport is still the target's from RenderInto, and the mask has the same size, so
        // coverage lines up pixel for pixel.
        glBindFramebuffer(GL_FRAMEBUFFER, MaskFramebuffer);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_SCISSOR_TEST);
        glScissor(lowX, lowY, highX - lowX, highY - lowY);
        const GLuint zero[4] = {0, 0, 0, 0};
        // Integer attachments need this call, as glClear is undefined for them. The scissor
        // confines it to the prepared area; older bits outside are not read.
        glClearBufferuiv(GL_COLOR, 0, zero);
        glDisable(GL_SCISSOR_TEST);
        // Where objects overlap, each adds its bit: slots 0 and 2 on one texel leave 1 | 4 = 5.
        // With a plain write the later object would wipe out the earlier one's coverage.
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(GL_OR);
        glUseProgram(MaskProgram);
        glUniformMatrix4fv(MaskViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        for (std::size_t i = begin; i < end; ++i) {
            const OutlineObject& object = OutlineObjects[i];
            glUniform1ui(MaskBit, 1u << object.Slot);
            for (std::size_t p = object.FirstPart; p < object.EndPart; ++p) {
                const OutlinePart& part = OutlineParts[p];
                glUniformMatrix4fv(MaskModel, 1, GL_FALSE, glm::value_ptr(part.Model));
                glBindVertexArray(part.Mesh->Vao);
                // Submesh ranges are contiguous, so the end of the last one is the total index
                // count and a single call covers the mesh.
                const SubMeshRange& last = part.Mesh->SubMeshes.back();
                glDrawElements(GL_TRIANGLES, last.Offset + last.Count, GL_UNSIGNED_INT, nullptr);
                ++Stats.DrawCalls;
            }
        }
        // Off before the row pass, whose results must replace the old rows rather than be ORed
        // into them, and before the edge pass, because a logic op suspends blending.
        glDisable(GL_COLOR_LOGIC_OP);

        // Rows over the cleared rectangle, which holds every texel the edge pass reads.
        glBindFramebuffer(GL_FRAMEBUFFER, RowsFramebuffer);
        glEnable(GL_SCISSOR_TEST);
        glScissor(lowX, lowY, highX - lowX, highY - lowY);
        glUseProgram(OutlineRowsProgram);
        glBindTexture(GL_TEXTURE_2D, MaskTexture);
        glUniform1i(RowsMask, 0);
        // For a radius of 3 the interval is 7 texels: the loop stops at two layers, since runs of
        // 4 cover it with two overlapping reads and runs of 8 would reach too far. ORing a texel
        // twice does no harm.
        glUniform1i(RowsLayers, layers);
        glBindVertexArray(EmptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisable(GL_SCISSOR_TEST);
        ++Stats.DrawCalls;

        glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
        // The frame began with a cleared stencil; a later set of passes starts from a cleared one too.
        if (begin > 0) glClear(GL_STENCIL_BUFFER_BIT);
        // The first quad to reach a pixel finds 0 and raises it; later quads there fail. Each
        // pixel's colour already combines the slots, so shading it again would blend the same
        // outline twice.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        glUseProgram(OutlineProgram);
        glBindTexture(GL_TEXTURE_2D, MaskTexture);
        // The rows go to unit 1, also without a sampler object, while the mask stays on unit 0.
        glActiveTexture(GL_TEXTURE1);
        glBindSampler(1, 0);
        glBindTexture(GL_TEXTURE_2D, RowsTexture);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(OutlineMask, 0);
        glUniform1i(OutlineRows, 1);
        glUniform4fv(OutlineColors, SlotCount, glm::value_ptr(colours.front()));
        glUniform1i(OutlineClassCount, classes);
        glUniform1uiv(OutlineClassSlots, classes, classSlots.data());
        glUniform1fv(OutlineClassWidths, classes, classWidths.data());
        glUniform1i(OutlineLayers, layers);
        glUniform2f(OutlineViewport, static_cast<float>(target.Width), static_cast<float>(target.Height));
        glEnable(GL_BLEND);
        // The shader's colours are premultiplied, so pixels it leaves transparent black keep what
        // was there.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(OutlineVao);
        glBindBuffer(GL_ARRAY_BUFFER, OutlineBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(OutlineQuads.size() * sizeof(float)), OutlineQuads.data(),
                     GL_STREAM_DRAW);
        // Two floats a vertex, so each object adds six vertices.
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(OutlineQuads.size() / 2));
        glDisable(GL_STENCIL_TEST);
        // Unbound, so that the next set's row pass never renders into a texture left bound.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        ++Stats.DrawCalls;
        begin = end;
    }
    // The overlay queues are drawn next and expect the material sampler on unit 0; DrawItems does
    // not bind it.
    glBindSampler(0, MaterialSampler);
}

// Builds the vertices and texture batches of the whole list first, then uploads once and draws
// batch by batch. Quads keep their list order, as later ones blend over earlier ones.
void Renderer::State::DrawUi(const Target& target, const UiDrawList& ui) {
    if (ui.Quads.empty()) return;
    std::vector<UiVertex>& vertices = UiVertices;
    vertices.clear();
    vertices.reserve(ui.Quads.size() * 6);
    auto& batches = UiBatches;
    batches.clear();
    for (const UiQuad& quad : ui.Quads) {
        const UiRect& r = quad.Rect;
        if (r.Width <= 0.0f || r.Height <= 0.0f || quad.Color.w <= 0.0f) continue;
        // Three cases: both sides positive clip the quad, a negative side drops it, and otherwise
        // a zero side means no clipping, passed to the shader as right and top of −1.
        const bool clipped = quad.Clip.Width > 0.0f && quad.Clip.Height > 0.0f;
        if (!clipped && (quad.Clip.Width < 0.0f || quad.Clip.Height < 0.0f)) continue;
        const float clip[4] = {quad.Clip.X, quad.Clip.Y, clipped ? quad.Clip.X + quad.Clip.Width : -1.0f,
                               clipped ? quad.Clip.Y + quad.Clip.Height : -1.0f};
        // Rotation turns the corners about the quad's centre: at 90° the offset (50, 10) of a 100
        // × 20 quad becomes (−10, 50).
        const Vector2 centre(r.X + r.Width * 0.5f, r.Y + r.Height * 0.5f);
        const float angle = glm::radians(quad.Rotation);
        const float c = std::cos(angle), s = std::sin(angle);
        auto corner = [&](float dx, float dy, float u, float v) {
            const float x = dx * r.Width * 0.5f, y = dy * r.Height * 0.5f;
            UiVertex vertex{centre.x + c * x - s * y, centre.y + s * x + c * y, u, v,
                            quad.Color.x, quad.Color.y, quad.Color.z, quad.Color.w,
                            clip[0], clip[1], clip[2], clip[3]};
            vertices.push_back(vertex);
        };
        const Vector4& uv = quad.Uv;
        // Two triangles share the diagonal from the lower-left to the upper-right corner. Uv holds
        // the lower-left coordinate in x and y and the upper-right one in z and w.
        corner(-1, -1, uv.x, uv.y);
        corner(1, -1, uv.z, uv.y);
        corner(1, 1, uv.z, uv.w);
        corner(-1, -1, uv.x, uv.y);
        corner(1, 1, uv.z, uv.w);
        corner(-1, 1, uv.x, uv.w);
        // Only neighbours with the same texture are merged, which preserves the order: images A,
        // A, B, A make three batches of 12, 6 and 6 vertices. Uploads happen here, before the
        // drawing state is set.
        const GLuint texture = Resolve(quad.Image);
        if (batches.empty() || batches.back().first != texture)
            batches.emplace_back(texture, 6);
        else
            batches.back().second += 6;
    }
    // If each quad was skipped, GL state stays as it was.
    if (vertices.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The same factors as the fade mode, so an opaque target keeps alpha 1 under translucent UI.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(UiProgram);
    glUniform2f(UiViewport, static_cast<float>(target.Width), static_cast<float>(target.Height));
    glUniform1i(UiTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    // Takes the place of the material sampler for the UI's textures; put back at the end.
    glBindSampler(0, UiSampler);
    glBindVertexArray(UiVao);
    glBindBuffer(GL_ARRAY_BUFFER, UiBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    // Batches lie in the buffer in the order they are drawn, so each starts where the previous one
    // ended.
    GLint first = 0;
    for (const auto& [texture, count] : batches) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLES, first, count);
        first += count;
        ++Stats.DrawCalls;
    }
    glBindSampler(0, MaterialSampler);
}

// Chooses where the scene is drawn: the target itself without multisampling, otherwise the shared
// multisampled one. RenderInto compares the addresses to learn whether a resolve is due, so the
// very same object must come back in the first case.
const Target& Renderer::State::SceneTarget(const Target& target) {
    if (MaxSamples == 0) glGetIntegerv(GL_MAX_SAMPLES, &MaxSamples);
    // The setting is limited to what the driver offers: 8 samples asked with a maximum of 4 gives
    // 4, and zero or less gives 1.
    const int samples = std::clamp(Settings.Samples, 1, std::max(MaxSamples, 1));
    if (samples <= 1) return target;
    // Main and Preview share these samples, so alternating between different sizes allocates anew
    // at each change.
    if (Multisampled.Width != target.Width || Multisampled.Height != target.Height || MultisampledSamples != samples) {
        Multisampled.Owned = true;
        Allocate(Multisampled, target.Width, target.Height, samples);
        MultisampledSamples = samples;
    }
    // Needed for windows only; an owned target has the samples' format and can be resolved into
    // directly.
    if (!target.Owned && (Resolved.Width != target.Width || Resolved.Height != target.Height)) {
        Resolved.Owned = true;
        Allocate(Resolved, target.Width, target.Height);
    }
    return Multisampled;
}

// The casters' depths from the key light into the shadow map, an orthographic box fitted around
// their bounds; false when nothing casts. Surfaces beyond the box's far side read as behind the
// casters, those before its near side as in front of them.
bool Renderer::State::DrawShadowMap(const Vector3& lightDirection) {
    // Expects a unit direction and sorted queues. It draws from the two scene queues, overlays
    // being left out, and finishes with its own framebuffer and viewport still set, which
    // RenderInto puts right.
    Casters.clear();
    for (const auto* queue : {&Queues[0], &Queues[1]})
        for (const DrawItem& item : *queue)
            if (item.Casts) Casters.push_back(&item);
    if (Casters.empty()) return false;
    // lookAt breaks down when the up vector is parallel to the view. Within about 8° of vertical
    // (cosine 0.99) the x axis is used instead.
    const Vector3 up = std::abs(lightDirection.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    // The eye can stay at the origin, because the box below is fitted in light space and takes up
    // any offset.
    const Matrix4 view = glm::lookAt(Vector3(0.0f), lightDirection, up);
    Vector3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const DrawItem* item : Casters) {
        const Vector3 a = item->Mesh->LocalBounds.Min(), b = item->Mesh->LocalBounds.Max();
        const Matrix4 toLight = view * item->Model;
        // Eight transformed corners of each local box: a looser fit than the vertices, but a cheap
        // one that cannot cut a caster off.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p(toLight * Vector4((corner & 1) ? b.x : a.x, (corner & 2) ? b.y : a.y, (corner & 4) ? b.z : a.z, 1.0f));
            low = glm::min(low, p), high = glm::max(high, p);
        }
    }
    // Square texels, with room around the casters for the penumbra search.
    const float side = std::max({high.x - low.x, high.y - low.y, 1e-3f});
    // The casters fill the inner 2048 − 2 × 16 = 2016 texels: a side of 4.032 gives texels of
    // 0.002 and a full map width of 2 × (2.016 + 0.032) = 4.096. The lower limit on the side keeps
    // a texel from becoming zero.
    const float texel = side / (static_cast<float>(SHADOW_SIDE) - 2.0f * SHADOW_BORDER_TEXELS);
    const float half = 0.5f * side + SHADOW_BORDER_TEXELS * texel;
    const Vector2 middle = 0.5f * (Vector2(low) + Vector2(high));
    // Keeps casters off the clipping planes and gives perfectly flat ones a depth range that is
    // not zero.
    const float depthPad = 0.01f + 0.01f * (high.z - low.z);
    // The view looks along −z, so distances are negated and the highest z is nearest. For z from
    // −5 to −1 the pad is 0.05 and the planes lie at 0.95 and 5.05.
    const float nearPlane = -high.z - depthPad, farPlane = -low.z + depthPad;
    const Matrix4 projection = glm::ortho(middle.x - half, middle.x + half, middle.y - half, middle.y + half, nearPlane, farPlane);
    const Matrix4 lightViewProjection = projection * view;

    // Made on the first frame that casts shadows; the map's size is fixed, so it is never
    // reallocated.
    if (ShadowFramebuffer == 0) {
        glGenTextures(1, &ShadowTexture);
        glBindTexture(GL_TEXTURE_2D, ShadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_SIDE, SHADOW_SIDE, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &ShadowFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, ShadowTexture, 0);
        // There is no colour attachment, and without these two calls GL 3.3 would call the
        // framebuffer incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        // A border at the far depth makes lookups outside the map find no caster, so surfaces
        // beyond the box stay lit.
        const float far[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glGenSamplers(1, &ShadowCompareSampler);
        glGenSamplers(1, &ShadowDepthSampler);
        for (GLuint sampler : {ShadowCompareSampler, ShadowDepthSampler}) {
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, far);
        }
        // Compared with linear filtering: each tap is itself a 2×2 blend of comparisons.
        glSamplerParameteri(ShadowCompareSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(ShadowCompareSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(ShadowCompareSampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // Gives 1, lit, where the receiver is no farther from the light than the stored depth.
        glSamplerParameteri(ShadowCompareSampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        // Raw depths are read unfiltered: an average across an edge would be the depth of no
        // surface at all.
        glSamplerParameteri(ShadowDepthSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(ShadowDepthSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
    glViewport(0, 0, SHADOW_SIDE, SHADOW_SIDE);
    // glClear respects the depth mask, so it has to be on before the clear below.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both faces: figures' meshes need not be closed.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on steep surfaces, so that a surface does not
    // shadow itself through rounding.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(ShadowProgram);
    glUniformMatrix4fv(ShadowViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    // Draws by submesh range, unlike the outline mask, since submeshes of one mesh can differ in
    // whether they cast.
    for (const DrawItem* item : Casters) {
        glUniformMatrix4fv(ShadowModel, 1, GL_FALSE, glm::value_ptr(item->Model));
        glBindVertexArray(item->Mesh->Vao);
        const SubMeshRange& range = item->Mesh->SubMeshes[static_cast<std::size_t>(item->SubMesh)];
        glDrawElements(GL_TRIANGLES, range.Count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(range.Offset) * sizeof(std::uint32_t)));
        ++Stats.DrawCalls;
    }
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Clip space to the map's [0, 1] cube.
    const Matrix4 toTexture = glm::translate(Matrix4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4(1.0f), Vector3(0.5f));
    const Matrix4 shadowMatrix = toTexture * lightViewProjection;
    // glUniform writes to the program in use, so the switch must come before these matrices and
    // scales.
    glUseProgram(MeshProgram);
    glUniformMatrix4fv(Mesh.ShadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    // An orthographic depth is linear, so the range converts stored differences to world distance:
    // 0.1 over a range of 4.1 is 0.41.
    glUniform2f(Mesh.ShadowScale, texel, farPlane - nearPlane);
    glUniform1f(Mesh.LightSpread, LIGHT_SPREAD);
    for (const auto& [unit, sampler] : {std::pair{SHADOW_TEXTURE_UNIT, ShadowCompareSampler},
                                        std::pair{SHADOW_DEPTH_TEXTURE_UNIT, ShadowDepthSampler}}) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // glBindSampler counts units from 0, whereas glActiveTexture wants the GL_TEXTURE0 enum;
        // mixing the two up raises a GL error.
        glBindSampler(static_cast<GLuint>(unit), sampler);
        glBindTexture(GL_TEXTURE_2D, ShadowTexture);
    }
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// Draws one complete frame into the target. Collecting comes before the shadow map, which picks
// its casters from the queues; opaque surfaces come before blended ones, which test against their
// depth; the UI comes last, on the resolved image.
void Renderer::State::RenderInto(Target& target, const Camera& camera, const UiDrawList* ui) {
    Stats = {};
    const Target& scene = SceneTarget(target);
    glBindFramebuffer(GL_FRAMEBUFFER, scene.Framebuffer);
    glViewport(0, 0, target.Width, target.Height);
    // Clears obey the scissor and the write masks, so these are reset before glClear in case
    // earlier code on a shared context changed them.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const Vector4& background = camera.BackgroundColor;
    glClearColor(background.x, background.y, background.z, background.w);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // The target's own aspect, not the screen's: previews render at sizes of their own.
    const float aspect = static_cast<float>(target.Width) / static_cast<float>(target.Height);
    const Matrix4 projection = glm::perspective(glm::radians(camera.FieldOfView), aspect, camera.NearClip,
                                                camera.FarClip);
    const Matrix4 viewProjection = projection * camera.WorldToCameraMatrix();
    const Vector3 eye = camera.GetTransform().Position();

    auto& [opaque, blended, overlayOpaque, overlayBlended] = Queues;
    // Emptied without giving up their storage.
    for (auto* queue : {&opaque, &blended, &overlayOpaque, &overlayBlended}) queue->clear();
    if (const Host* host = Host::TryCurrent()) {
        for (const MeshRenderer* renderer : host->FindObjectsOfType<MeshRenderer>()) {
            if (!renderer->Enabled()) continue;
            const SceneObject& object = renderer->Object();
            if (!InLayerMask(camera.CullingMask, object.Layer())) continue;
            const auto* filter = object.GetComponent<MeshFilter>();
            const auto& materials = renderer->Materials();
            if (filter == nullptr || materials.empty()) continue;
            GpuMesh* mesh = Resolve(filter->SharedMesh());
            if (mesh == nullptr) continue;
            const Matrix4 model = object.GetTransform().LocalToWorldMatrix();
            // The sign tells mirrored models apart, and the size tells whether the model can be
            // inverted.
            const float determinant = glm::determinant(glm::mat3(model));
            if (std::abs(determinant) < 1e-12f) continue;  // flattened to nothing
            // Sorting uses the centre of the bounds, since an object's origin may lie far from its
            // geometry.
            const Vector3 centre = Vector3(model * Vector4(mesh->LocalBounds.Center, 1.0f));
            ++Stats.ObjectsDrawn;
            for (std::size_t s = 0; s < mesh->SubMeshes.size(); ++s) {
                if (mesh->SubMeshes[s].Count == 0) continue;
                // The last material serves the remaining submeshes: three submeshes with two
                // materials use 0, 1 and 1.
                const Material* material = materials[std::min(s, materials.size() - 1)].get();
                if (material == nullptr) continue;
                // Fade and transparent surfaces cast too; overlays and unlit ones do not.
                const bool casts = renderer->CastShadows && !material->Overlay && material->Shader != ShaderKind::Unlit;
                DrawItem item{mesh, static_cast<int>(s), material, model, glm::distance(eye, centre), determinant < 0.0f, casts};
                const bool isBlended = material->Mode == RenderingMode::Fade || material->Mode == RenderingMode::Transparent;
                auto& queue = material->Overlay ? (isBlended ? overlayBlended : overlayOpaque) : (isBlended ? blended : opaque);
                queue.push_back(item);
            }
        }
    }
    // Opaque: grouped by material so that each material's state is set once; then by mesh.
    auto byMaterial = [](const DrawItem& a, const DrawItem& b) {
        // std::less gives a total order for unrelated pointers, which the built-in comparison does
        // not promise and std::sort needs.
        if (a.Surface != b.Surface) return std::less<const Material*>()(a.Surface, b.Surface);
        return std::less<const GpuMesh*>()(a.Mesh, b.Mesh);
    };
    auto backToFront = [](const DrawItem& a, const DrawItem& b) { return a.Distance > b.Distance; };
    std::sort(opaque.begin(), opaque.end(), byMaterial);
    // Submeshes of one object have equal distances. The stable sort keeps them in submesh order,
    // so their blending does not flicker between frames.
    std::stable_sort(blended.begin(), blended.end(), backToFront);
    std::sort(overlayOpaque.begin(), overlayOpaque.end(), byMaterial);
    std::stable_sort(overlayBlended.begin(), overlayBlended.end(), backToFront);

    // Normalising a zero vector would give NaN in the lighting and in the shadow matrix; such a
    // light shines straight down instead.
    const Vector3 lightDirection =
        glm::length(Lighting.Direction) > 1e-6f ? glm::normalize(Lighting.Direction) : Vector3(0.0f, -1.0f, 0.0f);
    // With shadows off, or nothing to cast them, the map is not drawn and the shader is told so
    // below.
    const bool shadows = Settings.Shadows && DrawShadowMap(lightDirection);
    // The shadow pass may have changed framebuffer, viewport and program, so they are set again
    // here.
    glBindFramebuffer(GL_FRAMEBUFFER, scene.Framebuffer);
    glViewport(0, 0, target.Width, target.Height);
    glUseProgram(MeshProgram);
    glUniform1i(Mesh.Shadows, shadows ? 1 : 0);
    // Set even without shadows: sampler uniforms start at unit 0, where the compared sampler would
    // clash in type with the surface texture and the draws would fail.
    glUniform1i(Mesh.ShadowMap, SHADOW_TEXTURE_UNIT);
    glUniform1i(Mesh.ShadowDepth, SHADOW_DEPTH_TEXTURE_UNIT);
    glUniformMatrix4fv(Mesh.ViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(Mesh.LightDirection, 1, glm::value_ptr(lightDirection));
    glUniform3fv(Mesh.LightColor, 1, glm::value_ptr(Lighting.Color));
    glUniform3fv(Mesh.Ambient, 1, glm::value_ptr(Lighting.Ambient));
    glUniform3fv(Mesh.CameraPosition, 1, glm::value_ptr(eye));
    glUniform1i(Mesh.Texture, 0);
    // Called while unit 0 is active, since it binds and unbinds the cube map on the active unit.
    // Its lasting binding follows on a unit of its own.
    EnsureEnvironment();
    glActiveTexture(GL_TEXTURE0 + ENVIRONMENT_TEXTURE_UNIT);
    glBindSampler(ENVIRONMENT_TEXTURE_UNIT, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, EnvironmentTexture);
    glUniform1i(Mesh.Environment, ENVIRONMENT_TEXTURE_UNIT);
    // The index of the smallest mip: log2(32) = 5, for the levels 32, 16, 8, 4, 2 and 1.
    glUniform1f(Mesh.EnvironmentLods, std::log2(static_cast<float>(ENVIRONMENT_SIDE)));
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, MaterialSampler);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    DrawItems(opaque);
    // Blended surfaces lying on opaque ones (detected planes on the room's floor and table) would
    // fight over depth; pulling them a little toward the camera lets the overlay win cleanly.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    DrawItems(blended);
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Drawn into the multisampled scene, ahead of the overlays, so that these stay on top of the
    // outlines.
    if (camera.DrawsOutlines) DrawOutlines(scene, camera, viewProjection);

    if (!overlayOpaque.empty() || !overlayBlended.empty()) {
        // The gizmo sorts against itself only: nearer scene geometry must not hide it.
        glBindFramebuffer(GL_FRAMEBUFFER, scene.Framebuffer);
        // Blended materials leave depth writes off and the outline pass disables depth test and
        // culling, so each is restored. The clear would do nothing with the mask off.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(MeshProgram);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        DrawItems(overlayOpaque);
        DrawItems(overlayBlended);
    }
    if (&scene != &target) {
        // A window's framebuffer takes the samples through an image of the samples' format.
        const Target& resolved = target.Owned ? target : Resolved;
        // A multisample resolve requires equal rectangles and matching colour formats. Hence a
        // window goes in two steps: samples into Resolved, then an ordinary copy into the window.
        auto blit = [&](const Target& from, const Target& to) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, from.Framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.Framebuffer);
            glBlitFramebuffer(0, 0, from.Width, from.Height, 0, 0, to.Width, to.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        };
        blit(scene, resolved);
        if (&resolved != &target) blit(resolved, target);
        // The copies left separate read and draw bindings; both now return to the target.
        glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
    }
    // Text and images are drawn at one sample a pixel and do not pass through the resolve.
    if (ui != nullptr) DrawUi(target, *ui);

    // Leaves depth writes on and blending off, so code that shares the context does not inherit
    // the last material's state.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    // Last, because the queues and outline parts hold pointers into the mesh cache until the
    // drawing is over.
    Sweep();
}

// Returns the target's pixels with the top row first. glReadPixels into client memory waits until
// the drawing has finished.
RgbaImage Renderer::State::Read(const Target& target) {
    RgbaImage image(target.Width, target.Height);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
    // A window is read from its back buffer, so this belongs before the buffers are swapped.
    if (!target.Owned) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(image.Rgba.size());
    glReadPixels(0, 0, target.Width, target.Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const std::size_t row = static_cast<std::size_t>(target.Width) * 4u;
    // GL delivers the bottom row first: of three rows, image row 0 is taken from row 2.
    for (int y = 0; y < target.Height; ++y)
        std::memcpy(image.Rgba.data() + static_cast<std::size_t>(y) * row,
                    bottomUp.data() + static_cast<std::size_t>(target.Height - 1 - y) * row, row);
    return image;
}

// ---- public interface -------------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<State> state) : _state(std::move(state)) {}

// GL objects are deleted only if the context can be made current; otherwise the delete calls would
// reach another context or none. With a foreign context its owner must still have it current here.
Renderer::~Renderer() {
    if (_state && _state->MakeCurrent()) _state->ReleaseAll();
}

// Throws for a bad size, but returns null with a logged reason when the context, the GL version, a
// shader or the framebuffer fails.
std::unique_ptr<Renderer> Renderer::CreateOffscreen(int width, int height) {
    CheckSize(width, height, "Renderer::CreateOffscreen");
    auto state = std::make_unique<State>();
    std::string error;
    state->Context = EglContext::Create(error);
    if (state->Context == nullptr) {
        Log::Error("Renderer: no off-screen OpenGL context: " + error +
                   " (install Mesa's EGL and DRI drivers; LIBGL_ALWAYS_SOFTWARE=1 forces llvmpipe)");
        return nullptr;
    }
    if (!state->Initialise(error)) {
        Log::Error("Renderer: " + error);
        // Released by hand, as destroying the state frees no GL objects.
        state->ReleaseAll();
        return nullptr;
    }
    // Ownership must be set before Allocate, which would otherwise just note the size. Preview
    // gets its storage at the first RenderToImage.
    state->Main.Owned = true;
    state->Preview.Owned = true;
    try {
        Allocate(state->Main, width, height);
    } catch (const std::runtime_error& fault) {
        Log::Error(fault.what());
        state->ReleaseAll();
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(state)));
}

// Draws into framebuffer 0 of a context the caller owns. Context stays null, so later calls trust
// the caller to have it current.
std::unique_ptr<Renderer> Renderer::CreateForCurrentContext(int width, int height) {
    CheckSize(width, height, "Renderer::CreateForCurrentContext");
    // With no context current epoxy reports version 0 rather than failing.
    if (epoxy_gl_version() == 0) {
        Log::Error("Renderer: no OpenGL context is current on this thread; make the window's context current first");
        return nullptr;
    }
    auto state = std::make_unique<State>();
    std::string error;
    if (!state->Initialise(error)) {
        Log::Error("Renderer: " + error);
        state->ReleaseAll();
        return nullptr;
    }
    state->Main.Owned = false;
    state->Preview.Owned = true;
    // Merely records the size, because Main belongs to the window.
    Allocate(state->Main, width, height);
    return std::unique_ptr<Renderer>(new Renderer(std::move(state)));
}

// Draws into Main. Nothing is presented: with a window, swapping the buffers is left to the
// caller.
void Renderer::Render(const Camera& camera, const UiDrawList* ui) {
    if (!_state->MakeCurrent()) {
        Log::Error("Renderer::Render: could not make the renderer's context current");
        return;
    }
    _state->RenderInto(_state->Main, camera, ui);
}

// Gives an empty image when the context cannot be made current.
RgbaImage Renderer::ReadPixels() {
    if (!_state->MakeCurrent()) return {};
    return _state->Read(_state->Main);
}

// Draws into the separate Preview target, so the pixels of Main are kept, though LastFrameStats
// then describes this frame. Storage is reused while the size stays the same.
RgbaImage Renderer::RenderToImage(const Camera& camera, int width, int height, const UiDrawList* ui) {
    CheckSize(width, height, "Renderer::RenderToImage");
    if (!_state->MakeCurrent()) return {};
    if (_state->Preview.Width != width || _state->Preview.Height != height) Allocate(_state->Preview, width, height);
    _state->RenderInto(_state->Preview, camera, ui);
    return _state->Read(_state->Preview);
}

// Blocks until the commands issued so far have been completed, for instance before a time
// measurement.
void Renderer::Finish() {
    if (_state->MakeCurrent()) glFinish();
}

// Changes Main alone; the multisampled, mask and resolve storage follows in the next frame that
// needs it. An off-screen Main loses its picture. If the context cannot be made current, the old
// size stays in force.
void Renderer::Resize(int width, int height) {
    CheckSize(width, height, "Renderer::Resize");
    if (width == _state->Main.Width && height == _state->Main.Height) return;
    if (!_state->MakeCurrent()) return;
    Allocate(_state->Main, width, height);
}

int Renderer::Width() const { return _state->Main.Width; }
int Renderer::Height() const { return _state->Main.Height; }
// Changes take effect with the next frame; EnsureEnvironment notices new environment colours by
// itself.
SceneLighting& Renderer::Lighting() { return _state->Lighting; }
// Values are not checked here. The sample count is limited each time it is used, so the stored
// number may exceed what the driver gives.
RenderSettings& Renderer::Settings() { return _state->Settings; }
// Counts from the latest frame, whether it went to Main or to an image; they are reset when the
// next one begins.
const RenderStats& Renderer::LastFrameStats() const { return _state->Stats; }
// May include meshes that died after the last frame, as entries are dropped only when a frame
// ends.
std::size_t Renderer::CachedMeshCount() const { return _state->Meshes.size(); }
std::size_t Renderer::CachedTextureCount() const { return _state->Textures.size(); }

}  // namespace Kelvo3D::Platform
