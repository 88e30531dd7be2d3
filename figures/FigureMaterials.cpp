#include "figures/FigureMaterials.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "document/DocumentError.h"
#include "document/DocumentJson.h"
#include "figures/MaterialResources.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Resources.h"
#include "platform/render/ColorParse.h"

namespace Kelvo3D::Figures {
namespace {

using Document::KelvoMaterialType;
using Platform::Material;

static_assert(FigureMaterials::ROOT_PATH == MaterialResources::ROOT_PATH);

struct Catalogue {
    std::map<KelvoMaterialType, std::shared_ptr<Material>> Materials;
    std::shared_ptr<Material> Default;
    std::shared_ptr<Material> Transparent;
    std::shared_ptr<Material> Select;
    Document::FigureMaterialData Data;
};

struct State {
    bool Initialized = false;
    Catalogue Built;
};

State& CurrentState() { return Platform::Host::Current().State<State>(); }

[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error("FigureMaterials: " + message);
}

std::string ReadCatalogueText(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        Fail("cannot read " + path.string() + ": not found or not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path.string());
    // One byte past the limit tells an over-long file from one exactly at it, whatever the
    // directory entry claims about the size.
    std::string text(FigureMaterials::MAX_CATALOGUE_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) Fail("cannot read " + path.string());
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > FigureMaterials::MAX_CATALOGUE_BYTES)
        Fail(path.string() + " is larger than " + std::to_string(FigureMaterials::MAX_CATALOGUE_BYTES) +
             " bytes");
    return text;
}

std::string IdText(KelvoMaterialType id) {
    return std::to_string(static_cast<std::int32_t>(id));
}

Catalogue Build() {
    Catalogue catalogue;
    catalogue.Default = MaterialResources::Load(MaterialResources::DEFAULT_PATH);
    catalogue.Transparent = MaterialResources::Load(MaterialResources::TRANSPARENT_PATH);
    catalogue.Select = MaterialResources::Load(MaterialResources::SELECT_PATH);

    const std::filesystem::path path =
        Platform::Resources::DataPath() / std::string(FigureMaterials::CATALOGUE_FILE);
    const std::string text = ReadCatalogueText(path);
    try {
        catalogue.Data = Document::FromJson<Document::FigureMaterialData>(text);
    } catch (const Document::DocumentError& error) {
        Fail(path.string() + ": " + error.what());
    }

    std::set<KelvoMaterialType> seen;
    auto claim = [&](KelvoMaterialType id) {
        if (!seen.insert(id).second) Fail(path.string() + ": id " + IdText(id) + " occurs more than once");
    };

    for (const Document::MaterialData& entry : catalogue.Data.Materials) {
        claim(entry.Id);
        auto material = MaterialResources::Load(std::string(FigureMaterials::ROOT_PATH) + entry.Material);
        if (!material)
            Platform::Log::Warning("FigureMaterials: no material resource '" +
                                   std::string(FigureMaterials::ROOT_PATH) + entry.Material + "' for id " +
                                   IdText(entry.Id) + "; figures of that type keep their own look");
        catalogue.Materials[entry.Id] = std::move(material);
    }

    // Without the default resource a colour still needs a base; a plain standard material is the
    // closest thing to the default look.
    const Material colourBase = catalogue.Default ? *catalogue.Default : Material{};
    for (const Document::ColorData& entry : catalogue.Data.Colors) {
        claim(entry.Id);
        const auto colour = Platform::TryParseHtmlColor(entry.Color);
        if (!colour) {
            // Black would look like a deliberate choice; leaving the type out keeps figures in
            // the look they already have.
            Platform::Log::Warning("FigureMaterials: colour '" + entry.Color + "' of id " + IdText(entry.Id) +
                                   " is not HTML colour notation; the type is left out of the catalogue");
            continue;
        }
        auto material = std::make_shared<Material>(colourBase);
        // One word, as material names end up in exported files ("usemtl Color3").
        const int id = static_cast<int>(entry.Id);
        material->Name = id >= 100 && id <= 108 ? "Color" + (id == 100 ? std::string() : std::to_string(id - 100))
                                                : "Color_" + IdText(entry.Id);
        material->Color = *colour;
        catalogue.Materials[entry.Id] = std::move(material);
    }
    return catalogue;
}

}  // namespace

Platform::Task<void> FigureMaterials::Initialize() {
    // The whole build runs without suspending, so two callers in the same frame (start-up awaiting
    // it, a menu starting it without waiting) can never both build: the first one finishes before
    // the second one looks at the flag. Building into a local catalogue and committing at the end
    // keeps a failed build from leaving half a catalogue behind.
    if (CurrentState().Initialized) co_return;
    MaterialResources::RegisterBuiltIns();
    Catalogue built = Build();
    State& state = CurrentState();
    state.Built = std::move(built);
    state.Initialized = true;
    co_return;
}

bool FigureMaterials::IsInitialized() {
    return CurrentState().Initialized;
}

bool FigureMaterials::TryGetMaterial(KelvoMaterialType materialType, std::shared_ptr<Material>& material) {
    const auto& materials = CurrentState().Built.Materials;
    const auto found = materials.find(materialType);
    if (found == materials.end()) return false;
    material = found->second;
    return true;
}

std::shared_ptr<Material> FigureMaterials::DefaultMaterial() {
    return CurrentState().Built.Default;
}
std::shared_ptr<Material> FigureMaterials::TransparentMaterial() {
    return CurrentState().Built.Transparent;
}
std::shared_ptr<Material> FigureMaterials::SelectMaterial() {
    return CurrentState().Built.Select;
}
const Document::FigureMaterialData& FigureMaterials::Data() {
    return CurrentState().Built.Data;
}

}  // namespace Kelvo3D::Figures
