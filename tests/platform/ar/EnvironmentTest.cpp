/*
 * Checks how an environment's JSON becomes planes and shapes, how bad input is refused, and how
 * the result is built into a scene. Tests on the room file tie the data to the positions the
 * device relies on, while the parser tests use small texts of their own, so a change to the room
 * cannot upset them. Refusals are compared by a fragment of the message that names the field or
 * the byte, which makes the wording of those messages part of what is tested. The scene test then
 * walks the built objects side by side with the shapes they came from.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/ar/Environment.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::HasSubstr;

std::filesystem::path RoomPath() {
    return std::filesystem::path(KELVO_SOURCE_DIR) / "data/environments/room.json";
}

// Compares by distance, so the tolerance covers the three axes together. A failure is reported at
// the line in here and not at the call, which is why the message carries the actual value.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_LT(glm::distance(actual, expected), tolerance)
        << "actual (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

std::string ErrorOf(const std::string& json) {
    try {
        ParseEnvironment(json, "test.json");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(EnvironmentTest, RoomFileHasTheFloorTableAndWallWhereTheDeviceExpectsThem) {
    const Environment room = LoadEnvironment(RoomPath());
    EXPECT_EQ(room.Source, RoomPath().string());

    const EnvironmentPlane* floor = room.FindPlane("floor");
    const EnvironmentPlane* table = room.FindPlane("table");
    const EnvironmentPlane* wall = room.FindPlane("front-wall");
    // Stops the test before the pointers are used, since FindPlane may come back with null.
    ASSERT_TRUE(floor && table && wall);
    EXPECT_EQ(floor->Alignment, PlaneAlignment::HorizontalUp);
    // Heights do not count from the floor: it lies at -1.2, which puts the table top at -0.45 just
    // 0.75 above it and the wall's centre at 0.05 another 0.5 higher.
    EXPECT_FLOAT_EQ(floor->WorldCenter().y, -1.2f);
    ExpectNear(floor->Normal(), VECTOR_UP);
    ExpectNear(table->WorldCenter(), {0.0f, -0.45f, 1.0f});
    EXPECT_EQ(wall->Alignment, PlaneAlignment::Vertical);
    ExpectNear(wall->Normal(), {0.0f, 0.0f, -1.0f});  // facing into the room
    // The wall's local z runs up the wall: its centre is halfway up, on the wall.
    ExpectNear(wall->WorldCenter(), {0.0f, 0.05f, 2.5f});

    // The start pose looks at the table.
    const Ray gaze(room.DevicePosition, room.DeviceLookAt - room.DevicePosition);
    EXPECT_TRUE(table->RaycastPolygon(gaze).has_value());
    EXPECT_FALSE(room.Geometry.empty());
}

TEST(EnvironmentTest, BoundaryIsClockwiseFromTheFrontWhicheverWayTheFileWoundIt) {
    const std::string base =
        R"({"format":1,"name":"r","device":{"position":[0,0,0],"lookAt":[0,0,1]},"planes":[
        {"id":"p","alignment":"horizontal-up","position":[0,0,0],"rotation":[0,0,0],"boundary":BOUNDARY}]})";
    // The same square, listed in both directions. Taken as written, the first gives (1,0,0) ×
    // (1,0,1) = (0,-1,0), against the plane's normal, so the parser has to turn it round. The
    // second already gives (0,1,0) and has to stay as it is.
    for (const char* boundary : {"[[0,0],[1,0],[1,1],[0,1]]", "[[0,1],[1,1],[1,0],[0,0]]"}) {
        SCOPED_TRACE(boundary);
        std::string json = base;
        // 8 is the length of the placeholder. The search is case-sensitive, so the lower-case
        // field name in front of it is not hit.
        json.replace(json.find("BOUNDARY"), 8, boundary);
        // Copies the plane out, because the environment it belongs to is a temporary that is gone
        // after this line.
        const EnvironmentPlane plane = ParseEnvironment(json, "t").Planes.at(0);
        // (b - a) × (c - a) along the normal, the way the mesh winding wants it.
        const Vector3 a = plane.ToWorld(plane.Boundary[0]), b = plane.ToWorld(plane.Boundary[1]),
                      c = plane.ToWorld(plane.Boundary[2]);
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), plane.Normal()), 0.0f);
        // An inside test that goes by the side of each edge depends on the winding, so it is tried
        // for both listings.
        EXPECT_TRUE(plane.ContainsLocal({0.5f, 0.5f}));
        EXPECT_FALSE(plane.ContainsLocal({1.5f, 0.5f}));
    }
}

TEST(EnvironmentTest, BadFieldsAreRejectedNamingTheFileAndTheField) {
    // Each case edits one spot of a valid file.
    const std::string valid = R"({"format":1,"name":"r","device":{"position":[0,0,0],"lookAt":[0,0,1]},
        "planes":[{"id":"p","alignment":"horizontal-up","position":[0,0,0],"rotation":[0,0,0],
                   "boundary":[[0,0],[1,0],[1,1],[0,1]]}],
        "geometry":[{"name":"g","shape":"box","position":[0,0,0],"size":[1,1,1],"color":[1,1,1]}]})";
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* expected;
    };
    // The first match is the one edited, so some texts take in the next field: the device has a
    // `position` too, and `"size"` behind it picks out the geometry's. An unrotated plane faces
    // up, which is why calling it vertical is enough to be refused. The star turns the same way at
    // all five corners, so a check of the corners' direction alone would take it for convex. In
    // the syntax case the second comma is at byte 12, counted from 0.
    const Case cases[] = {
        {"newer format", R"("format":1)", R"("format":2)", "test.json: format: version 2 is not supported"},
        {"format as text", R"("format":1)", R"("format":"1")", "test.json: format: expected an integer"},
        {"misspelt field", R"("rotation":[0,0,0])", R"("rotaton":[0,0,0])",
         "planes[0].rotaton: unknown field"},
        {"missing field", R"("position":[0,0,0],"rotation")", R"("rotation")", "planes[0].position: missing"},
        {"duplicate field", R"("name":"r")", R"("name":"r","name":"s")", "test.json: name: duplicate field"},
        {"short vector", R"("lookAt":[0,0,1])", R"("lookAt":[0,1])", "device.lookAt: expected an array of 3"},
        {"look at itself", R"("lookAt":[0,0,1])", R"("lookAt":[0,0,0])", "device.lookAt: must differ"},
        {"bad alignment", R"("horizontal-up")", R"("sideways")", "planes[0].alignment: expected"},
        {"tilted floor", R"("rotation":[0,0,0])", R"("rotation":[30,0,0])",
         "planes[0].rotation: a horizontal-up"},
        {"upright wall", R"("horizontal-up")", R"("vertical")", "planes[0].rotation: a vertical plane"},
        {"two points", R"([[0,0],[1,0],[1,1],[0,1]])", R"([[0,0],[1,0]])",
         "planes[0].boundary: expected at least 3"},
        {"not convex", R"([[0,0],[1,0],[1,1],[0,1]])", R"([[0,0],[2,0],[1,0.2],[1,2]])", "not convex"},
        {"star", R"([[0,0],[1,0],[1,1],[0,1]])",
         R"([[0,1],[-0.588,-0.809],[0.951,0.309],[-0.951,0.309],[0.588,-0.809]])", "crosses itself"},
        {"flat", R"([[0,0],[1,0],[1,1],[0,1]])", R"([[0,0],[1,0],[2,0]])",
         "planes[0].boundary: the polygon has no area"},
        {"repeated point", R"([[0,0],[1,0],[1,1],[0,1]])", R"([[0,0],[1,0],[1,0],[0,1]])",
         "boundary[2]: repeats"},
        {"bad id", R"("id":"p")", R"("id":"a b")", "planes[0].id: 'a b' may hold only"},
        {"huge coordinate", R"("position":[0,0,0],"size")", R"("position":[0,5000,0],"size")",
         "geometry[0].position[1]: must be between -1000 and 1000"},
        {"colour out of range", R"("color":[1,1,1])", R"("color":[1,2,1])",
         "geometry[0].color[1]: must be between 0"},
        {"unknown shape", R"("shape":"box")", R"("shape":"cone")",
         "geometry[0].shape: expected \"box\" or \"quad\""},
        {"quad with three sizes", R"("shape":"box")", R"("shape":"quad")",
         "geometry[0].size: expected an array of 2"},
        {"zero size", R"("size":[1,1,1])", R"("size":[1,0,1])", "geometry[0].size[1]: must be between"},
        {"unknown surface", R"("color":[1,1,1])", R"("color":[1,1,1],"surface":"marble")",
         "geometry[0].surface"},
        {"syntax", R"("format":1,)", R"("format":1,,)", "test.json: JSON error at byte 12"},
    };
    // If the starting text were refused itself, a case might match a message that its edit did not
    // cause.
    ASSERT_EQ(ErrorOf(valid), "(no error)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string json = valid;
        const std::size_t at = json.find(c.from);
        // A `from` that no longer occurs in the text ends the test here, before replace is called
        // with a position that does not exist.
        ASSERT_NE(at, std::string::npos);
        json.replace(at, std::string(c.from).size(), c.to);
        EXPECT_THAT(ErrorOf(json), HasSubstr(c.expected));
    }
    // Kept apart from the table because the whole array gives way to a number, which is simpler to
    // write as a text of its own.
    EXPECT_THAT(
        ErrorOf(R"({"format":1,"name":"r","device":{"position":[0,0,0],"lookAt":[0,0,1]},"planes":7})"),
        HasSubstr("test.json: planes: expected an array"));
}

TEST(EnvironmentTest, HostileBytesFailBeforeATreeIsBuilt) {
    std::string deep = R"({"format":1,"name":)";
    // 100000 open brackets would exhaust the stack of a parser that recursed into each one, so the
    // depth has to be refused on the way down.
    deep += std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_THAT(ErrorOf(deep), HasSubstr("nested deeper than"));
    // C3 opens a two-byte UTF-8 sequence, and 28 is a plain bracket where a continuation byte from
    // 80 to BF is due.
    const std::string badUtf8 = "{\"format\":1,\"name\":\"\xC3\x28\"}";
    EXPECT_THAT(ErrorOf(badUtf8), HasSubstr("test.json: JSON error at byte"));
    EXPECT_THAT(ErrorOf(""), HasSubstr("test.json: JSON error at byte 0"));
}

// LoadEnvironment has to name the full path by itself; with ParseEnvironment it is the caller that
// hands in the name shown in the message.
TEST(EnvironmentTest, MissingFileNamesThePath) {
    const std::filesystem::path missing =
        std::filesystem::path(KELVO_SOURCE_DIR) / "data/environments/none.json";
    try {
        LoadEnvironment(missing);
        FAIL() << "loaded a missing file";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr(missing.string() + ": cannot read"));
    }
}

TEST(EnvironmentTest, SceneShowsEveryShapeOnTheEnvironmentLayerWithOutwardFaces) {
    Host host;
    const Environment room = LoadEnvironment(RoomPath());
    SceneObject& root = BuildEnvironmentScene(room);
    // The shapes first, then the printed sheets.
    ASSERT_EQ(root.ChildCount(), room.Geometry.size() + room.Prints.size());
    EXPECT_EQ(root.Layer(), ENVIRONMENT_LAYER);
    // Child i is taken to be shape i, so the builder has to add the shapes in file order and ahead
    // of the sheets.
    for (std::size_t i = 0; i < room.Geometry.size(); ++i) {
        const SceneObject& object = root.Child(i);
        const EnvironmentShape& shape = room.Geometry[i];
        SCOPED_TRACE(shape.Name);
        EXPECT_EQ(object.Name(), shape.Name);
        EXPECT_EQ(object.Layer(), ENVIRONMENT_LAYER);
        const auto* filter = object.GetComponent<MeshFilter>();
        const auto* renderer = object.GetComponent<MeshRenderer>();
        ASSERT_TRUE(filter && filter->SharedMesh() && renderer && renderer->GetMaterial());
        EXPECT_EQ(renderer->GetMaterial()->Color, shape.Color);
        // Tested in both directions: a plain surface must have no texture, and any other kind must
        // have one.
        EXPECT_EQ(renderer->GetMaterial()->MainTexture != nullptr, shape.Surface != SurfaceKind::Plain);

        const Mesh& mesh = *filter->SharedMesh();
        const auto& v = mesh.Vertices();
        const auto& triangles = mesh.Triangles();
        // A box has six faces of two triangles, 6 * 2 * 3 = 36 indices, and a quad has two
        // triangles, 6 indices.
        ASSERT_EQ(triangles.size(), shape.Kind == ShapeKind::Box ? 36u : 6u);
        // The size has to be in the vertices themselves: a unit mesh scaled by its transform would
        // fail here.
        EXPECT_LT(glm::distance(mesh.GetBounds().Size(), shape.Size), 1e-4f);
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            const Vector3 a = v[triangles[t]], b = v[triangles[t + 1]], c = v[triangles[t + 2]];
            const Vector3 face = glm::cross(b - a, c - a);
            // Winding agrees with the stored normal, and a box's faces point away from its centre.
            EXPECT_GT(glm::dot(face, mesh.Normals()[triangles[t]]), 0.0f);
            // The triangle's middle serves as the direction outwards, which holds because the
            // box's mesh is centred on its own origin. A flat quad has no outside, so it is left
            // out.
            if (shape.Kind == ShapeKind::Box) {
                EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f), 0.0f);
            }
        }
    }
    // The room's surfaces face into the room: the floor up, the ceiling down, the front wall back.
    auto faceNormal = [&](const char* name) {
        const SceneObject* object = root.Find(name);
        // Normals are stored in the object's own axes and have to be turned into the world's. A
        // name that is not found gives the zero vector, which is a distance of 1 from any unit
        // direction, so the check fails instead of reading through null.
        return object ? object->GetTransform().TransformDirection(
                            object->GetComponent<MeshFilter>()->SharedMesh()->Normals()[0])
                      : Vector3(0.0f);
    };
    ExpectNear(faceNormal("Floor"), VECTOR_UP);
    ExpectNear(faceNormal("Ceiling"), -VECTOR_UP);
    ExpectNear(faceNormal("FrontWall"), -VECTOR_FORWARD);
    ExpectNear(faceNormal("BackWall"), VECTOR_FORWARD);
    ExpectNear(faceNormal("LeftWall"), VECTOR_RIGHT);
    ExpectNear(faceNormal("RightWall"), -VECTOR_RIGHT);
}

}  // namespace
}  // namespace Kelvo3D::Platform
