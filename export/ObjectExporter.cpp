#include "export/ObjectExporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>

#include "platform/host/Log.h"
#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/io/AtomicFile.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Export {

namespace {

// Room for the longest line of numbers: a face of three corners of three indices of at most 11
// characters, or four floats of at most 15.
constexpr std::size_t MAX_LINE_BYTES = 128;
constexpr std::size_t MAX_NUMBER_BYTES = 32;

// One fixed buffer between the exporter and where its text goes: numbers are formatted straight
// into it, and it is handed on whenever the next line might not fit.
class TextBuffer {
public:
    explicit TextBuffer(const ObjectExporter::TextSink& sink) : _sink(sink), _end(_data + sizeof _data) {}
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Makes room for `bytes` (at most a line's worth) at Cursor().
    char* Room(std::size_t bytes) {
        if (static_cast<std::size_t>(_end - _cursor) < bytes) Flush();
        return _cursor;
    }
    void Advance(char* to) { _cursor = to; }

    // Text of any length, such as a figure's name.
    void Append(std::string_view text) {
        while (!text.empty()) {
            if (_cursor == _end) Flush();
            const std::size_t n = std::min(text.size(), static_cast<std::size_t>(_end - _cursor));
            _cursor = std::copy_n(text.data(), n, _cursor);
            text.remove_prefix(n);
        }
    }
    void Append(char c) {
        *Room(1) = c;
        ++_cursor;
    }

    void Flush() {
        if (_cursor != _data) _sink(std::string_view(_data, static_cast<std::size_t>(_cursor - _data)));
        _cursor = _data;
    }

private:
    const ObjectExporter::TextSink& _sink;
    char _data[ObjectExporter::TEXT_PIECE_BYTES];
    char* _cursor = _data;
    char* _end;
};

// The number as FormatNumber gives it, at `out` (room for MAX_NUMBER_BYTES); gives its end.
char* PutNumber(char* out, float value) {
    if (value == 0.0f) {  // also -0: a mirrored zero is still zero
        *out = '0';
        return out + 1;
    }
    if (!std::isfinite(value)) {
        if (std::isnan(value)) return std::copy_n("NaN", 3, out);
        return value > 0 ? std::copy_n("Infinity", 8, out) : std::copy_n("-Infinity", 9, out);
    }
    char* end = std::to_chars(out, out + MAX_NUMBER_BYTES, value, std::chars_format::general, 7).ptr;
    // to_chars writes "1e-05"; the file's convention is "1E-05". A float's exponent has two
    // digits and a sign, so its letter is always the fourth character from the end.
    if (end - out > 4 && end[-4] == 'e') end[-4] = 'E';
    return end;
}

// Corners are most of a file's characters, and the library's integer conversion is not inlined
// here: two digits at a time from a table, the same text as to_chars.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

__attribute__((always_inline)) inline char* PutIndex(char* out, int value) {
    if (value < 0) return std::to_chars(out, out + 12, value).ptr;
    auto v = static_cast<std::uint32_t>(value);
    int digits = 1;
    for (std::uint32_t limit = 10; digits < 10 && v >= limit; limit *= 10) ++digits;
    char* end = out + digits;
    char* p = end;
    while (v >= 100) {
        const std::uint32_t pair = (v % 100) * 2;
        v /= 100;
        *--p = DIGIT_PAIRS[pair + 1];
        *--p = DIGIT_PAIRS[pair];
    }
    if (v >= 10) {
        *--p = DIGIT_PAIRS[v * 2 + 1];
        *--p = DIGIT_PAIRS[v * 2];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return end;
}

// Prefixes are one or two letters: copied by hand, a library copy costs more than the number.
void PutLine(TextBuffer& out, const char* prefix, std::initializer_list<float> values) {
    char* p = out.Room(MAX_LINE_BYTES);
    while (*prefix) *p++ = *prefix++;
    for (float value : values) {
        *p++ = ' ';
        p = PutNumber(p, value);
    }
    *p++ = '\n';
    out.Advance(p);
}

// Zero for what has no direction: a zero vector, or one that is not finite (a figure scaled flat).
Platform::Vector3 UnitOrZero(const Platform::Vector3& v) {
    const float length = glm::length(v);
    if (!(length > 0.0f) || !std::isfinite(length)) return Platform::Vector3(0.0f);
    return v / length;
}

// The text of one figure; false (and nothing written) for a missing mesh.
bool WriteMesh(const Platform::MeshFilter* meshFilter, ObjectExporter::FileOffsets& offsets, TextBuffer& out) {
    if (!meshFilter || !meshFilter->SharedMesh()) {
        Platform::Log::Error("No MeshFilter!");
        return false;
    }
    const Platform::Mesh& mesh = *meshFilter->SharedMesh();
    const auto* renderer = meshFilter->Object().GetComponent<Platform::MeshRenderer>();
    const Platform::Matrix4 world = meshFilter->GetTransform().LocalToWorldMatrix();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));

    out.Append("o ");
    out.Append(meshFilter->Object().Name());
    out.Append('\n');
    for (const auto& p : mesh.Vertices()) {
        const Platform::Vector3 w = Platform::Vector3(world * Platform::Vector4(p, 1.0f)) * 1000.0f;
        PutLine(out, "v", {w.x, w.y, -w.z});
    }
    out.Append('\n');
    for (const auto& uv : mesh.Uv0()) PutLine(out, "vt", {uv.x, uv.y});
    out.Append('\n');
    // Unit directions in the file's frame: world (inverse-transpose for scaled figures), z mirrored
    // like the positions. A vertex of no triangle, or only of triangles without area, has no
    // normal of its own (recomputed normals leave it zero); readers of the file expect a direction
    // on every line, so it points away from the middle of its figure, which is right for the
    // sphere's seam vertices at the poles and harmless for one no face uses.
    const Platform::Vector3 middle = Platform::Vector3(world * Platform::Vector4(mesh.GetBounds().Center, 1.0f));
    const auto& vertices = mesh.Vertices();
    for (std::size_t i = 0; i < mesh.Normals().size(); ++i) {
        Platform::Vector3 w = UnitOrZero(normalMatrix * mesh.Normals()[i]);
        if (w == Platform::Vector3(0.0f) && i < vertices.size())
            w = UnitOrZero(Platform::Vector3(world * Platform::Vector4(vertices[i], 1.0f)) - middle);
        if (w == Platform::Vector3(0.0f)) w = Platform::VECTOR_UP;
        PutLine(out, "vn", {w.x, w.y, -w.z});
    }
    out.Append('\n');

    const bool hasUvs = !mesh.Uv0().empty();
    const bool hasNormals = !mesh.Normals().empty();
    // Inlined by hand into the face loop: it is most of the time spent on a face line.
    auto corner = [&](char* p, int index) __attribute__((always_inline)) {
        p = PutIndex(p, index + offsets.Vertices + 1);
        // Without texture coordinates or normals a corner must not point at another figure's lines.
        if (hasUvs || hasNormals) {
            *p++ = '/';
            if (hasUvs) p = PutIndex(p, index + offsets.Uvs + 1);
            if (hasNormals) {
                *p++ = '/';
                p = PutIndex(p, index + offsets.Normals + 1);
            }
        }
        return p;
    };
    const auto* materials = renderer ? &renderer->Materials() : nullptr;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        // Fewer materials than sub-meshes: the last one carries on, as renderers draw it.
        std::string_view name = "default";
        if (materials && !materials->empty()) {
            const auto& material = (*materials)[std::min<std::size_t>(static_cast<std::size_t>(s), materials->size() - 1)];
            if (material && !material->Name.empty()) name = material->Name;
        }
        out.Append("usemtl ");
        out.Append(name);
        out.Append("\nusemap ");
        out.Append(name);
        out.Append("\ns off\n");
        const auto& triangles = mesh.Triangles(s);
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            char* p = out.Room(MAX_LINE_BYTES);
            *p++ = 'f';
            *p++ = ' ';
            p = corner(p, triangles[t]);
            *p++ = ' ';
            p = corner(p, triangles[t + 1]);
            *p++ = ' ';
            p = corner(p, triangles[t + 2]);
            *p++ = '\n';
            out.Advance(p);
        }
        out.Append('\n');
    }
    offsets.Vertices += static_cast<int>(mesh.Vertices().size());
    offsets.Normals += static_cast<int>(mesh.Normals().size());
    offsets.Uvs += static_cast<int>(mesh.Uv0().size());
    return true;
}

}  // namespace

std::string ObjectExporter::FormatNumber(float value) {
    char buffer[MAX_NUMBER_BYTES];
    return std::string(buffer, PutNumber(buffer, value));
}

std::string ObjectExporter::MeshToString(const Platform::MeshFilter* meshFilter, FileOffsets& offsets) {
    std::string text;
    const TextSink sink = [&text](std::string_view piece) { text.append(piece); };
    // The buffer is too large for the stack of every caller's thread.
    auto out = std::make_unique<TextBuffer>(sink);
    if (WriteMesh(meshFilter, offsets, *out)) out->Flush();
    return text;
}

struct ObjectExporter::TextWriter::Buffer : TextBuffer {
    using TextBuffer::TextBuffer;
};

ObjectExporter::TextWriter::TextWriter(TextSink sink)
    : _sink(std::move(sink)), _buffer(std::make_unique<Buffer>(_sink)) {}

ObjectExporter::TextWriter::~TextWriter() = default;

void ObjectExporter::TextWriter::Write(const Platform::MeshFilter* meshFilter) {
    WriteMesh(meshFilter, _offsets, *_buffer);
}

void ObjectExporter::TextWriter::Finish() { _buffer->Flush(); }

void ObjectExporter::WriteMeshes(const std::vector<Platform::MeshFilter*>& meshFilters, const TextSink& sink) {
    TextWriter writer(sink);
    for (const auto* filter : meshFilters) writer.Write(filter);
    writer.Finish();
}

void ObjectExporter::MeshesToPath(const std::vector<Platform::MeshFilter*>& meshFilters,
                                  const std::filesystem::path& path) {
    const std::string fault =
        Platform::AtomicFile::ReplaceInChunks(path, [&](const Platform::AtomicFile::ChunkSink& chunks) {
            // After a failed write the rest of the text is still made but goes nowhere; the fault
            // is what the caller hears about.
            WriteMeshes(meshFilters, [&](std::string_view piece) {
                chunks(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
            });
        });
    if (!fault.empty()) throw std::runtime_error("OBJ export: " + fault);
}

std::filesystem::path ObjectExporter::MeshesToFile(const std::vector<Platform::MeshFilter*>& meshFilters,
                                                   const std::string& fileName) {
    const std::filesystem::path folder = Platform::Resources::PersistentDataPath();
    const std::filesystem::path path = folder / (fileName + ".obj");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    MeshesToPath(meshFilters, path);
    return path;
}

void ObjectExporter::DeleteLocal(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace Kelvo3D::Export
