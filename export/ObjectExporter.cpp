#include "export/ObjectExporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "platform/host/Log.h"
#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/io/AtomicFile.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Export {

namespace {

void AppendNumber(std::string& out, float value) { out += ObjectExporter::FormatNumber(value); }

void AppendLine(std::string& out, const char* prefix, std::initializer_list<float> values) {
    out += prefix;
    for (float value : values) {
        out += ' ';
        AppendNumber(out, value);
    }
    out += '\n';
}

// Zero for what has no direction: a zero vector, or one that is not finite (a figure scaled flat).
Platform::Vector3 UnitOrZero(const Platform::Vector3& v) {
    const float length = glm::length(v);
    if (!(length > 0.0f) || !std::isfinite(length)) return Platform::Vector3(0.0f);
    return v / length;
}

void AppendIndex(std::string& out, int value) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

}  // namespace

std::string ObjectExporter::FormatNumber(float value) {
    if (value == 0.0f) return "0";  // also -0: a mirrored zero is still zero
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    std::string text(buffer, end);
    // to_chars writes "1e-05"; the file's convention is "1E-05".
    if (auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
    return text;
}

std::string ObjectExporter::MeshToString(const Platform::MeshFilter* meshFilter, FileOffsets& offsets) {
    if (!meshFilter || !meshFilter->SharedMesh()) {
        Platform::Log::Error("No MeshFilter!");
        return {};
    }
    const Platform::Mesh& mesh = *meshFilter->SharedMesh();
    const auto* renderer = meshFilter->Object().GetComponent<Platform::MeshRenderer>();
    const Platform::Matrix4 world = meshFilter->GetTransform().LocalToWorldMatrix();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));

    std::string out;
    out.reserve(mesh.Vertices().size() * 64 + mesh.IndexCount() * 16);
    out += "o ";
    out += meshFilter->Object().Name();
    out += '\n';
    for (const auto& p : mesh.Vertices()) {
        const Platform::Vector3 w = Platform::Vector3(world * Platform::Vector4(p, 1.0f)) * 1000.0f;
        AppendLine(out, "v", {w.x, w.y, -w.z});
    }
    out += '\n';
    for (const auto& uv : mesh.Uv0()) AppendLine(out, "vt", {uv.x, uv.y});
    out += '\n';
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
        AppendLine(out, "vn", {w.x, w.y, -w.z});
    }
    out += '\n';

    const bool hasUvs = !mesh.Uv0().empty();
    const bool hasNormals = !mesh.Normals().empty();
    auto corner = [&](int index) {
        AppendIndex(out, index + offsets.Vertices + 1);
        // Without texture coordinates or normals a corner must not point at another figure's lines.
        if (hasUvs || hasNormals) {
            out += '/';
            if (hasUvs) AppendIndex(out, index + offsets.Uvs + 1);
            if (hasNormals) {
                out += '/';
                AppendIndex(out, index + offsets.Normals + 1);
            }
        }
    };
    const auto* materials = renderer ? &renderer->Materials() : nullptr;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        // Fewer materials than sub-meshes: the last one carries on, as renderers draw it.
        std::string name = "default";
        if (materials && !materials->empty()) {
            const auto& material = (*materials)[std::min<std::size_t>(static_cast<std::size_t>(s), materials->size() - 1)];
            if (material && !material->Name.empty()) name = material->Name;
        }
        out += "usemtl " + name + "\n";
        out += "usemap " + name + "\n";
        out += "s off\n";
        const auto& triangles = mesh.Triangles(s);
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            out += "f ";
            corner(triangles[t]);
            out += ' ';
            corner(triangles[t + 1]);
            out += ' ';
            corner(triangles[t + 2]);
            out += '\n';
        }
        out += '\n';
    }
    offsets.Vertices += static_cast<int>(mesh.Vertices().size());
    offsets.Normals += static_cast<int>(mesh.Normals().size());
    offsets.Uvs += static_cast<int>(mesh.Uv0().size());
    return out;
}

std::filesystem::path ObjectExporter::MeshesToFile(const std::vector<Platform::MeshFilter*>& meshFilters,
                                                   const std::string& fileName) {
    const std::filesystem::path folder = Platform::Resources::PersistentDataPath();
    const std::filesystem::path path = folder / (fileName + ".obj");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    FileOffsets offsets;
    std::string text;
    for (const auto* filter : meshFilters) text += MeshToString(filter, offsets);
    if (const std::string fault = Platform::AtomicFile::Replace(path, text); !fault.empty())
        throw std::runtime_error("OBJ export: " + fault);
    return path;
}

void ObjectExporter::DeleteLocal(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace Kelvo3D::Export
