#pragma once
// The built-in figure materials as resources of the current host: the three state looks
// ("FigureMaterials/default", "/transparent", "/select") and one textured material per catalogue
// name ("FigureMaterials/Brick", "/EggShell", "/Metal", "/Water", "/Wood", "/Ceramic", "/Plastic",
// "/Curriculum_Pancam", "/Curriculum_Rat").
//
// Each is stored as a MaterialAsset that paints its texture on first use and keeps the material for
// the rest of the run, so a run that never shows wood never paints wood. This is where materials
// come from, not which type shows which: that is the catalogue's business (FigureMaterials).

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/Resources.h"
#include "platform/render/Material.h"

namespace Kelvo3D::Figures {

class MaterialAsset final : public Platform::Asset {
public:
    using Factory = std::function<std::shared_ptr<Platform::Material>()>;

    explicit MaterialAsset(Factory factory);
    explicit MaterialAsset(std::shared_ptr<Platform::Material> material);

    // Made on the first call; the same material afterwards.
    std::shared_ptr<Platform::Material> Get();

private:
    Factory _factory;
    std::shared_ptr<Platform::Material> _material;
};

class MaterialResources {
public:
    static constexpr std::string_view ROOT_PATH = "FigureMaterials/";
    static constexpr std::string_view DEFAULT_PATH = "FigureMaterials/default";
    static constexpr std::string_view TRANSPARENT_PATH = "FigureMaterials/transparent";
    static constexpr std::string_view SELECT_PATH = "FigureMaterials/select";

    // Stores every built-in material in the current host's resources, once per run: later calls do
    // nothing, so a resource that was removed or replaced after the first call stays that way.
    // A path already holding an asset keeps it (start-up code may supply its own).
    static void RegisterBuiltIns();

    // The material stored under exactly `path`, or null when nothing, or no material, is there.
    static std::shared_ptr<Platform::Material> Load(std::string_view path);

    // The names after ROOT_PATH of the built-in textured materials.
    static const std::vector<std::string_view>& TexturedNames();
};

}  // namespace Kelvo3D::Figures
