/*
 * Feeds everything that decides a frame's picture into one running 64-bit hash, in a fixed
 * sequence: screen size, camera, mesh renderers with their meshes and materials, outlines, then UI
 * quads. Meshes and textures enter as address plus version, so a content change shows only if the
 * version moves with it. The hash keeps no state between calls; comparing results is up to the
 * caller.
 */
#include "apps/designer/FrameFingerprint.h"

#include <cstring>
#include <type_traits>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Outline.h"
#include "platform/render/UiDrawList.h"

namespace Kelvo3D::Desktop {
namespace {

// FNV-1a over the values' bytes: fast, and a collision only delays a frame to the next change.
class Hasher {
public:
    // Each byte goes in by xor and then multiply, so the order of the Add calls matters: the same
    // values added in another order give another result.
    template <typename T>
    void Add(const T& value) {
        // Copying out the bytes with memcpy is only defined for such types. It also stops a string
        // or a vector from being hashed by its internal pointers.
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (const unsigned char byte : bytes) {
            _hash ^= byte;
            _hash *= 0x100000001b3ull;
        }
    }
    void AddPointer(const void* pointer) { Add(reinterpret_cast<std::uintptr_t>(pointer)); }
    void AddTexture(const Platform::Texture* texture) {
        AddPointer(texture);
        // A null texture still adds its null address, so removing a picture changes the hash.
        if (texture) Add(texture->Version());
    }
    std::uint64_t Value() const { return _hash; }

private:
    std::uint64_t _hash = 0xcbf29ce484222325ull;
};

// A material property that affects drawing has to be added here as well, or changing it alone
// would leave the fingerprint the same and the window would not redraw.
void AddMaterial(Hasher& h, const Platform::Material* material) {
    h.AddPointer(material);
    if (!material) return;
    h.Add(material->Shader);
    h.Add(material->Mode);
    h.Add(material->Color);
    h.AddTexture(material->MainTexture.get());
    h.Add(material->Tiling);
    h.Add(material->Metallic);
    h.Add(material->Smoothness);
    h.Add(material->SpecularColor);
    h.Add(material->AlphaCutoff);
    h.Add(material->Overlay);
}

}  // namespace

std::uint64_t FrameFingerprint(const Platform::Host& host, const Platform::Camera* camera, const Platform::UiDrawList& ui) {
    Hasher h;
    h.Add(Platform::Screen::Width());
    h.Add(Platform::Screen::Height());
    h.AddPointer(camera);
    if (camera) {
        h.Add(camera->GetTransform().LocalToWorldMatrix());
        h.Add(camera->FieldOfView);
        h.Add(camera->NearClip);
        h.Add(camera->FarClip);
        h.Add(camera->BackgroundColor);
        h.Add(camera->CullingMask);
    }
    // Objects are hashed in the order the host returns them, so a different order alone gives a
    // new fingerprint.
    for (const Platform::MeshRenderer* renderer : host.FindObjectsOfType<Platform::MeshRenderer>()) {
        const Platform::SceneObject& object = renderer->Object();
        h.AddPointer(renderer);
        h.Add(renderer->Enabled());
        h.Add(object.Layer());
        h.Add(object.GetTransform().LocalToWorldMatrix());
        if (const auto* filter = object.GetComponent<Platform::MeshFilter>()) {
            const Platform::Mesh* mesh = filter->SharedMesh().get();
            h.AddPointer(mesh);
            if (mesh) h.Add(mesh->Version());
        }
        // Takes the materials as the renderer will draw them, slot by slot.
        for (std::size_t slot = 0; slot < renderer->DrawnSlots(); ++slot) AddMaterial(h, renderer->DrawnMaterial(slot));
    }
    for (const Platform::Outline* outline : host.FindObjectsOfType<Platform::Outline>()) {
        h.AddPointer(outline);
        h.Add(outline->Shown());
        h.Add(outline->Color);
        h.Add(outline->Width);
    }
    h.Add(ui.Quads.size());
    for (const Platform::UiQuad& quad : ui.Quads) {
        h.Add(quad.Rect);
        h.Add(quad.Color);
        h.AddTexture(quad.Image.get());
        h.Add(quad.Uv);
        h.Add(quad.Clip);
        h.Add(quad.Rotation);
    }
    return h.Value();
}

}  // namespace Kelvo3D::Desktop
