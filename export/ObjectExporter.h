#pragma once
// Writes the meshes of figures as one Wavefront OBJ text file (no material library): world
// coordinates × 1000 with z mirrored, one object per figure, indices counted across the file.
// Numbers never depend on the locale.

#include <filesystem>
#include <functional>
#include <memory>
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

    // Takes the text as it is made, in pieces of at most TEXT_PIECE_BYTES; a piece is only valid
    // during the call.
    using TextSink = std::function<void(std::string_view)>;
    static constexpr std::size_t TEXT_PIECE_BYTES = 64 * 1024;

    // Writes <persistent data folder>/<fileName>.obj (replacing it atomically) and returns its
    // path. Throws std::runtime_error naming the path when the file cannot be written.
    static std::filesystem::path MeshesToFile(const std::vector<Platform::MeshFilter*>& meshFilters,
                                              const std::string& fileName);
    // The same file at `path`, which may be anywhere; its folder must exist. The text goes to the
    // disk as it is made, so a scene's file is never held whole.
    static void MeshesToPath(const std::vector<Platform::MeshFilter*>& meshFilters,
                             const std::filesystem::path& path);
    // The text of a file of these figures, handed to `sink` as it is made.
    static void WriteMeshes(const std::vector<Platform::MeshFilter*>& meshFilters, const TextSink& sink);

    // One file's text, a figure at a time, for writers that make each figure only just before its
    // text and let it go after. Finish hands on what is left; a writer not finished drops it.
    class TextWriter {
    public:
        explicit TextWriter(TextSink sink);
        ~TextWriter();
        TextWriter(const TextWriter&) = delete;
        TextWriter& operator=(const TextWriter&) = delete;

        // As MeshToString, into the file's text.
        void Write(const Platform::MeshFilter* meshFilter);
        void Finish();

    private:
        struct Buffer;
        TextSink _sink;
        FileOffsets _offsets;
        std::unique_ptr<Buffer> _buffer;
    };
    // The text of one figure in the file whose offsets are given; advances them. A null filter
    // logs "No MeshFilter!" and gives "".
    static std::string MeshToString(const Platform::MeshFilter* meshFilter, FileOffsets& offsets);
    static void DeleteLocal(const std::filesystem::path& path);

    // A float the way the file writes it: up to 7 significant digits, no trailing zeros, "E±dd"
    // below 1e-4 and from 1e7 on.
    static std::string FormatNumber(float value);
};

}  // namespace Kelvo3D::Export
