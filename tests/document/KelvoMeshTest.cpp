/*
 * Runs FindMeshProblem over a table of hand-made meshes and compares the answer with the whole
 * expected message, or with no value for a mesh that passes. The rows cover array lengths, indices
 * into the vertices, uv and normal counts against the vertex count, and how far a coordinate may
 * lie.
 */
#include "document/KelvoMesh.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Kelvo3D::Document {
namespace {

TEST(KelvoMeshTest, FindMeshProblemNamesTheArrayThatCannotBecomeAMesh) {
    struct Case {
        const char* name;
        KelvoMesh mesh;
        std::optional<std::string> problem;
    };
    // Nine numbers make three vertices, so 0 to 2 are valid indices and 3 is the first one
    // refused.
    const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Meshes are filled by position, so the rows depend on the member order of KelvoMesh.
    // Coordinates of 1e6 and -1e6 still pass; 3e38 fits a float but is refused.
    const Case cases[] = {
        {"sound", {"", triangle, {{{0, 1, 2}}, {{2, 1, 0}}}, {0, 0, 1, 0, 0, 1}, triangle}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"vertices", {"", {0, 0, 0, 1}, {}, {}, {}}, "vertices holds 4 numbers, not a multiple of 3"},
        {"normals", {"", triangle, {}, {}, {0, 0}}, "normals holds 2 numbers, not a multiple of 3"},
        {"uvs", {"", triangle, {}, {0, 0, 1}, {}}, "uvs holds 3 numbers, not a multiple of 2"},
        {"partial triangle", {"", triangle, {{{0, 1}}}, {}, {}}, "triangles[0].triangles holds 2 numbers, not a multiple of 3"},
        {"index past the vertices", {"", triangle, {{{0, 1, 2}}, {{0, 1, 3}}}, {}, {}},
         "triangles[1].triangles[2] = 3 is not one of the 3 vertices"},
        {"negative index", {"", triangle, {{{0, -1, 2}}}, {}, {}}, "triangles[0].triangles[1] = -1 is not one of the 3 vertices"},
        {"uvs of another vertex count", {"", triangle, {}, {0, 0, 1, 0}, {}}, "uvs hold 2 coordinates for 3 vertices"},
        {"normals of another vertex count", {"", triangle, {}, {}, {0, 0, 1}}, "normals hold 1 normals for 3 vertices"},
        {"vertex at the bound", {"", {0, 0, 0, 1e6f, 0, 0, 0, -1e6f, 0}, {{{0, 1, 2}}}, {}, {}}, std::nullopt},
        {"vertex too far", {"", {0, 0, 0, 1, 3e38f, 0, 0, 1, 0}, {{{0, 1, 2}}}, {}, {}},
         "vertices[4] = 3e+38 lies beyond ±1e+06"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindMeshProblem(c.mesh), c.problem) << c.name;
    }
}

}  // namespace
}  // namespace Kelvo3D::Document
