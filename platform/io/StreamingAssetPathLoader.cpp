/*
 * Checks that a path stays under the data folder, then joins it to that folder and awaits the
 * background read.
 */
#include "platform/io/StreamingAssetPathLoader.h"

#include <filesystem>
#include <stdexcept>

#include "platform/host/Resources.h"
#include "platform/io/RichFile.h"

namespace Kelvo3D::Platform {

Platform::Task<std::string> StreamingAssetPathLoader::LoadText(std::string path) {
    const std::filesystem::path relative(path);
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        throw std::invalid_argument("StreamingAssetPathLoader: '" + path +
                                    "' is not a path inside the data folder");
    // Compared part by part: "a/../b" is refused although it would end up inside, while "a..b"
    // passes as an ordinary name.
    for (const auto& part : relative)
        if (part == "..")
            throw std::invalid_argument("StreamingAssetPathLoader: '" + path + "' leaves the data folder");
    co_return co_await RichFile::ReadAllTextAsync(Platform::Resources::DataPath() / relative);
}

}  // namespace Kelvo3D::Platform
