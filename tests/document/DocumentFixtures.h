/*
 * Builds document records and zip archives in memory, so nothing here touches the disk. MakeScene
 * fills a scene with one primitive, one sketch and one model, all three based on the record that
 * MakePrimitive returns but under different ids. MakeZip and ReadZip are counterparts over a byte
 * vector: entries go in as name, data and compression method, and come back in archive order with
 * the method they were stored with. Both throw std::runtime_error when the archive cannot be
 * opened.
 */
#pragma once
// Small records and hand-made archives shared by the document tests.

#include "document/KelvoScene.h"

#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvo3D::Document::Testing {

// A triangle with normals and uvs, under the given ids.
inline KelvoPrimitiveObject MakePrimitive(std::string id, KelvoPrimitiveType type = KelvoPrimitiveType::Sphere) {
    KelvoPrimitiveObject primitive;
    primitive.Id = std::move(id);
    primitive.MaterialType = KelvoMaterialType::Color3;
    primitive.Transform.LocalPosition = {0.5f, -1.25f, 3.0f};
    primitive.Transform.LocalRotation = {0.0f, 90.0f, 12.5f};
    primitive.Transform.LocalScale = {1.0f, 1.0f, 2.0f};
    // Flat arrays with one run per vertex: vertex i starts at 3*i here and in Normals, and at 2*i
    // in Uvs. Three vertices therefore need 9, 9 and 6 numbers, and the triangle's indices 0, 1, 2
    // must stay below 3.
    primitive.Renderer.Mesh.Vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    primitive.Renderer.Mesh.Triangles = {KelvoTriangle{{0, 1, 2}}};
    primitive.Renderer.Mesh.Uvs = {0, 0, 1, 0, 0, 1};
    primitive.Renderer.Mesh.Normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    primitive.Selected = false;
    primitive.SelectedByPlayerId = -1;
    primitive.KelvoPrimitiveType = type;
    return primitive;
}

inline KelvoScene MakeScene() {
    KelvoScene scene;
    scene.Schema = KelvoScene::CURRENT_SCHEMA;
    scene.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    scene.Title = "Garden";
    scene.PreviewImageId = scene.Id + "_preview";
    scene.KelvoPrimitives.push_back(MakePrimitive("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    KelvoSketchObject sketch;
    // Assigns only the KelvoAssetObject part of the primitive, so its KelvoPrimitiveType is
    // dropped and the sketch's own fields are filled separately.
    static_cast<KelvoAssetObject&>(sketch) = MakePrimitive("a3bb189e-8bf9-4888-9912-ace4e6543002");
    sketch.GroupId = "16fd2706-8baf-433b-82eb-8c7fada847da";
    scene.KelvoSketches.push_back(sketch);
    KelvoModelObject model;
    static_cast<KelvoAssetObject&>(model) = MakePrimitive("e02fd0e4-00fd-490e-a5a5-9d6c3d0e1a2b");
    model.ModelType = 3;
    // Set after the base assignment, so that the unselected state from MakePrimitive does not
    // replace it. This makes the model the one selected object in the scene.
    model.Selected = true;
    model.SelectedByPlayerId = 2;
    scene.KelvoModels.push_back(model);
    return scene;
}

struct ZipEntry {
    std::string Name;
    std::string Data;
    std::int32_t Method = ZIP_CM_DEFLATE;
};

// An archive built with libzip directly, for layouts the parser itself never writes.
inline std::vector<std::uint8_t> MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("MakeZip: cannot open");
    }
    // zip_close releases the archive's reference to the target. This extra one keeps the buffer
    // alive to be read back, and zip_source_free gives it up at the end.
    zip_source_keep(target);
    for (const ZipEntry& entry : entries) {
        // The source refers to the entry's bytes without copying them, and they are compressed
        // only in zip_close, so entries must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, entry.Data.data(), entry.Data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.c_str(), data, 0);
        // Without an overwrite flag, adding a name twice gives a negative index, so duplicate
        // names throw.
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.Method, 9) < 0) {
            throw std::runtime_error("MakeZip: cannot add " + entry.Name);
        }
    }
    if (zip_close(archive) < 0) {
        throw std::runtime_error("MakeZip: cannot close");
    }
    zip_stat_t stat;
    zip_source_stat(target, &stat);
    std::vector<std::uint8_t> bytes(stat.size);
    zip_source_open(target);
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

// The entries of an archive, name and inflated data, read with libzip directly.
inline std::vector<ZipEntry> ReadZip(const std::vector<std::uint8_t>& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A failed open leaves the source with the caller; after a successful one zip_discard
        // releases it.
        zip_source_free(source);
        throw std::runtime_error("ReadZip: not an archive");
    }
    std::vector<ZipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // stat.size is the uncompressed length, which is what zip_fread delivers for a deflated
        // entry too.
        std::string data(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, data.data(), data.size());
        zip_fclose(file);
        entries.push_back({stat.name, data, stat.comp_method});
    }
    zip_discard(archive);
    return entries;
}

}  // namespace Kelvo3D::Document::Testing
