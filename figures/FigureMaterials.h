#pragma once
// The catalogue of figure looks: which material a KelvoMaterialType shows, built once per run from
// "Data/FigureMaterials.json" in the packaged data folder and the material resources under
// ROOT_PATH, plus the three state materials every figure uses (its own default look, the
// see-through look of inactive figures and the highlight of a picked face).
//
// Textured entries are the shared resource materials; colour entries are copies of the default
// material in the entry's colour. Every entry of the file is in the catalogue whatever its `use`
// flag says (that flag is for the palette), so an old figure of an unoffered type still shows.
//
// Not a material cache for anything else, and never changed after it is built: figures copy
// before they modify. The state belongs to the current host; a new host starts empty.

#include <cstddef>
#include <memory>
#include <string_view>

#include "document/FigureMaterialData.h"
#include "document/KelvoMaterialType.h"
#include "platform/render/Material.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Figures {

class FigureMaterials {
public:
    static constexpr std::string_view ROOT_PATH = "FigureMaterials/";
    static constexpr std::string_view CATALOGUE_FILE = "Data/FigureMaterials.json";
    static constexpr std::size_t MAX_CATALOGUE_BYTES = 1u << 20;

    // Builds the catalogue unless this run already has it. Fails (std::runtime_error naming the
    // file, or the id) when the file is missing, larger than MAX_CATALOGUE_BYTES or not a
    // FigureMaterialData record, or when an id occurs twice across materials and colours; the
    // catalogue then stays unbuilt and a later call tries again. A colour that is not HTML
    // notation leaves its type out of the catalogue, with a warning.
    static Platform::Task<void> Initialize();
    static bool IsInitialized();

    // Whether the catalogue has an entry for the type; `material` is that entry, which is null
    // when its resource was missing. `material` is left alone when there is no entry.
    static bool TryGetMaterial(Document::KelvoMaterialType materialType,
                               std::shared_ptr<Platform::Material>& material);

    // Null until Initialize has succeeded (or when the resource was missing).
    static std::shared_ptr<Platform::Material> DefaultMaterial();
    static std::shared_ptr<Platform::Material> TransparentMaterial();
    static std::shared_ptr<Platform::Material> SelectMaterial();

    // The parsed catalogue file; empty until Initialize has succeeded.
    static const Document::FigureMaterialData& Data();
};

}  // namespace Kelvo3D::Figures
