/*
 * Builds a whole scene document in memory from a fixed random seed. One grid function turns a
 * shape callback into a mesh, and the sphere and torus are callbacks over it. The scene builder
 * draws poses and sizes from one shared generator, fills the part common to all figures first,
 * then moves it into a model, sketch or primitive. Each draw advances the generator, so adding or
 * reordering draws changes the figures after it.
 */
#pragma once
// The large scene the document and cloud benchmarks save and load: about a million vertices over
// 300 figures of every kind, with poses and sizes that differ, the same in every run.

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "document/KelvoScene.h"

namespace Kelvo3D::Bench {

using namespace Kelvo3D::Document;

constexpr int FIGURE_COUNT = 300;

struct Surface {
    Float3 Position;
    Float3 Normal;
};

// A closed parametric surface on a (rings + 1) x (segments + 1) grid, with normals, uvs and two
// triangles per cell, the way the primitive generators lay out their meshes.
template <typename Shape>
KelvoMesh Grid(int rings, int segments, Shape&& shape) {
    KelvoMesh mesh;
    KelvoTriangle triangles;
    // The extra row and column let the seam repeat: u = 0 and u = 1 meet in space but carry
    // different uvs. 40 rings and 80 segments give 41 * 81 = 3321 vertices.
    const auto vertexCount = static_cast<std::size_t>((rings + 1) * (segments + 1));
    mesh.Vertices.reserve(vertexCount * 3);
    mesh.Normals.reserve(vertexCount * 3);
    mesh.Uvs.reserve(vertexCount * 2);
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s <= segments; ++s) {
            // Both counts must be at least 1, since zero would divide 0 by 0.
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float v = static_cast<float>(r) / static_cast<float>(rings);
            const Surface point = shape(u, v);
            mesh.Vertices.insert(mesh.Vertices.end(), point.Position.begin(), point.Position.end());
            mesh.Normals.insert(mesh.Normals.end(), point.Normal.begin(), point.Normal.end());
            mesh.Uvs.push_back(u);
            mesh.Uvs.push_back(v);
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // a is the cell's corner in this row, b the same column one row on. With 80 segments,
            // r = 1 and s = 0 give a = 81 and b = 162.
            const int a = r * (segments + 1) + s;
            const int b = a + segments + 1;
            triangles.Triangles.insert(triangles.Triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    mesh.Triangles.push_back(std::move(triangles));
    return mesh;
}

// The unit direction is the normal and, times the radius, the position. phi covers only half a
// turn, pole to pole, so the whole first row falls on one point.
inline KelvoMesh Sphere(float radius, int rings, int segments) {
    return Grid(rings, segments, [radius](float u, float v) {
        const float theta = u * 2.0f * std::numbers::pi_v<float>;
        const float phi = v * std::numbers::pi_v<float>;
        const Float3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
        return Surface{{n[0] * radius, n[1] * radius, n[2] * radius}, n};
    });
}

inline KelvoMesh Torus(float major, float minor, int rings, int segments) {
    return Grid(rings, segments, [major, minor](float u, float v) {
        const float theta = u * 2.0f * std::numbers::pi_v<float>;
        const float phi = v * 2.0f * std::numbers::pi_v<float>;
        const Float3 n{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
        // Distance from the axis: major 0.5 and minor 0.1 give 0.6 at phi = 0 and 0.4 half a turn
        // on.
        const float ring = major + minor * std::cos(phi);
        return Surface{{ring * std::cos(theta), minor * std::sin(phi), ring * std::sin(theta)}, n};
    });
}

inline KelvoScene MakeLargeScene() {
    std::mt19937 random(20240501);
    std::uniform_real_distribution<float> position(-3.0f, 3.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> size(0.05f, 0.6f);

    KelvoScene scene;
    scene.Schema = KelvoScene::CURRENT_SCHEMA;
    scene.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    scene.Title = "Benchmark";
    scene.PreviewImageId = scene.Id + "_preview";
    for (int i = 0; i < FIGURE_COUNT; ++i) {
        KelvoAssetObject figure;
        figure.Id = "figure-" + std::to_string(i);
        figure.MaterialType = i % 2 == 0 ? KelvoMaterialType::Wood : KelvoMaterialType::Color4;
        figure.Transform = {{position(random), position(random), position(random)},
                            {angle(random), angle(random), angle(random)},
                            {1.0f, 1.0f, 1.0f}};
        // 100 tori of 3355 vertices and 200 spheres of 3321 make 999700.
        figure.Renderer.Mesh = i % 3 == 0 ? Torus(size(random), size(random) * 0.3f, 54, 60)
                                          : Sphere(size(random), 40, 80);
        figure.SelectedByPlayerId = -1;
        if (i % 10 == 9) {
            KelvoModelObject model;
            // Assigns only the shared base part, so what the model adds keeps its defaults until
            // set.
            static_cast<KelvoAssetObject&>(model) = std::move(figure);
            model.ModelType = i % 4;
            scene.KelvoModels.push_back(std::move(model));
        } else if (i % 10 == 8) {
            KelvoSketchObject sketch;
            static_cast<KelvoAssetObject&>(sketch) = std::move(figure);
            scene.KelvoSketches.push_back(std::move(sketch));
        } else {
            KelvoPrimitiveObject primitive;
            static_cast<KelvoAssetObject&>(primitive) = std::move(figure);
            // Must be the same test that picked the mesh, or kind and geometry would disagree.
            primitive.KelvoPrimitiveType = i % 3 == 0 ? KelvoPrimitiveType::Torus : KelvoPrimitiveType::Sphere;
            scene.KelvoPrimitives.push_back(std::move(primitive));
        }
    }
    return scene;
}

}  // namespace Kelvo3D::Bench
