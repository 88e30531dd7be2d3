#pragma once
// Text files from the application's packaged read-only data folder (Resources::DataPath()), such
// as the material catalogue "Data/FigureMaterials.json".
#include <string>
#include <string_view>

#include "platform/tasks/Task.h"

namespace Kelvo3D::Platform {

class StreamingAssetPathLoader {
public:
    // `path` is relative to the data folder. Fails with std::invalid_argument for a path that is
    // absolute or climbs out of the folder (".."), and with std::runtime_error naming the file
    // when it cannot be read.
    static Platform::Task<std::string> LoadText(std::string path);
};

}  // namespace Kelvo3D::Platform
