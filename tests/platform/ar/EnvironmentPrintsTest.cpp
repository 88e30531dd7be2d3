/*
 * Checks sheets printed on an environment's planes in three stages: what the parser reads and
 * refuses, the picture and outlines made from a sheet, and the quad it becomes in the built scene.
 * The parser tests start from one valid JSON text, change it with Edit and read the exception's
 * message through ErrorOf. The picture and outline tests fill in their shapes by hand, so they do
 * not depend on the parser. The last test loads the room's data file, so a change to that data can
 * fail it as well as a change to the code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/ar/Environment.h"
#include "platform/ar/PrintedSheet.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::HasSubstr;

// A 1 × 1 plane with one sheet on it; each case below edits one spot.
const std::string VALID = R"({"format":1,"name":"r","device":{"position":[0,1,0],"lookAt":[0.5,0,0.5]},
    "planes":[{"id":"p","alignment":"horizontal-up","position":[0,0,0],"rotation":[0,0,0],
               "boundary":[[0,0],[1,0],[1,1],[0,1]]}],
    "prints":[{"name":"sheet","plane":"p","center":[0.5,0.5],"size":[0.3,0.2],"rotation":90,"shapes":[
               {"shape":"circle","center":[0.05,0.02],"size":0.06,"lineWidth":0.004}]}]})";

// Replaces the first match alone, so `from` has to be long enough to hit the intended spot. Text
// that is not found throws: otherwise the case would go on with the unedited fixture and test
// nothing.
std::string Edit(std::string json, const std::string& from, const std::string& to) {
    const auto at = json.find(from);
    if (at == std::string::npos) throw std::logic_error("no '" + from + "' in the fixture");
    return json.replace(at, from.size(), to);
}

// Turns a refusal into text that the cases can match. Any exception other than a runtime_error
// passes through and fails the test, and input that parses gives a text in which no expected
// message occurs.
std::string ErrorOf(const std::string& json) {
    try {
        ParseEnvironment(json, "test.json");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

// Reads the red channel alone, which is enough for black lines on light paper. There are four
// bytes to a pixel, so column 340 of row 60 in a picture 400 wide starts at byte (60 * 400 + 340)
// * 4 = 97360.
float Shade(const Texture& texture, int column, int row) {
    return texture.Pixels()[(static_cast<std::size_t>(row) * texture.Width() + column) * 4] / 255.0f;
}

TEST(EnvironmentPrintsTest, ASheetIsReadWithItsShapesAndPlacedByItsRotation) {
    const Environment environment = ParseEnvironment(VALID, "test.json");
    ASSERT_EQ(environment.Prints.size(), 1u);
    const PrintedSheet& sheet = environment.Prints[0];
    EXPECT_EQ(sheet.Name, "sheet");
    EXPECT_EQ(sheet.PlaneId, "p");
    ASSERT_EQ(sheet.Shapes.size(), 1u);
    EXPECT_EQ(sheet.Shapes[0].Kind, PrintedShapeKind::Circle);
    EXPECT_FLOAT_EQ(sheet.Shapes[0].LineWidth, 0.004f);
    // Turned a quarter counter-clockwise from the front: the sheet's x runs along the plane's z.
    const Vector3 world = sheet.ToWorld(*environment.FindPlane("p"), {0.1f, 0.0f});
    EXPECT_LT(glm::distance(world, Vector3(0.5f, 0.0f, 0.6f)), 1e-5f);
    // The sheet's y runs along the plane's minus x after the same turn: 0.1 up the sheet takes x
    // from the centre's 0.5 to 0.4.
    const Vector3 up = sheet.ToWorld(*environment.FindPlane("p"), {0.0f, 0.1f});
    EXPECT_LT(glm::distance(up, Vector3(0.4f, 0.0f, 0.5f)), 1e-5f);
    // A shape without a line width gets the default.
    const Environment defaulted = ParseEnvironment(Edit(VALID, R"(,"lineWidth":0.004)", ""), "test.json");
    EXPECT_FLOAT_EQ(defaulted.Prints[0].Shapes[0].LineWidth, 0.003f);
}

TEST(EnvironmentPrintsTest, BadPrintsAreRejectedNamingTheField) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* expected;
    };
    // Several cases turn on numbers. Rotated by 90, the sheet covers 0.2 along x and 0.3 along z,
    // so a centre at x 0.95 reaches 1.05, past the plane's edge at 1. The 0.3 by 0.1 sheet at z
    // 0.1 would fit unturned, but turned it reaches 0.1 - 0.15 = -0.05. The circle at 0.13 ends at
    // 0.13 + 0.03 = 0.16, while the sheet ends at 0.15. The default line of 0.003 passes on the
    // shape of 0.06 but not on one of 0.008, so the limit goes with the shape's size.
    const Case cases[] = {
        {"unknown plane", R"("plane":"p")", R"("plane":"q")", "prints[0].plane: names no plane ('q')"},
        {"misspelt field", R"("rotation":90)", R"("rotate":90)", "prints[0].rotate: unknown field"},
        {"misspelt shapes", R"("rotation":90,"shapes":[)", R"("rotation":90,"shape":[)",
         "prints[0].shape: unknown field"},
        {"missing plane", R"("plane":"p",)", "", "prints[0].plane: missing"},
        {"off the plane", R"("center":[0.5,0.5])", R"("center":[0.95,0.5])",
         "test.json: prints[0]: the sheet does not lie within plane 'p'"},
        {"turned off the plane", R"("center":[0.5,0.5],"size":[0.3,0.2])",
         R"("center":[0.5,0.1],"size":[0.3,0.1])", "prints[0]: the sheet does not lie within plane 'p'"},
        {"sheet too small", R"("size":[0.3,0.2])", R"("size":[0.3,0.001])",
         "prints[0].size[1]: must be between 0.01"},
        {"unknown shape", R"("shape":"circle")", R"("shape":"hexagon")",
         "prints[0].shapes[0].shape: expected \"circle\", \"square\", \"triangle\", \"star\" or \"heart\""},
        {"off the sheet", R"("center":[0.05,0.02])", R"("center":[0.13,0.02])",
         "prints[0].shapes[0]: reaches past the sheet's edge"},
        {"line too wide", R"("lineWidth":0.004)", R"("lineWidth":0.02)",
         "prints[0].shapes[0].lineWidth: must be between 0.0005 and 0.015"},
        {"shape too small", R"("size":0.06)", R"("size":0.001)",
         "prints[0].shapes[0].size: must be between 0.005"},
        {"default line too wide", R"("size":0.06,"lineWidth":0.004)", R"("size":0.008)",
         "prints[0].shapes[0].lineWidth: the default"},
        {"centre as a number", R"("center":[0.05,0.02])", R"("center":0.05)",
         "prints[0].shapes[0].center: expected an array of 2 numbers"},
        {"extra shape field", R"("lineWidth":0.004)", R"("lineWidth":0.004,"colour":[0,0,0])",
         "prints[0].shapes[0].colour: unknown field"},
    };
    // The fixture itself has to parse, or a case could be refused for a fault that its edit did
    // not bring in.
    ASSERT_EQ(ErrorOf(VALID), "(no error)");
    // Wrapping the array in an object takes an edit at both ends. With the closing brace added the
    // text is still well-formed JSON, so the refusal comes from the type of `prints` and not from
    // the syntax.
    EXPECT_THAT(ErrorOf(Edit(Edit(VALID, R"("prints":[)", R"("prints":{"a":[)"), "}]}]}", "}]}]}}")),
                HasSubstr("test.json: prints: expected an array"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(ErrorOf(Edit(VALID, c.from, c.to)), HasSubstr(c.expected));
    }
}

TEST(EnvironmentPrintsTest, ThePictureHasEachOutlineWhereTheSheetSaysAndPaperElsewhere) {
    PrintedSheet sheet;
    sheet.Name = "test";
    sheet.Size = {0.2f, 0.1f};
    PrintedShape circle;
    circle.Kind = PrintedShapeKind::Circle;
    circle.Center = {0.05f, 0.02f};  // right of and above the middle, so a flip shows
    // Size is the full width across, so the radius is 0.02. With half the line width to either
    // side, the ink lies between 0.018 and 0.022 from the centre, and the probe at 0.0235 below is
    // three pixels clear of it.
    circle.Size = 0.04f;
    circle.LineWidth = 0.004f;
    sheet.Shapes.push_back(circle);
    const auto texture = PrintedSheetTexture(sheet);
    // 400 pixels for 0.2 is 2000 to the metre, the scale that the probe below uses in both
    // directions.
    ASSERT_EQ(texture->Width(), 400);
    ASSERT_EQ(texture->Height(), 200);

    // Sheet point → pixel: columns from the left edge, rows from the top edge.
    const auto at = [&](float x, float y) {
        // Sheet points count from the middle, so half the sheet's size moves them to the corner.
        // (0.07, 0.02) becomes column 0.17 * 2000 = 340 and row 0.03 * 2000 = 60.
        return Shade(*texture, static_cast<int>((x + 0.1f) * 2000.0f),
                     static_cast<int>((0.05f - y) * 2000.0f));
    };
    EXPECT_LT(at(0.07f, 0.02f), 0.15f);           // on the circle's line, right of its centre
    EXPECT_LT(at(0.05f, 0.04f), 0.15f);           // on the line, above the centre
    EXPECT_GT(at(0.05f, 0.02f), 0.9f);            // inside: paper
    EXPECT_GT(at(0.05f, 0.02f + 0.0235f), 0.9f);  // just past the line's outer edge
    EXPECT_GT(at(-0.07f, 0.02f), 0.9f);           // mirrored left: nothing printed there
    EXPECT_GT(at(0.07f, -0.02f), 0.9f);           // mirrored down: nothing printed there
}

TEST(EnvironmentPrintsTest, EveryShapeKindIsAClosedOutlineOfItsSize) {
    for (const PrintedShapeKind kind :
         {PrintedShapeKind::Circle, PrintedShapeKind::Square, PrintedShapeKind::Triangle,
          PrintedShapeKind::Star, PrintedShapeKind::Heart}) {
        SCOPED_TRACE(std::string(ToString(kind)));
        PrintedShape shape;
        shape.Kind = kind;
        shape.Center = {0.3f, -0.2f};
        shape.Size = 0.05f;
        shape.RotationDegrees = 90.0f;
        const auto outline = PrintedShapeOutline(shape);
        ASSERT_GE(outline.size(), 3u);
        // Turned a quarter, the width across lies along y.
        float low = 1e9f, high = -1e9f, area2 = 0.0f;
        // One pass takes the extent along y and the shoelace sum, which is twice the signed area.
        // The modulo joins the last point back to the first; without it the closing edge would be
        // left out of the area.
        for (std::size_t i = 0; i < outline.size(); ++i) {
            low = std::min(low, outline[i].y);
            high = std::max(high, outline[i].y);
            const Vector2 a = outline[i], b = outline[(i + 1) % outline.size()];
            area2 += a.x * b.y - b.x * a.y;
        }
        EXPECT_NEAR(high - low, 0.05f, 1e-4f);
        // The outline comes in the sheet's coordinates, with the shape's centre already added:
        // points around zero would fail here.
        EXPECT_NEAR((high + low) * 0.5f, -0.2f, 0.01f);
        // The sign of the sum depends on which way the outline is wound, so its size alone counts.
        // A fifth of the square around the shape is a low bar that an outline folded onto a line
        // still misses.
        EXPECT_GT(std::abs(area2) * 0.5f, 0.05f * 0.05f * 0.2f) << "no area";
    }
}

TEST(EnvironmentPrintsTest, TheRoomHasASheetOfShapesOnTheTableInViewOfTheStartPose) {
    Host host;
    const Environment room =
        LoadEnvironment(std::filesystem::path(KELVO_SOURCE_DIR) / "data/environments/room.json");
    ASSERT_EQ(room.Prints.size(), 1u);
    const PrintedSheet& sheet = room.Prints[0];
    EXPECT_EQ(sheet.PlaneId, "table");
    EXPECT_GE(sheet.Shapes.size(), 3u);
    // The parser refuses a sheet whose plane is not in the file, so a sheet that names the table
    // implies that the lookup finds it.
    const EnvironmentPlane& table = *room.FindPlane("table");

    auto& cameraObject = SceneObject::Create("Main Camera");
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.SetTargetSize(std::make_pair(540, 960));
    cameraObject.AddComponent<SimulatedDevice>().MoveToStart(room);
    for (const PrintedShape& shape : sheet.Shapes) {
        SCOPED_TRACE(std::string(ToString(shape.Kind)));
        const Vector3 screen = camera.WorldToScreenPoint(sheet.ToWorld(table, shape.Center));
        // The depth is checked too, because a point behind the camera can also project to
        // coordinates inside the screen.
        EXPECT_GT(screen.z, 0.0f);
        EXPECT_TRUE(screen.x > 0.0f && screen.x < 540.0f && screen.y > 0.0f && screen.y < 960.0f)
            << screen.x << ", " << screen.y;
    }

    // In the scene: a textured quad on the room's layer, lying just above the table, its
    // texture's bottom-left corner at the sheet's.
    SceneObject& root = BuildEnvironmentScene(room);
    const SceneObject* object = root.Find(sheet.Name);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Layer(), ENVIRONMENT_LAYER);
    const auto material = object->GetComponent<MeshRenderer>()->GetMaterial();
    ASSERT_TRUE(material && material->MainTexture);
    const Mesh& mesh = *object->GetComponent<MeshFilter>()->SharedMesh();
    ASSERT_EQ(mesh.Vertices().size(), 4u);
    const Vector3 corner = sheet.ToWorld(table, -sheet.Size * 0.5f);
    bool found = false;
    for (std::size_t i = 0; i < 4; ++i) {
        // Vertices are compared with world points as they stand, so this relies on the sheet's
        // object leaving them where they are, with no offset, turn or scale of its own.
        const Vector3 v = mesh.Vertices()[i];
        EXPECT_NEAR(v.y, table.Position.y, 1e-3f);
        // Strictly above the table: at the same height the two surfaces would fight for the same
        // pixels.
        EXPECT_GT(v.y, table.Position.y);
        // Before measuring, the vertex is brought to the corner's height, so the small lift off
        // the table does not count against the 1e-5 tolerance.
        if (mesh.Uv0()[i] == Vector2(0.0f))
            found = glm::distance(v - Vector3(0, v.y - corner.y, 0), corner) < 1e-5f;
        EXPECT_GT(mesh.Normals()[i].y, 0.99f);
    }
    EXPECT_TRUE(found) << "uv (0, 0) is not at the sheet's bottom-left corner";
}

}  // namespace
}  // namespace Kelvo3D::Platform
