/*
 * Stores object factories and assets by path in the current host's registry, and works out the
 * data folders. Register and RegisterAsset fill the maps that Has, Instantiate and Assets read, so
 * what one host registers stays in its own registry. PersistentDataPath also has an answer when
 * there is no current host.
 */
#include "platform/host/Resources.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/host/Host.h"
#include "platform/host/Preferences.h"

namespace Kelvo3D::Platform {

void Resources::Register(std::string path, ObjectFactory factory) {
    // A second registration under the same path replaces the first.
    Host::Current().GetResources().Factories[std::move(path)] = std::move(factory);
}

bool Resources::Has(std::string_view path) {
    const auto& factories = Host::Current().GetResources().Factories;
    return factories.find(path) != factories.end();
}

SceneObject& Resources::Instantiate(std::string_view path) {
    Host& host = Host::Current();
    const auto& factories = host.GetResources().Factories;
    auto it = factories.find(path);
    if (it == factories.end())
        throw std::runtime_error("Resources::Instantiate(): no resource is registered under '" + std::string(path) + "'");
    // Must stand before the factory call and last until it returns, so that lifecycle hooks wait
    // for the whole copy.
    ConstructionScope scope(host);
    return it->second();
}

void Resources::RegisterAsset(std::string path, std::shared_ptr<Asset> asset) {
    Host::Current().GetResources().Assets[std::move(path)] = std::move(asset);
}

std::vector<std::shared_ptr<Asset>> Resources::Assets(std::string_view folder) {
    std::vector<std::shared_ptr<Asset>> result;
    // A plain prefix test: "ui" also matches "ui2/icon". Results follow the map's path order.
    for (const auto& [path, asset] : Host::Current().GetResources().Assets)
        if (std::string_view(path).starts_with(folder)) result.push_back(asset);
    return result;
}

std::filesystem::path Resources::DataPath() {
    // A variable set to an empty string counts as unset.
    if (const char* overridden = std::getenv("KELVO_DATA_DIR"); overridden && *overridden) return overridden;
    return Host::Current().GetResources().DataPath;
}

}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Platform {

std::filesystem::path Resources::PersistentDataPath() {
    // Beside the current host's preferences: a run given its own store (a headless script) keeps
    // everything else it writes for the user there too, never in the user's own data.
    if (Host* host = Host::TryCurrent()) return host->GetPreferences().Path().parent_path();
    return Preferences::DefaultPath().parent_path();
}

}  // namespace Kelvo3D::Platform
