// Runs the built kelvo-doc program the way a user or a script does and checks its exit status,
// its output streams and the files it leaves.

#include "document/DocumentJson.h"
#include "document/KelvoSceneParser.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/document/ToolRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Kelvo3D::Document {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::MakeScene;
using Testing::MakeZip;
using Testing::ReadZip;

using Kelvo3D::Testing::ReadAll;
using Kelvo3D::Testing::Result;

// Converting char to uint8_t keeps each byte's value, including those above 0x7f where char is
// signed.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    const std::string text = ReadAll(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void WriteAll(const fs::path& path, const std::string& text) {
    // The stream is a temporary, so it is closed and its data written out when the statement ends,
    // before a following Run starts the program that reads the file. Binary mode keeps archive
    // bytes unchanged, and an existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

// Gives each test a new folder of its own, so tests can reuse names such as scene.kelvo without
// meeting one another's files, even when they run in parallel.
class KelvoDocToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "kelvo-doc-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the buffer it is given, so it needs the writable
        // string and the folder's name is read from it afterwards. A fatal failure here keeps the
        // test body from running with an empty _folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
    }
    void TearDown() override { fs::remove_all(_folder); }

    fs::path PathOf(const std::string& name) const { return _folder / name; }

    // Arguments are quoted for the shell; the test's own names hold no single quotes.
    Result Run(const std::vector<std::string>& args) const {
        // Quoting each argument lets paths with spaces arrive whole. KELVO_DOC_TOOL must be
        // defined by the build as the path of the program.
        std::string command = std::string("'") + KELVO_DOC_TOOL + "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        // The two streams go to separate files so that a message printed to the wrong one is
        // noticed. Both files are deleted before returning, so FolderNames sees only what the test
        // and the program left.
        const fs::path out = _folder / "stdout.txt";
        const fs::path err = _folder / "stderr.txt";
        command += " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        Result result;
        // An abnormal end gives -1, which equals none of the statuses the tests expect (0, 1 or
        // 2), so a crash cannot pass for a reported error.
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.Out = ReadAll(out);
        result.Err = ReadAll(err);
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(_folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order; sorting lets tests compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path _folder;
};

TEST_F(KelvoDocToolTest, ValidatePrintsOneLineAboutAGoodScene) {
    WriteAll(PathOf("scene.kelvo"), KelvoSceneParser::Serialize(MakeScene()));
    const Result result = Run({"validate", PathOf("scene.kelvo").string()});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "ok id=0f8fad5b-d9cb-469f-a165-70867728950e title=\"Garden\" primitives=1 sketches=1 models=1\n");
    EXPECT_EQ(result.Err, "");
}

TEST_F(KelvoDocToolTest, ValidateReportsEveryRecordTheDesignerWouldDrop) {
    // Each fault sits in a different record, and the expected output lists all four in the order
    // primitives, sketches, models, so validation must go on after the first. The two copies get
    // ids of their own because the copied id would be reported as a duplicate too.
    KelvoScene scene = MakeScene();
    KelvoPrimitiveObject shortUvs = scene.KelvoPrimitives[0];
    shortUvs.Id = "short-uvs";
    // Two floats are one uv coordinate, against the three vertices of the fixture. In the same
    // way, the six normal floats set below count as 2 normals.
    shortUvs.Renderer.Mesh.Uvs = {0, 0};
    KelvoPrimitiveObject type99 = scene.KelvoPrimitives[0];
    type99.Id = "type-99";
    type99.KelvoPrimitiveType = static_cast<KelvoPrimitiveType>(99);
    scene.KelvoPrimitives.push_back(shortUvs);
    scene.KelvoPrimitives.push_back(type99);
    scene.KelvoSketches[0].Renderer.Mesh.Normals.resize(6);
    scene.KelvoModels[0].Id = scene.KelvoPrimitives[0].Id;
    WriteAll(PathOf("scene.kelvo"), KelvoSceneParser::Serialize(scene));

    const Result result = Run({"validate", PathOf("scene.kelvo").string()});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err,
              "kelvo-doc: kelvoPrimitives[1].renderer.mesh.uvs hold 1 coordinates for 3 vertices\n"
              "kelvo-doc: kelvoPrimitives[2].kelvoPrimitiveType = 99 is not a primitive type (0 to 4)\n"
              "kelvo-doc: kelvoSketches[0].renderer.mesh.normals hold 2 normals for 3 vertices\n"
              "kelvo-doc: kelvoModels[0].id \"7c9e6679-7425-40de-944b-e07fc1f90ae7\" is already the id of "
              "kelvoPrimitives[0]\n");

    // A figure stored alone has no array around it, so the path in the message starts at
    // kelvoPrimitiveType, without the kelvoPrimitives[2] prefix seen above.
    WriteAll(PathOf("figure.kelvo"), KelvoSceneParser::Serialize(type99.Id, type99));
    const Result figure = Run({"validate", "--figure=primitive", PathOf("figure.kelvo").string()});
    EXPECT_EQ(figure.ExitCode, 1);
    EXPECT_EQ(figure.Out, "");
    EXPECT_EQ(figure.Err, "kelvo-doc: kelvoPrimitiveType = 99 is not a primitive type (0 to 4)\n");
}

TEST_F(KelvoDocToolTest, DumpPrintsExactlyTheStoredText) {
    const std::vector<std::uint8_t> scene = KelvoSceneParser::Serialize(MakeScene());
    WriteAll(PathOf("scene.kelvo"), scene);
    const Result sceneDump = Run({"dump", PathOf("scene.kelvo").string()});
    EXPECT_EQ(sceneDump.ExitCode, 0);
    // The output must equal the archive entry byte for byte, so the command may add no newline or
    // formatting.
    EXPECT_EQ(sceneDump.Out, ReadZip(scene)[0].Data);

    const KelvoPrimitiveObject primitive = MakeScene().KelvoPrimitives[0];
    const std::vector<std::uint8_t> figure = KelvoSceneParser::Serialize(primitive.Id, primitive);
    WriteAll(PathOf("figure.kelvo"), figure);
    // The option is given here as two arguments before the command, and below as
    // --figure=primitive after it; both spellings and both positions must work.
    const Result figureDump = Run({"--figure", "primitive", "dump", PathOf("figure.kelvo").string()});
    EXPECT_EQ(figureDump.ExitCode, 0);
    EXPECT_EQ(figureDump.Out, ReadZip(figure)[0].Data);

    const Result validate = Run({"validate", "--figure=primitive", PathOf("figure.kelvo").string()});
    EXPECT_EQ(validate.ExitCode, 0);
    EXPECT_EQ(validate.Out, "ok figure=primitive id=7c9e6679-7425-40de-944b-e07fc1f90ae7 vertices=3 triangles=1\n");
}

TEST_F(KelvoDocToolTest, PackReadsLooseJsonAndWritesTheCanonicalContainerInPlace) {
    // The input differs from the canonical text in layout, has a null title and leaves out most
    // keys. The expected scene below is therefore a default one with just the id and the model
    // type filled in.
    WriteAll(PathOf("scene.json"), "{\n  \"id\": \"s1\",\n  \"title\": null,\n  \"kelvoModels\": [ { \"modelType\": 4 } ]\n}\n");
    const Result pack = Run({"pack", PathOf("scene.json").string(), PathOf("scene.kelvo").string()});
    ASSERT_EQ(pack.ExitCode, 0) << pack.Err;
    EXPECT_EQ(pack.Out, "");

    const std::optional<KelvoScene> read = KelvoSceneParser::Deserialize(ReadBytes(PathOf("scene.kelvo")));
    ASSERT_TRUE(read);
    KelvoScene expected;
    expected.Id = "s1";
    expected.KelvoModels.resize(1);
    expected.KelvoModels[0].ModelType = 4;
    EXPECT_EQ(*read, expected);
    // The entry is named after the scene's id, s1, and not after the input file scene.json.
    EXPECT_EQ(ReadZip(ReadBytes(PathOf("scene.kelvo")))[0].Name, "s1.json");
    // Nothing but the input and the output: the temporary file took the output's name.
    EXPECT_THAT(FolderNames(), ElementsAre("scene.json", "scene.kelvo"));
}

TEST_F(KelvoDocToolTest, RepackWritesTheSameRecordsAgain) {
    // The JSON entry is placed second and under an unrelated name, so it has to be found by its
    // .json ending. The output must hold a single entry, renamed after the scene's id, and
    // other.txt is not carried over.
    WriteAll(PathOf("in.kelvo"), MakeZip({{"other.txt", "x"}, {"old.json", ToJson(MakeScene())}}));
    const Result repack = Run({"repack", PathOf("in.kelvo").string(), PathOf("out.kelvo").string()});
    ASSERT_EQ(repack.ExitCode, 0) << repack.Err;
    const std::vector<Testing::ZipEntry> entries = ReadZip(ReadBytes(PathOf("out.kelvo")));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, MakeScene().Id + ".json");
    EXPECT_EQ(entries[0].Data, ToJson(MakeScene()));
}

TEST_F(KelvoDocToolTest, BadDocumentsExitOneWithOneLineOnStderr) {
    WriteAll(PathOf("text.kelvo"), std::string("not an archive"));
    WriteAll(PathOf("nojson.kelvo"), MakeZip({{"readme.txt", "hello"}}));
    KelvoScene broken = MakeScene();
    // The fixture mesh has 3 vertices, so valid indices are 0 to 2. Serialize still writes the 9,
    // which leaves it for validate to report.
    broken.KelvoSketches[0].Renderer.Mesh.Triangles[0].Triangles[1] = 9;
    WriteAll(PathOf("broken-mesh.kelvo"), KelvoSceneParser::Serialize(broken));
    WriteAll(PathOf("bad.json"), std::string("{\"id\": 5}"));
    // Serves as the output of the failing pack below, whose old contents are checked at the end.
    WriteAll(PathOf("keep.kelvo"), std::string("old contents"));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"not a ZIP", {"validate", PathOf("text.kelvo")}, "kelvo-doc: scene document: not a ZIP archive"},
        {"no json entry", {"validate", PathOf("nojson.kelvo")}, "holds no entry whose name ends in .json"},
        {"missing file", {"dump", PathOf("absent.kelvo")}, "kelvo-doc: cannot read"},
        {"mesh index out of range", {"validate", PathOf("broken-mesh.kelvo")},
         "kelvo-doc: kelvoSketches[0].renderer.mesh.triangles[0].triangles[1] = 9 is not one of the 3 vertices"},
        {"bad JSON to pack", {"pack", PathOf("bad.json"), PathOf("keep.kelvo")},
         "kelvo-doc: KelvoScene JSON: at byte 7: id expects a string, found a number"},
        {"output folder missing", {"repack", PathOf("nojson.kelvo"), PathOf("none/out.kelvo")}, "kelvo-doc: "},
    };
    for (const Case& c : cases) {
        const Result result = Run(c.args);
        EXPECT_EQ(result.ExitCode, 1) << c.name;
        EXPECT_EQ(result.Out, "") << c.name;
        EXPECT_THAT(result.Err, StartsWith("kelvo-doc: ")) << c.name;
        EXPECT_THAT(result.Err, HasSubstr(c.message)) << c.name;
        // Exactly one newline means one line for each failure, which a script can read without
        // parsing further.
        EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << c.name << ": " << result.Err;
    }
    // A failed pack leaves the file it would have replaced as it was.
    EXPECT_EQ(ReadAll(PathOf("keep.kelvo")), "old contents");
}

TEST_F(KelvoDocToolTest, UsageErrorsExitTwoWithTheUsageOnStderr) {
    // The cases cover a missing or unknown command, too few or too many operands, and bad options.
    // Names such as x need not exist: an unreadable file gives status 1, so status 2 shows that
    // the arguments are judged first.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", "x"},
        {"validate"},
        {"pack", "only-one"},
        {"dump", "a", "b"},
        {"--figure", "cube", "validate", "x"},
        {"--figure"},
        {"--verbose", "validate", "x"},
    };
    for (const auto& args : cases) {
        const Result result = Run(args);
        EXPECT_EQ(result.ExitCode, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(result.Out, "");
        EXPECT_THAT(result.Err, HasSubstr("usage: kelvo-doc")) << ::testing::PrintToString(args);
    }
}

// Name is used as the command's argument, as the file name and as the test's name. Vertices counts
// points, not floats, so the cube's 24 stand for 72 numbers in the mesh.
struct PrimitiveCase {
    const char* Name;
    std::size_t Vertices;
};

// Inherits the folder and Run from the tool fixture and adds the parameter, so the same body runs
// once for each shape.
class KelvoDocPrimitiveTest : public KelvoDocToolTest, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(KelvoDocPrimitiveTest, MakesADocumentOfOneDefaultPrimitiveAndItsObj) {
    const PrimitiveCase& c = GetParam();
    const std::string doc = PathOf(std::string(c.Name) + ".kelvo").string();
    ASSERT_EQ(Run({"primitive", c.Name, doc, "--material", "103"}).ExitCode, 0);
    const auto scene = KelvoSceneParser::Deserialize(ReadBytes(doc));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->KelvoPrimitives.size(), 1u);
    const auto& primitive = scene->KelvoPrimitives[0];
    EXPECT_EQ(primitive.Renderer.Mesh.Vertices.size(), 3 * c.Vertices);
    EXPECT_EQ(primitive.MaterialType, KelvoMaterialType::Color3);
    EXPECT_EQ(primitive.SelectedByPlayerId, -1);
    EXPECT_FALSE(primitive.Selected);
    // A generated id has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(scene->Id.size(), 36u);

    const std::string obj = PathOf(std::string(c.Name) + ".obj").string();
    ASSERT_EQ(Run({"obj", doc, obj}).ExitCode, 0);
    const std::string text = ReadAll(obj);
    EXPECT_THAT(text, StartsWith("o " + primitive.Id + "\n"));
    std::size_t vertexLines = 0;
    // The text starts with the "o " line, so even the first vertex line follows a newline and is
    // counted. The space after v leaves out lines that start with vn or vt.
    for (std::size_t at = text.find("\nv "); at != std::string::npos; at = text.find("\nv ", at + 1)) ++vertexLines;
    EXPECT_EQ(vertexLines, c.Vertices);
}

// The last argument names each instance after its shape, so a failure reads cube or torus instead
// of an index. GoogleTest requires such names to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, KelvoDocPrimitiveTest,
                         ::testing::Values(PrimitiveCase{"cube", 24}, PrimitiveCase{"sphere", 289},
                                           PrimitiveCase{"cylinder", 132}, PrimitiveCase{"cone", 129},
                                           PrimitiveCase{"torus", 475}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(KelvoDocToolTest, PrimitiveAndObjUsageErrors) {
    EXPECT_EQ(Run({"primitive", "blob", PathOf("x").string()}).ExitCode, 2);
    // A number can be refused for its value, as 2 is, or for trailing characters, as in 9x. The
    // validate call below shows that --material is also refused on a command that does not take
    // it.
    EXPECT_EQ(Run({"primitive", "cube", PathOf("x").string(), "--material", "2"}).ExitCode, 2);
    EXPECT_EQ(Run({"primitive", "cube", PathOf("x").string(), "--material", "9x"}).ExitCode, 2);
    EXPECT_EQ(Run({"validate", PathOf("x").string(), "--material", "3"}).ExitCode, 2);
    const Result missing = Run({"obj", PathOf("none.kelvo").string(), PathOf("out.obj").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_THAT(missing.Err, HasSubstr("none.kelvo"));
    // A failed export must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(PathOf("out.obj")));
}

TEST_F(KelvoDocToolTest, ObjOfAnEmptySceneIsAnEmptyFile) {
    const std::string doc = PathOf("empty.kelvo").string();
    KelvoScene scene;
    scene.Schema = KelvoScene::CURRENT_SCHEMA;
    scene.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    WriteAll(doc, KelvoSceneParser::Serialize(scene));
    ASSERT_EQ(Run({"obj", doc, PathOf("empty.obj").string()}).ExitCode, 0);
    // An empty scene counts as success and still produces the file: file_size throws if the file
    // does not exist, so this checks both its presence and its zero length.
    EXPECT_EQ(fs::file_size(PathOf("empty.obj")), 0u);
}

}  // namespace
}  // namespace Kelvo3D::Document
