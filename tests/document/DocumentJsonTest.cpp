/*
 * Checks the conversion between document records and JSON text in both directions: the exact text
 * ToJson writes, the text FromJson accepts, and the messages they refuse with. Records come from
 * the fixtures or from the small builders here, pass through one or both functions, and are
 * compared as records, as text or bit by bit. Failing calls run inside ErrorOf, which turns the
 * thrown DocumentError into a string, so tables can list inputs beside expected messages. Limits
 * are tested by lowering a field of ReadLimits and reading a document that just fits, then one
 * that just does not.
 */
#include "document/DocumentJson.h"

#include "document/DocumentError.h"
#include "tests/document/DocumentFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Kelvo3D::Document {
namespace {

using ::testing::HasSubstr;
using Testing::MakePrimitive;
using Testing::MakeScene;

// Runs fn and returns the DocumentError message it throws, or a marker when it throws none.
template <typename Fn>
std::string ErrorOf(Fn&& fn) {
    // Only a DocumentError becomes text; an exception of another type passes through and fails the
    // test that made the call. The marker is a visible string, not an empty one, so a call that
    // unexpectedly succeeds cannot match an expected message, while a test that expects success
    // can compare with the marker itself.
    try {
        fn();
    } catch (const DocumentError& error) {
        return error.what();
    }
    return "<no error>";
}

// The five texture ids differ from one another, and so do the four scalar values, so two fields
// swapped by the writer or the reader change the result. The albedo numbers have no exact binary
// form, which lets the canonical text show that 0.1f is written as 0.1 and not with the longer
// digits of its stored value.
KelvoMaterial MakeMaterial() {
    KelvoMaterial material;
    material.Id = 7;
    material.Name = "glass";
    material.ShaderType = ShaderType::Specular;
    material.ShaderRenderingMode = ShaderRenderingModeType::Transparent;
    material.SmoothnessValue = 0.5f;
    material.MetallicValue = 0.25f;
    material.TextureMetallicId = "m";
    material.ColorSpecular = {1, 0.5f, 0, 1};
    material.TextureSpecularId = "s";
    material.ColorAlbedo = {0.1f, 0.2f, 0.3f, 0.4f};
    material.TextureAlbedoId = "a";
    material.TextureNormalId = "n";
    material.TextureNormalValue = 2;
    material.TextureOcclusionId = "o";
    material.TextureOcclusionValue = 0.75f;
    return material;
}

FigureMaterialData MakeCatalogue() {
    FigureMaterialData catalogue;
    // One material is in use and the other is not, so both values of the flag reach the text. In
    // the canonical text the enumerators appear as their numbers: Wood as 5, Curriculum_Rat as 31
    // and Color8 as 108.
    catalogue.Materials = {{KelvoMaterialType::Wood, "Materials/Wood", true},
                           {KelvoMaterialType::Curriculum_Rat, "Materials/Rat", false}};
    catalogue.Colors = {{KelvoMaterialType::Color8, "#FF8800FF", true}};
    return catalogue;
}

// --- Round trips, one per record type ---------------------------------------------------------

template <typename T>
T Sample();
// The Sample template has no general definition, so a type added to RoundTripTypes without a
// specialization of its own does not build, instead of being tested with an empty record.
template <>
KelvoScene Sample<KelvoScene>() {
    return MakeScene();
}
template <>
KelvoPrimitiveObject Sample<KelvoPrimitiveObject>() {
    KelvoPrimitiveObject primitive = MakePrimitive("p", KelvoPrimitiveType::Torus);
    primitive.Renderer.Materials = {MakeMaterial()};  // never written by the program, but legal
    return primitive;
}
template <>
KelvoSketchObject Sample<KelvoSketchObject>() {
    return MakeScene().KelvoSketches[0];
}
template <>
KelvoModelObject Sample<KelvoModelObject>() {
    return MakeScene().KelvoModels[0];
}
template <>
KelvoMesh Sample<KelvoMesh>() {
    // The fixture's mesh has an empty name and one index list, 0,1,2. Giving it a name and a
    // second list, 2,1,0, makes the round trip cover a filled name and the order of several
    // sub-meshes.
    KelvoMesh mesh = MakePrimitive("p").Renderer.Mesh;
    mesh.Name = "two sub-meshes";
    mesh.Triangles.push_back(KelvoTriangle{{2, 1, 0}});
    return mesh;
}
template <>
KelvoMaterial Sample<KelvoMaterial>() {
    return MakeMaterial();
}
template <>
FigureMaterialData Sample<FigureMaterialData>() {
    return MakeCatalogue();
}

// The fixture holds nothing; it exists because a typed test suite needs a class template to
// instantiate once for each type in the list.
template <typename T>
class RecordRoundTripTest : public ::testing::Test {};

using RoundTripTypes = ::testing::Types<KelvoScene, KelvoPrimitiveObject, KelvoSketchObject, KelvoModelObject, KelvoMesh,
                                        KelvoMaterial, FigureMaterialData>;
TYPED_TEST_SUITE(RecordRoundTripTest, RoundTripTypes);

// Two checks are needed. Comparing records finds a field lost on the way, as long as its sample
// value differs from the default. Comparing texts finds a difference that record equality can
// hide, such as -0.0 against 0.0, and shows that reading and writing again does not alter a stored
// document.
TYPED_TEST(RecordRoundTripTest, ReadsBackWhatItWroteAndWritesTheSameTextAgain) {
    const TypeParam original = Sample<TypeParam>();
    const std::string json = ToJson(original);
    const TypeParam read = FromJson<TypeParam>(json);
    EXPECT_EQ(read, original);
    EXPECT_EQ(ToJson(read), json);
}

// --- The canonical text -------------------------------------------------------------------------

TEST(DocumentJsonTest, WritesCompactKeysInDeclarationOrderBaseKeysFirst) {
    // These literals fix the stored format, so renaming a key, reordering fields or changing how a
    // number is printed fails here even when a round trip still succeeds. Whole floats have no
    // decimal point (3, not 3.0), enumerations are integers, empty strings and arrays are still
    // written, and the primitive's own kelvoPrimitiveType follows the keys it shares with other
    // figures.
    EXPECT_EQ(ToJson(MakePrimitive("p")),
              R"({"id":"p","materialType":103,)"
              R"("transform":{"localPosition":[0.5,-1.25,3],"localRotation":[0,90,12.5],"localScale":[1,1,2]},)"
              R"("renderer":{"mesh":{"name":"","vertices":[0,0,0,1,0,0,0,1,0],"triangles":[{"triangles":[0,1,2]}],)"
              R"("uvs":[0,0,1,0,0,1],"normals":[0,0,1,0,0,1,0,0,1]},"materials":[]},)"
              R"("selected":false,"selectedByPlayerId":-1,"groupId":"","kelvoPrimitiveType":1})");
    EXPECT_EQ(ToJson(MakeMaterial()),
              R"({"id":7,"name":"glass","shaderType":2,"shaderRenderingMode":3,"smoothnessValue":0.5,)"
              R"("metallicValue":0.25,"textureMetallicId":"m","colorSpecular":[1,0.5,0,1],"textureSpecularId":"s",)"
              R"("colorAlbedo":[0.1,0.2,0.3,0.4],"textureAlbedoId":"a","textureNormalId":"n","textureNormalValue":2,)"
              R"("textureOcclusionId":"o","textureOcclusionValue":0.75})");
    EXPECT_EQ(ToJson(MakeCatalogue()),
              R"({"materials":[{"id":5,"material":"Materials/Wood","use":true},)"
              R"({"id":31,"material":"Materials/Rat","use":false}],"colors":[{"id":108,"color":"#FF8800FF","use":true}]})");
}

TEST(DocumentJsonTest, EscapesQuotesBackslashesAndControlCharactersAndKeepsOtherUtf8) {
    MaterialData data;
    data.Material = "a\"b\\c\n\x01\x1f\x7f \xC3\xA9 \xF0\x9F\x98\x80";
    const std::string json = ToJson(data);
    EXPECT_EQ(json, "{\"id\":0,\"material\":\"a\\\"b\\\\c\\u000a\\u0001\\u001f\x7f \xC3\xA9 \xF0\x9F\x98\x80\",\"use\":false}");
    EXPECT_EQ(FromJson<MaterialData>(json), data);
}

// --- Floats ---------------------------------------------------------------------------------------

TEST(DocumentJsonTest, FloatsReadBackBitForBit) {
    // The values sit where shortest-text printing or parsing tends to lose a bit: both ends of the
    // denormal and normal ranges, both zeros, the float right after 1, and 16777216, which is 2 to
    // the 24th, beyond which a float can no longer hold every integer.
    const std::vector<float> tricky = {
        std::numeric_limits<float>::denorm_min(),  // 1e-45
        -std::numeric_limits<float>::denorm_min(),
        5.877472e-39f,  // a denormal with several digits
        FLT_MIN,
        FLT_MAX,
        -FLT_MAX,
        0.1f,
        -0.0f,
        0.0f,
        1.0f / 3.0f,
        std::nextafter(1.0f, 2.0f),
        16777216.0f,
        123456.789f,
        1e10f,
        -2.5e-7f,
    };
    KelvoMesh mesh;
    mesh.Vertices = tricky;
    const KelvoMesh read = FromJson<KelvoMesh>(ToJson(mesh));
    ASSERT_EQ(read.Vertices.size(), tricky.size());
    for (std::size_t i = 0; i < tricky.size(); ++i) {
        // Comparing bit patterns is stricter than ==, which treats -0.0f and 0.0f as equal and
        // would let a lost sign pass.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.Vertices[i]), std::bit_cast<std::uint32_t>(tricky[i]))
            << "value " << i << " written as " << ToJson(mesh);
    }
}

TEST(DocumentJsonTest, ReadsFloatTextTheWayCorrectRoundingDoes) {
    struct Case {
        const char* text;
        float expected;
    };
    // The expected value is the float nearest to the decimal text. The first text spells out the
    // double nearest to 0.1 and must still give 0.1f. A number too small for a denormal becomes a
    // zero that keeps its sign, not an error, unlike one too large, which
    // RejectsBrokenTextWithTheOffsetAndWhatWasWrong expects to be refused.
    const Case cases[] = {
        {"0.1000000000000000055511151231257827", 0.1f},
        {"1E-1", 0.1f},
        {"3.4028235677973366e38", FLT_MAX},  // above FLT_MAX but nearer to it than to infinity
        {"1e-50", 0.0f},                     // below the smallest denormal: rounds to zero
        {"-1e-50", -0.0f},
        {"0.0000000000000000000000000000000000000000000000000001", 0.0f},
        {"7", 7.0f},
    };
    for (const Case& c : cases) {
        const auto mesh = FromJson<KelvoMesh>(std::string(R"({"vertices":[)") + c.text + "]}");
        ASSERT_EQ(mesh.Vertices.size(), 1u) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(mesh.Vertices[0]), std::bit_cast<std::uint32_t>(c.expected)) << c.text;
    }
}

TEST(DocumentJsonTest, WritingANonFiniteFloatFailsNamingTheField) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each one damages
        // a single field of the fresh scene it is given.
        void (*spoil)(KelvoScene&);
        const char* message;
    };
    const Case cases[] = {
        {"vertex",
         [](KelvoScene& s) {
             // The fixture scene has one primitive, so this appends two default ones and puts the
             // fault in the last. The expected path then has to carry a nonzero index at two
             // levels, kelvoPrimitives[2] and vertices[7].
             s.KelvoPrimitives.resize(3);
             s.KelvoPrimitives[2].Renderer.Mesh.Vertices.assign(9, 1.0f);
             s.KelvoPrimitives[2].Renderer.Mesh.Vertices[7] = std::numeric_limits<float>::quiet_NaN();
         },
         "KelvoScene JSON: kelvoPrimitives[2].renderer.mesh.vertices[7] is not a finite number"},
        {"scale",
         [](KelvoScene& s) { s.KelvoModels[0].Transform.LocalScale[1] = -std::numeric_limits<float>::infinity(); },
         "KelvoScene JSON: kelvoModels[0].transform.localScale[1] is not a finite number"},
        {"material value",
         [](KelvoScene& s) {
             s.KelvoSketches[0].Renderer.Materials.resize(1);
             s.KelvoSketches[0].Renderer.Materials[0].SmoothnessValue = std::numeric_limits<float>::infinity();
         },
         "KelvoScene JSON: kelvoSketches[0].renderer.materials[0].smoothnessValue is not a finite number"},
        {"title not UTF-8", [](KelvoScene& s) { s.Title = "caf\xE9"; }, "KelvoScene JSON: title is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        // The scene is rebuilt for each case so that damage from an earlier one cannot be reported
        // in its place.
        KelvoScene scene = MakeScene();
        c.spoil(scene);
        EXPECT_EQ(ErrorOf([&] { (void)ToJson(scene); }), c.message) << c.name;
    }
}

// A scene of many megabytes is formatted a figure at a time on several threads; the text must be
// what writing the figures one after another gives, and a failure the first in the figures' order.
KelvoScene LargeScene(int figures, std::size_t floatsEach) {
    KelvoScene scene = MakeScene();
    scene.KelvoPrimitives.clear();
    for (int i = 0; i < figures; ++i) {
        KelvoPrimitiveObject figure = MakePrimitive("figure-" + std::to_string(i));
        auto& vertices = figure.Renderer.Mesh.Vertices;
        // Only vertices and indices are resized; uvs and normals keep the lengths of the
        // three-vertex fixture. The JSON functions do not compare these counts, so the scene still
        // converts, but it would not suit a test that validates meshes.
        vertices.resize(floatsEach);
        // The factor i + 3 gives each figure different numbers, so swapped or repeated figures
        // change the text. For figure 0 and v = 7 the value is 21 / 7 - 10000 = -9997.
        for (std::size_t v = 0; v < floatsEach; ++v) vertices[v] = static_cast<float>(v * (i + 3)) / 7.0f - 1e4f;
        // With 60000 floats this is one list of 20000 indices, each equal to the figure's number,
        // which marks the figure a second time.
        figure.Renderer.Mesh.Triangles.assign(1, KelvoTriangle{std::vector<std::int32_t>(floatsEach / 3, i)});
        scene.KelvoPrimitives.push_back(std::move(figure));
    }
    return scene;
}

TEST(DocumentJsonTest, ALargeSceneIsTheSameTextAsItsFiguresWrittenInTurn) {
    const KelvoScene scene = LargeScene(24, 60000);  // about 25 MB of text
    const std::string json = ToJson(scene);
    // Guards the premise of the test: the text must exceed 8 MB (8 << 20 = 8388608 bytes). If the
    // fixture or the number format shrank, the comparison below could pass without covering the
    // large case.
    ASSERT_GT(json.size(), std::size_t{8} << 20);
    // The expected array is built from separate ToJson calls on single figures, joined by commas.
    // Finding it as one unbroken piece of the scene's text proves order, separators and content
    // together.
    std::string figures = "\"kelvoPrimitives\":[";
    for (std::size_t i = 0; i < scene.KelvoPrimitives.size(); ++i) {
        if (i > 0) figures += ',';
        figures += ToJson(scene.KelvoPrimitives[i]);
    }
    figures += ']';
    EXPECT_NE(json.find(figures), std::string::npos);
    EXPECT_EQ(FromJson<KelvoScene>(json), scene);
}

TEST(DocumentJsonTest, ALargeSceneReportsTheFirstBadFigureInOrder) {
    KelvoScene scene = LargeScene(24, 60000);
    // The faults are placed so that order of discovery and order of figures disagree: figure 17
    // fails at its sixth vertex and figure 21 already at its id, while figure 9 fails only at
    // vertex 40000. The message must still name figure 9.
    scene.KelvoPrimitives[17].Renderer.Mesh.Vertices[5] = std::numeric_limits<float>::quiet_NaN();
    scene.KelvoPrimitives[9].Renderer.Mesh.Vertices[40000] = std::numeric_limits<float>::infinity();
    scene.KelvoPrimitives[21].Id = "caf\xE9";
    EXPECT_EQ(ErrorOf([&] { (void)ToJson(scene); }),
              "KelvoScene JSON: kelvoPrimitives[9].renderer.mesh.vertices[40000] is not a finite number");
    // The bad figures stay in place, so this also shows that a fault in the scene's own earlier
    // fields takes precedence over those found in figures.
    scene.Title = "caf\xE9";  // written before the figures
    EXPECT_EQ(ErrorOf([&] { (void)ToJson(scene); }), "KelvoScene JSON: title is not valid UTF-8");
}

// --- Leniency -------------------------------------------------------------------------------------

TEST(DocumentJsonTest, AcceptsAnyLayoutMissingKeysNullsEmptyFormsAndUnknownKeys) {
    struct Case {
        const char* name;
        const char* json;
        KelvoPrimitiveObject expected;
    };
    // Shared by four cases: absent keys, nulls, empty forms and unknown keys must all leave a
    // field at its default, so they give the same record.
    KelvoPrimitiveObject mostlyEmpty;
    mostlyEmpty.Id = "p";
    mostlyEmpty.KelvoPrimitiveType = KelvoPrimitiveType::Cone;
    KelvoPrimitiveObject futureValues;
    // The reader keeps unknown enumeration numbers as they are instead of rejecting them or
    // replacing them with a default, so they survive a read.
    futureValues.MaterialType = static_cast<KelvoMaterialType>(-7);
    futureValues.KelvoPrimitiveType = static_cast<KelvoPrimitiveType>(42);
    // LocalScale is left at its default on purpose. In the duplicate-key case the first transform
    // sets the scale to 5,5,5 and the second sets only the position; the expected record shows
    // that the later object replaces the earlier one whole and is not merged into it.
    KelvoPrimitiveObject positioned;
    positioned.Transform.LocalPosition = {1, 2, 3};
    positioned.Id = "second";

    const Case cases[] = {
        {"whitespace everywhere",
         " {\n\t\"id\" : \"p\" ,\r\n \"materialType\":103, \"transform\" : { \"localPosition\" : [ 0.5 , -1.25 , 3 ] ,"
         " \"localRotation\":[0,90,12.5],\"localScale\":[1,1,2]} , \"renderer\": {\"mesh\":{\"name\":\"\","
         " \"vertices\":[0,0,0,1,0,0,0,1,0],\"triangles\":[ {\"triangles\":[0,1,2]} ],\"uvs\":[0,0,1,0,0,1],"
         " \"normals\":[0,0,1,0,0,1,0,0,1]},\"materials\":[ ]}, \"selected\":false,\"selectedByPlayerId\":-1,"
         " \"groupId\":\"\",\"kelvoPrimitiveType\":1 }\n ",
         MakePrimitive("p")},
        {"missing keys", R"({"id":"p","kelvoPrimitiveType":3})", mostlyEmpty},
        {"nulls",
         R"({"id":"p","materialType":null,"transform":null,"renderer":{"mesh":{"name":null,"vertices":null,)"
         R"("triangles":null,"uvs":null,"normals":null},"materials":null},"selected":null,)"
         R"("selectedByPlayerId":null,"groupId":null,"kelvoPrimitiveType":3})",
         mostlyEmpty},
        {"empty forms",
         R"({"id":"p","transform":{"localPosition":[],"localRotation":[],"localScale":[]},)"
         R"("renderer":{"mesh":{"name":"","vertices":[],"triangles":[],"uvs":[],"normals":[]},"materials":[]},)"
         R"("groupId":"","kelvoPrimitiveType":3})",
         mostlyEmpty},
        {"unknown keys, nested and deep",
         R"({"version":9,"id":"p","extra":{"id":"not this","list":[1,"a",{"b":[null,true]}]},)"
         R"("renderer":{"shadow":{"mesh":{"vertices":["x"]}}},"kelvoPrimitiveType":3,"tail":[[[]]]})",
         mostlyEmpty},
        {"enumeration values from a newer program", R"({"materialType":-7,"kelvoPrimitiveType":42})", futureValues},
        {"a key given twice: the later wins",
         R"({"id":"first","transform":{"localScale":[5,5,5]},"id":"second","transform":{"localPosition":[1,2,3]}})",
         positioned},
        {"a triple with extra numbers keeps the first three", R"({"transform":{"localPosition":[1,2,3,4,5]},"id":"second"})",
         positioned},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromJson<KelvoPrimitiveObject>(c.json), c.expected) << c.name;
    }
}

// --- Hostile or broken text -----------------------------------------------------------------------

TEST(DocumentJsonTest, RejectsBrokenTextWithTheOffsetAndWhatWasWrong) {
    struct Case {
        const char* name;
        std::string json;
        std::string message;  // a substring of the message
    };
    // Neither deep text is ever closed, so the nesting message shows that the depth check acts on
    // the way in, before the end of the text is reached. The first goes through a key the record
    // does not know, so skipped values must be counted as well.
    const std::string deepArrays = R"({"x":)" + std::string(100000, '[');
    const std::string deepObjects = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i) {
            text += R"({"a":)";
        }
        return text;
    }();
    // Similar inputs fail at different stages, which the messages tell apart. The lone surrogate
    // escape is plain ASCII in the text, so it passes the encoding check and fails after decoding.
    // 1e39 is a valid JSON number but too large for a float, while 1e999 is too large for the
    // parser. 1e2 equals 100 yet is no integer here, because of its form. The NUL case passes a
    // length of 5, since otherwise the string would end at the NUL and hold a valid {}.
    const Case cases[] = {
        {"wrong type, full message", R"({"selected":1})",
         "KelvoPrimitiveObject JSON: at byte 12: selected expects true or false, found a number"},
        {"byte-order mark", "\xEF\xBB\xBF{}", "at byte 0: starts with a byte-order mark"},
        {"deep arrays under an unknown key", deepArrays, "nesting deeper than 64 levels"},
        {"deep objects", deepObjects, "nesting deeper than 64 levels"},
        {"malformed UTF-8 in a string", "{\"id\":\"\xC3\x28\"}", "at byte 7: invalid encoding in string"},
        {"malformed UTF-8 under an unknown key", "{\"zz\":\"ok\xFF\"}", "invalid encoding in string"},
        {"overlong UTF-8", "{\"id\":\"\xC0\xAF\"}", "invalid encoding in string"},
        {"UTF-8 lead byte at the very end", "{\"id\":\"\xF4", "invalid encoding in string"},
        {"UTF-8 encoded surrogate", "{\"id\":\"\xED\xA0\x80\"}", "invalid encoding in string"},
        {"lone surrogate escape", R"({"groupId":"\udc00"})", "groupId is not valid UTF-8"},
        {"int above 32 bits", R"({"selectedByPlayerId":2147483648})", "selectedByPlayerId is outside the 32-bit integer range"},
        {"int below 32 bits", R"({"kelvoPrimitiveType":-2147483649})", "kelvoPrimitiveType is outside the 32-bit integer range"},
        {"index above 32 bits", R"({"renderer":{"mesh":{"triangles":[{"triangles":[0,1,99999999999]}]}}})",
         "renderer.mesh.triangles[0].triangles[2] is outside the 32-bit integer range"},
        {"fraction for an int", R"({"selectedByPlayerId":1.5})", "selectedByPlayerId is not an integer"},
        {"exponent for an int", R"({"selectedByPlayerId":1e2})", "selectedByPlayerId is not an integer"},
        {"float beyond single range", R"({"renderer":{"mesh":{"vertices":[0,1e39]}}})",
         "renderer.mesh.vertices[1] is outside the single-precision range"},
        {"number too big for JSON", R"({"renderer":{"mesh":{"vertices":[1e999]}}})", "number too big"},
        {"string for a number in an array", R"({"renderer":{"mesh":{"normals":[1,"x"]}}})",
         "renderer.mesh.normals[1] expects a number, found a string"},
        {"null inside a number array", R"({"renderer":{"mesh":{"uvs":[null]}}})",
         "renderer.mesh.uvs[0] expects a number, found null"},
        {"null inside a record array", R"({"renderer":{"mesh":{"triangles":[{},null]}}})",
         "renderer.mesh.triangles[1] expects an object, found null"},
        {"array for a record", R"({"transform":[]})", "transform expects an object, found an array"},
        {"number for a string", R"({"id":5})", "id expects a string, found a number"},
        {"object for a triple", R"({"transform":{"localRotation":{}}})",
         "transform.localRotation expects an array of 3 numbers, found an object"},
        {"short triple", R"({"transform":{"localPosition":[1,2]}})", "transform.localPosition holds 2 numbers; it needs 3"},
        {"root is an array", "[]", "at byte 1: the document is not a JSON object"},
        {"root is null", "null", "the document is not a JSON object"},
        {"empty text", "", "the document is empty"},
        {"truncated", R"({"id":)", "at byte 6:"},
        {"text after the object", "{} {}", "at byte 3: the document root must not be followed by other values"},
        {"a NUL after the object", std::string("{}\0{}", 5), "at byte 2: a NUL byte outside a string"},
        {"NaN is not JSON", R"({"renderer":{"mesh":{"vertices":[NaN]}}})", "invalid value"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(ErrorOf([&] { (void)FromJson<KelvoPrimitiveObject>(c.json); }), HasSubstr(c.message)) << c.name;
    }
}

TEST(DocumentJsonTest, DepthAndRecordCountAreBoundedByTheReadLimits) {
    // The root object is level 1 and the arrays are levels 2 to 4, so a limit of 4 just fits and 3
    // does not. The third bracket is byte 7; the message says 8 because the offset points just
    // past it.
    const std::string fourDeep = R"({"x":[[[]]]})";
    ReadLimits limits;
    limits.MaxDepth = 4;
    EXPECT_NO_THROW((void)FromJson<KelvoTriangle>(fourDeep, limits));
    limits.MaxDepth = 3;
    EXPECT_THAT(ErrorOf([&] { (void)FromJson<KelvoTriangle>(fourDeep, limits); }),
                HasSubstr("at byte 8: nesting deeper than 3 levels"));

    // Records count across every array of the document, nested ones included.
    const std::string threeRecords = R"({"mesh":{"triangles":[{},{}]},"materials":[{}]})";
    // Starting again from the defaults matters: MaxDepth is still 3, and a triangle record here
    // lies at level 4, so the depth check would fire before the record count is tested.
    limits = ReadLimits{};
    // Only records that are elements of arrays count: two triangles and one material make three,
    // while the root and the mesh object are not included. With a limit of 2, the material is the
    // one too many.
    limits.MaxRecords = 3;
    EXPECT_NO_THROW((void)FromJson<KelvoRenderer>(threeRecords, limits));
    limits.MaxRecords = 2;
    EXPECT_THAT(ErrorOf([&] { (void)FromJson<KelvoRenderer>(threeRecords, limits); }),
                HasSubstr("materials[0] is one record too many; a document holds at most 2 records"));
}

// n copies of item, comma-separated, for arrays longer than any fixture writes by hand.
std::string Repeated(const std::string& item, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        // The comma goes before each item except the first, so Repeated("0", 3) gives 0,0,0 and a
        // count of zero gives an empty string.
        text += i == 0 ? "" : ",";
        text += item;
    }
    return text;
}

TEST(DocumentJsonTest, EveryArrayIsBoundedInElementsAsItIsRead) {
    ReadLimits limits;
    limits.MaxArrayElements = 6;
    struct Case {
        const char* name;
        std::string json;
        const char* message;  // empty when the document is within the bound
    };
    // The limit is inclusive: six elements are read and the seventh, index 6, is refused. In the
    // vertices case the first number is at byte 13 and each takes two bytes with its comma, so the
    // seventh is at 13 + 6 * 2 = 25. The last case shows that arrays of records obey the same
    // limit as arrays of numbers.
    const Case cases[] = {
        {"vertices at the bound", R"({"vertices":[)" + Repeated("0", 6) + "]}", ""},
        {"vertices", R"({"vertices":[)" + Repeated("0", 7) + "]}",
         "at byte 25: vertices[6] is one element too many; an array holds at most 6 elements"},
        {"indices", R"({"triangles":[{"triangles":[)" + Repeated("1", 7) + "]}]}",
         "triangles[0].triangles[6] is one element too many; an array holds at most 6 elements"},
        {"uvs", R"({"uvs":[)" + Repeated("0.5", 7) + "]}",
         "uvs[6] is one element too many; an array holds at most 6 elements"},
        {"normals", R"({"normals":[)" + Repeated("-1", 7) + "]}",
         "normals[6] is one element too many; an array holds at most 6 elements"},
        {"sub-meshes", R"({"triangles":[)" + Repeated("{}", 7) + "]}",
         "triangles[6] is one element too many; an array holds at most 6 elements"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf([&] { (void)FromJson<KelvoMesh>(c.json, limits); });
        // Success needs its own branch, because every string contains the empty string and
        // HasSubstr("") would accept an error too.
        if (std::string(c.message).empty()) {
            EXPECT_EQ(error, "<no error>") << c.name;
        } else {
            EXPECT_THAT(error, HasSubstr(c.message)) << c.name;
        }
    }
}

TEST(DocumentJsonTest, NumbersAreBoundedAcrossTheWholeDocument) {
    ReadLimits limits;
    // The nine vertex numbers and the first index make ten, so the second index, triangles[1], is
    // the eleventh and is refused. The full document has twelve, which is why a limit of 12
    // accepts it below.
    limits.MaxTotalNumbers = 10;
    // Nine vertex numbers, three indices: each array is small, together they pass ten.
    const std::string json = R"({"kelvoPrimitives":[{"renderer":{"mesh":{"vertices":[)" + Repeated("0", 9) +
                             R"(],"triangles":[{"triangles":[0,1,2]}]}}}]})";
    EXPECT_THAT(ErrorOf([&] { (void)FromJson<KelvoScene>(json, limits); }),
                HasSubstr("kelvoPrimitives[0].renderer.mesh.triangles[0].triangles[1] is one number too many; "
                          "a document holds at most 10 numbers in its arrays"));
    limits.MaxTotalNumbers = 12;
    EXPECT_NO_THROW((void)FromJson<KelvoScene>(json, limits));
}

TEST(DocumentJsonTest, TransformsAreBoundedSoThatAPlacedFigureStaysFinite) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;  // empty when the transform is read
    };
    // The huge values are below FLT_MAX, so they pass the single-precision check and only the
    // transform's own bound of one million can refuse them. The bound itself is allowed with
    // either sign. A fourth number is not stored, so its size does not matter.
    const Case cases[] = {
        {"huge position", R"({"transform":{"localPosition":[0,3e38,0]}})",
         "at byte 33: transform.localPosition[1] = 3e38 lies beyond ±1e+06, "
         "the most a transform's number may be"},
        {"huge negative scale", R"({"transform":{"localScale":[1,1,-3.4e38]}})",
         "transform.localScale[2] = -3.4e38 lies beyond ±1e+06"},
        {"huge rotation", R"({"transform":{"localRotation":[2e6,0,0]}})",
         "transform.localRotation[0] = 2e6 lies beyond ±1e+06"},
        {"at the bound", R"({"transform":{"localPosition":[1e6,-1e6,0],"localScale":[1e6,1,1]}})", ""},
        {"numbers past the third carry no meaning", R"({"transform":{"localPosition":[1,2,3,3e38]}})", ""},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf([&] { (void)FromJson<KelvoPrimitiveObject>(c.json); });
        if (std::string(c.message).empty()) {
            EXPECT_EQ(error, "<no error>") << c.name;
        } else {
            EXPECT_THAT(error, HasSubstr(c.message)) << c.name;
        }
    }
}

TEST(DocumentJsonTest, JsonQuoteMakesOneLineAndRefusesBrokenUtf8) {
    EXPECT_EQ(JsonQuote("two\nlines \"q\""), R"("two\u000alines \"q\"")");
    EXPECT_THAT(ErrorOf([] { (void)JsonQuote("\xFF"); }), HasSubstr("not valid UTF-8"));
}

}  // namespace
}  // namespace Kelvo3D::Document
