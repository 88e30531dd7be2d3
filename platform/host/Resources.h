#pragma once
// Resources by path: object factories (windows, templates) instantiated into the active scene,
// stored asset objects, and the packaged data folder. Paths are names, never file-system paths,
// except for DataPath() which is where packaged files live.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Platform {

class SceneObject;

// A stored asset object (a table of sprites, a configuration record...).
class Asset {
public:
    virtual ~Asset() = default;
};

class Resources {
public:
    using ObjectFactory = std::function<SceneObject&()>;

    // The current host's resources.
    static void Register(std::string path, ObjectFactory factory);
    static bool Has(std::string_view path);
    // Builds a new copy in the active scene; lifecycle hooks run once the whole copy exists.
    // Throws std::runtime_error naming the path when nothing is registered under it.
    static SceneObject& Instantiate(std::string_view path);

    static void RegisterAsset(std::string path, std::shared_ptr<Asset> asset);
    // Every stored asset of type T whose path starts with `folder` ("" is the root: all of them).
    template <typename T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder = "") {
        std::vector<std::shared_ptr<T>> result;
        for (const auto& asset : Assets(folder))
            if (auto typed = std::dynamic_pointer_cast<T>(asset)) result.push_back(std::move(typed));
        return result;
    }

    // The packaged read-only data folder: $KELVO_DATA_DIR, else the host's configured folder.
    static std::filesystem::path DataPath();
    // The user's private writable folder (preferences, export files, the embedded cloud): the
    // folder of the current host's preferences, by default $KELVO_DATA_HOME, else the XDG data
    // folder's "kelvo3d"; a run given its own preferences store keeps the rest there too.
    static std::filesystem::path PersistentDataPath();

    // Per-host storage; product code uses the static functions above.
    struct Registry {
        std::map<std::string, ObjectFactory, std::less<>> Factories;
        std::map<std::string, std::shared_ptr<Asset>, std::less<>> Assets;
        std::filesystem::path DataPath;
    };

private:
    static std::vector<std::shared_ptr<Asset>> Assets(std::string_view folder);
};

}  // namespace Kelvo3D::Platform
