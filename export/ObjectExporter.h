#pragma once
// Writes the meshes of figures as one Wavefront OBJ text file (no material library): world
// coordinates × 1000 with z mirrored, one object per figure, indices counted across the file.
// Numbers never depend on the locale.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Singleton.h"
#include "platform/mesh/MeshFilter.h"

namespace Kelvo3D::Export {

class ObjectExporter : public Platform::Singleton<ObjectExporter> {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Utility.ObjectExporter";

    // Lines of each kind already in the file being written: a figure's corners are numbered after
    // those of the figures before it. One per file, so that two exports never number each other's.
    struct FileOffsets {
        int Vertices = 0;
        int Normals = 0;
        int Uvs = 0;
    };

    // Writes <persistent data folder>/<fileName>.obj (replacing it atomically) and returns its
    // path. Throws std::runtime_error naming the path when the file cannot be written.
    static std::filesystem::path MeshesToFile(const std::vector<Platform::MeshFilter*>& meshFilters,
                                              const std::string& fileName);
    // The text of one figure in the file whose offsets are given; advances them. A null filter
    // logs "No MeshFilter!" and gives "".
    static std::string MeshToString(const Platform::MeshFilter* meshFilter, FileOffsets& offsets);
    static void DeleteLocal(const std::filesystem::path& path);

    // A float the way the file writes it: up to 7 significant digits, no trailing zeros, "E±dd"
    // below 1e-4 and from 1e7 on.
    static std::string FormatNumber(float value);
};

}  // namespace Kelvo3D::Export
