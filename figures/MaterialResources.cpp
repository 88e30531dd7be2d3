/*
 * Builds the figure materials in code and offers them through the current host's assets. A table
 * pairs each name with a factory; registration wraps every factory in an asset stored under the
 * root path, and a lookup by full path has that asset run its factory when first asked. The table
 * and the name list live for the whole process, while finished materials are kept by the assets of
 * one host. Loading does not register anything, so registration has to come first for a built-in
 * to be found.
 */
#include "figures/MaterialResources.h"

#include <string>
#include <utility>

#include "figures/ProceduralTextures.h"
#include "platform/host/Host.h"

namespace Kelvo3D::Figures {
namespace {

using Platform::Material;
using Platform::RenderingMode;
using Platform::ShaderKind;

// Name is a view and owns no text, so an entry needs a name that outlives the table, as the string
// literals below do.
struct BuiltIn {
    std::string_view Name;
    MaterialAsset::Factory Make;
};

// The material carries its full resource path as its name: "Wood" becomes "FigureMaterials/Wood",
// the same string registration uses as the key.
std::shared_ptr<Material> Named(std::string_view name) {
    auto material = std::make_shared<Material>();
    material->Name = std::string(MaterialResources::ROOT_PATH) + std::string(name);
    return material;
}

std::shared_ptr<Material> Textured(std::string_view name, std::shared_ptr<Platform::Texture> texture,
                                   float metallic, float smoothness) {
    auto material = Named(name);
    material->MainTexture = std::move(texture);
    material->Metallic = metallic;
    material->Smoothness = smoothness;
    return material;
}

// Holds factories, not materials, so building the table paints no texture. A new entry without a
// texture must also be excluded in TexturedNames, which would otherwise list it.
const std::vector<BuiltIn>& BuiltIns() {
    static const std::vector<BuiltIn> builtIns{
        {"default",
         [] {
             auto material = Named("default");
             material->Color = {0.78f, 0.78f, 0.80f, 1.0f};
             material->Smoothness = 0.4f;
             return material;
         }},
        {"transparent",
         [] {
             auto material = Named("transparent");
             material->Mode = RenderingMode::Fade;
             material->Color = {1.0f, 1.0f, 1.0f, 0.3f};
             material->Smoothness = 0.2f;
             return material;
         }},
        {"select",
         [] {
             // Unlit so the picked face reads as a flat highlight under any lighting.
             auto material = Named("select");
             material->Shader = ShaderKind::Unlit;
             material->Color = {1.0f, 0.72f, 0.12f, 1.0f};
             return material;
         }},
        {"Brick", [] { return Textured("Brick", ProceduralTextures::Brick(), 0.0f, 0.15f); }},
        {"EggShell", [] { return Textured("EggShell", ProceduralTextures::EggShell(), 0.0f, 0.35f); }},
        {"Metal", [] { return Textured("Metal", ProceduralTextures::BrushedMetal(), 0.9f, 0.7f); }},
        {"Water",
         [] {
             auto material = Textured("Water", ProceduralTextures::Water(), 0.0f, 0.95f);
             material->Mode = RenderingMode::Fade;
             material->Color = {1.0f, 1.0f, 1.0f, 0.8f};
             return material;
         }},
        {"Wood", [] { return Textured("Wood", ProceduralTextures::Wood(), 0.0f, 0.3f); }},
        {"Ceramic", [] { return Textured("Ceramic", ProceduralTextures::CeramicTiles(), 0.0f, 0.85f); }},
        {"Plastic",
         [] {
             auto material = Textured("Plastic", ProceduralTextures::Plastic(), 0.0f, 0.75f);
             // The red of its palette swatch (the moulding's white texture is 0.93).
             material->Color = {0.86f, 0.26f, 0.31f, 1.0f};
             return material;
         }},
        {"Curriculum_Pancam",
         [] { return Textured("Curriculum_Pancam", ProceduralTextures::LabelledGrid(), 0.0f, 0.2f); }},
        {"Curriculum_Rat",
         [] { return Textured("Curriculum_Rat", ProceduralTextures::ColourDiagram(), 0.0f, 0.2f); }},
    };
    return builtIns;
}

// Host state is looked up by type, so the flag gets a type of its own instead of being a bare
// bool.
struct BuiltInsRegistered {
    bool Done = false;
};

}  // namespace

MaterialAsset::MaterialAsset(Factory factory) : _factory(std::move(factory)) {}

// With no factory set, Get hands back exactly this material, even when it is null.
MaterialAsset::MaterialAsset(std::shared_ptr<Platform::Material> material) : _material(std::move(material)) {}

std::shared_ptr<Platform::Material> MaterialAsset::Get() {
    // The exchange empties the member before the factory runs, so it runs at most once; if it
    // returns null, later calls return null too instead of trying again.
    if (!_material && _factory) _material = std::exchange(_factory, nullptr)();
    return _material;
}

void MaterialResources::RegisterBuiltIns() {
    // Once per host, so that every new host (tests make many) gets its own fresh assets.
    Platform::Host& host = Platform::Host::Current();
    // Must stay a reference: a copy would leave the host's flag unset, and every call would
    // register again.
    bool& registered = host.State<BuiltInsRegistered>().Done;
    if (registered) return;
    registered = true;

    auto& assets = host.GetResources().Assets;
    for (const BuiltIn& builtIn : BuiltIns()) {
        std::string path = std::string(ROOT_PATH) + std::string(builtIn.Name);
        if (assets.contains(path)) continue;
        // The factory is copied, which leaves the table intact for the next host.
        Platform::Resources::RegisterAsset(std::move(path), std::make_shared<MaterialAsset>(builtIn.Make));
    }
}

std::shared_ptr<Platform::Material> MaterialResources::Load(std::string_view path) {
    auto& assets = Platform::Host::Current().GetResources().Assets;
    const auto found = assets.find(path);
    if (found == assets.end()) return nullptr;
    // Assets of other kinds share this map; for those, and for an empty pointer, the cast gives
    // null.
    auto* asset = dynamic_cast<MaterialAsset*>(found->second.get());
    return asset ? asset->Get() : nullptr;
}

// Lists the table's names in table order, whatever the host's assets currently hold.
const std::vector<std::string_view>& MaterialResources::TexturedNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> result;
        for (const BuiltIn& builtIn : BuiltIns())
            if (builtIn.Name != "default" && builtIn.Name != "transparent" && builtIn.Name != "select")
                result.push_back(builtIn.Name);
        return result;
    }();
    return names;
}

}  // namespace Kelvo3D::Figures
