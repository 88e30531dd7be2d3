/*
 * Builds small meshes in memory, runs them through ObjectExporter and compares the Wavefront OBJ
 * text it returns or writes. Figure() assembles a scene object with a mesh and materials, the test
 * passes its mesh holder to MeshToString together with a FileOffsets object, and the helpers split
 * the result into lines or parse its normals. The offsets carry state from call to call: they hold
 * how far numbering has got within one file, so the order of the exports decides the indices
 * expected. File output goes through MeshesToFile and is read back from disk.
 */
#include "export/ObjectExporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Export {
namespace {

using Platform::Vector2;
using Platform::Vector3;

// GoogleTest constructs a new fixture for each test, so _offsets begins a new file every time and
// indices start at 1. Several exports with the same _offsets within one test stand for several
// figures in one file.
class ObjectExporterTest : public ::testing::Test {
protected:
    ObjectExporterTest() {
        Platform::Log::SetConsoleEnabled(false);
        // The process id keeps test processes that run side by side out of each other's folder.
        // Removing the folder first clears what an earlier process with the same id may have left,
        // and does nothing when it is absent.
        _folder = std::filesystem::temp_directory_path() / ("kelvo-obj-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        ::setenv("KELVO_DATA_HOME", _folder.c_str(), 1);
    }
    ~ObjectExporterTest() override {
        ::unsetenv("KELVO_DATA_HOME");
        std::filesystem::remove_all(_folder);
    }

    // A figure-like object with a mesh holder and a renderer with the named materials.
    Platform::MeshFilter& Figure(const std::string& name, std::vector<Vector3> vertices, std::vector<int> triangles,
                                 bool withUvsAndNormals, std::vector<std::string> materials = {"Mat"}) {
        auto& object = Platform::SceneObject::Create(name);
        auto mesh = std::make_shared<Platform::Mesh>();
        // The count is read before the vector is moved from, because its size is unspecified
        // afterwards. It sizes the texture coordinates and normals, which need one entry per
        // vertex.
        const std::size_t count = vertices.size();
        mesh->SetVertices(std::move(vertices));
        mesh->SetTriangles(std::move(triangles));
        if (withUvsAndNormals) {
            mesh->SetUv0(std::vector<Vector2>(count, Vector2(0.5f, 0.25f)));
            mesh->SetNormals(std::vector<Vector3>(count, Vector3(0.0f, 0.0f, 1.0f)));
        }
        auto& filter = object.AddComponent<Platform::MeshFilter>();
        filter.SetSharedMesh(mesh);
        std::vector<std::shared_ptr<Platform::Material>> slots;
        // Each name gets a material object of its own, in slot order. The number of names may
        // differ from the number of sub-meshes, which the two-sub-mesh test relies on.
        for (const auto& m : materials) {
            auto material = std::make_shared<Platform::Material>();
            material->Name = m;
            slots.push_back(material);
        }
        object.AddComponent<Platform::MeshRenderer>().SetMaterials(std::move(slots));
        return filter;
    }

    // getline drops the line breaks, so matchers compare whole lines: "f 1 2 3" would not match "f
    // 1/1/1 2/2/2 3/3/3". Blank separator lines stay as empty strings.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path _folder;
    Platform::Host _host;
    ObjectExporter::FileOffsets _offsets;  // of the one file a test writes
};

TEST_F(ObjectExporterTest, OneTriangleWritesTheDocumentedText) {
    // Positions are multiplied by 1000 and z changes sign: 0.001 becomes 1 and a z of 0.002
    // becomes -2. Normals are mirrored but not scaled, so (0, 0, 1) is written as 0 0 -1.
    auto& tri = Figure("Tri", {{0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0.002f}}, {0, 1, 2}, true);
    const std::string text = ObjectExporter::MeshToString(&tri, _offsets);
    EXPECT_EQ(text,
              "o Tri\n"
              "v 0 0 0\nv 1 0 0\nv 0 1 -2\n\n"
              "vt 0.5 0.25\nvt 0.5 0.25\nvt 0.5 0.25\n\n"
              "vn 0 0 -1\nvn 0 0 -1\nvn 0 0 -1\n\n"
              "usemtl Mat\nusemap Mat\ns off\n"
              "f 1/1/1 2/2/2 3/3/3\n\n");
    // The next figure in the same file numbers its corners after these.
    auto& second = Figure("Second", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, true);
    // Three vertices, coordinates and normals were written before, so mesh indices 0, 1, 2 become
    // 3 + 1, 3 + 2, 3 + 3.
    EXPECT_THAT(ObjectExporter::MeshToString(&second, _offsets), ::testing::HasSubstr("f 4/4/4 5/5/5 6/6/6\n"));
    // Another file written meanwhile numbers from its own start.
    ObjectExporter::FileOffsets otherFile;
    EXPECT_THAT(ObjectExporter::MeshToString(&second, otherFile), ::testing::HasSubstr("f 1/1/1 2/2/2 3/3/3\n"));
    // _offsets has counted Tri and Second, six corners, and was not moved by the call with
    // otherFile, so numbering resumes at 7. Exporting Tri again writes its vertices again; nothing
    // is reused from the first time.
    EXPECT_THAT(ObjectExporter::MeshToString(&tri, _offsets), ::testing::HasSubstr("f 7/7/7 8/8/8 9/9/9\n"));
}

struct NumberCase {
    float Value;
    const char* Text;
};

class ObjNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ObjNumberTest, GeneralFormatWithSevenDigits) {
    EXPECT_EQ(ObjectExporter::FormatNumber(GetParam().Value), GetParam().Text);
}

// Seven significant digits are kept: 1234567 fits and stays plain, while 12345678 is rounded and
// switches to 1.234568E+07. On the small side 0.0001 is still plain and 0.00001 is not. Negative
// zero loses its sign, which matters because mirroring turns a z of 0 into -0.
INSTANTIATE_TEST_SUITE_P(Numbers, ObjNumberTest,
                         ::testing::Values(NumberCase{500.0f, "500"}, NumberCase{-1000.0f, "-1000"},
                                           NumberCase{0.1f, "0.1"}, NumberCase{1.0f / 3.0f, "0.3333333"},
                                           NumberCase{0.0001f, "0.0001"}, NumberCase{0.00001f, "1E-05"},
                                           NumberCase{12345678.0f, "1.234568E+07"}, NumberCase{1234567.0f, "1234567"},
                                           NumberCase{-0.0f, "0"}));

TEST_F(ObjectExporterTest, WorldPositionIsScaledAndMirrored) {
    // The second vertex is the one checked: 0.5, 0.25 and 1 times 1000 give 500, 250 and,
    // mirrored, -1000.
    auto& figure = Figure("F", {{0, 0, 0}, {0.5f, 0.25f, 1.0f}, {0, 1, 0}}, {0, 1, 2}, false);
    figure.GetTransform().SetLocalScale({1, 1, 1});
    const auto lines = Lines(ObjectExporter::MeshToString(&figure, _offsets));
    EXPECT_THAT(lines, ::testing::Contains("v 500 250 -1000"));
    // No texture coordinates or normals: corners name only the vertex, never foreign lines.
    EXPECT_THAT(lines, ::testing::Contains("f 1 2 3"));
}

TEST_F(ObjectExporterTest, TwoSubMeshesWriteTwoBlocksOverOneVertexList) {
    auto& figure = Figure("F", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2}, true, {"Select"});
    auto& mesh = *figure.SharedMesh();
    // The mesh starts with the one triangle Figure() gave it as sub-mesh 0; the count goes up
    // before index 1 is filled.
    mesh.SetSubMeshCount(2);
    mesh.SetTriangles({1, 3, 2}, 1);
    const auto lines = Lines(ObjectExporter::MeshToString(&figure, _offsets));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "s off"), 2);
    // One material for two sub-meshes: the last one carries on instead of reading past the end.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "usemtl Select"), 2);
    // Both blocks index the same vertex list, so the second is not shifted by the first: 1, 3, 2
    // become 2, 4, 3 in the order given.
    EXPECT_THAT(lines, ::testing::Contains("f 2/2/2 4/4/4 3/3/3"));
}

TEST_F(ObjectExporterTest, EmptySceneGivesAnEmptyFileAndDecimalCommaLocalesDoNotLeak) {
    const auto path = ObjectExporter::MeshesToFile({}, "empty");
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ObjectExporter::DeleteLocal(path);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A locale with a decimal comma, where the system has one; the text must not change.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // 0.00025 times 1000 is 0.25, a value with a fraction, so a decimal comma would show as
    // "0,25". Where the locale is not installed, setlocale changes nothing and the check runs
    // under the previous one.
    auto& figure = Figure("F", {{0.00025f, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, false);
    const auto written = ObjectExporter::MeshesToFile({&figure}, "comma");
    std::setlocale(LC_ALL, saved.c_str());
    std::ifstream in(written);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_THAT(content.str(), ::testing::HasSubstr("v 0.25 0 0\n"));
}

// Every "vn" line of a text, as the three numbers it writes.
std::vector<Vector3> NormalLines(const std::string& text) {
    std::vector<Vector3> normals;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // rfind with start position 0 can match only at the beginning, which makes it a prefix
        // test; "v " and "vt " lines are skipped.
        if (line.rfind("vn ", 0) != 0) continue;
        std::istringstream numbers(line.substr(3));
        // Starting from zero means that text such as "nan", which the stream cannot read as a
        // number, gives a vector of length 0 and fails the unit-length checks instead of slipping
        // through.
        Vector3 n(0.0f);
        numbers >> n.x >> n.y >> n.z;
        normals.push_back(n);
    }
    return normals;
}

struct NormalCase {
    const char* Name;
    std::vector<Vector3> Vertices;
    std::vector<int> Triangles;
    Vector3 Scale;
    // GoogleTest finds this through the argument's type and prints the name in failure messages,
    // not the raw bytes of the struct.
    friend void PrintTo(const NormalCase& c, std::ostream* out) { *out << c.Name; }
};

class ObjNormalTest : public ObjectExporterTest, public ::testing::WithParamInterface<NormalCase> {};

// Normals as a loaded document has them (recomputed from its faces): a vertex of no triangle,
// or of triangles without area, gets no direction from them, yet its line must still be one.
TEST_P(ObjNormalTest, EveryNormalLineIsAUnitDirection) {
    const NormalCase& c = GetParam();
    auto& figure = Figure("F", c.Vertices, c.Triangles, true);
    figure.GetTransform().SetLocalScale(c.Scale);
    // Replaces the constant normals that Figure() set, so the export sees what the mesh computes
    // from its faces.
    figure.SharedMesh()->RecalculateNormals();
    const auto normals = NormalLines(ObjectExporter::MeshToString(&figure, _offsets));
    ASSERT_EQ(normals.size(), c.Vertices.size());
    for (std::size_t i = 0; i < normals.size(); ++i)
        EXPECT_NEAR(glm::length(normals[i]), 1.0f, 1e-5f) << c.Name << ", normal " << i;
}

// In the first two cases one vertex belongs to no triangle, at the end and at the start of the
// list; the second adds a scale that differs per axis. The third has its corners on one line, so
// the cross product of its edges is zero.
INSTANTIATE_TEST_SUITE_P(
    Meshes, ObjNormalTest,
    ::testing::Values(NormalCase{"unused last vertex", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 5, 5}}, {0, 2, 1}, {1, 1, 1}},
                      NormalCase{"unused first vertex, scaled", {{3, 3, 3}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {1, 3, 2}, {2, 0.5f, 3}},
                      NormalCase{"triangle without area", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, {1, 1, 1}}),
    [](const auto& info) {
        // GoogleTest does not accept spaces or commas in test names, so only letters and digits
        // are kept: "triangle without area" becomes "trianglewithoutarea". Names must still differ
        // after this.
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST_F(ObjectExporterTest, LoadedSphereWritesUnitNormalsForItsSeamVertices) {
    auto& object = Platform::SceneObject::Create("Sphere");
    auto mesh = Platform::PrimitiveMeshes::Sphere(0.05f, 16, 16);
    mesh->RecalculateNormals();  // as reading a document does
    object.AddComponent<Platform::MeshFilter>().SetSharedMesh(mesh);
    const auto normals = NormalLines(ObjectExporter::MeshToString(object.GetComponent<Platform::MeshFilter>(), _offsets));
    // 17 times 17: a grid of 16 by 16 cells has one more row and one more column of vertices than
    // cells.
    ASSERT_EQ(normals.size(), 289u);
    // The first vertex of the top row and the last of the bottom row are the poles' seam copies,
    // used by no triangle: they point out of the sphere there, along its axis.
    EXPECT_NEAR(normals.front().y, 1.0f, 1e-5f);
    EXPECT_NEAR(normals.back().y, -1.0f, 1e-5f);
    for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_NEAR(glm::length(normals[i]), 1.0f, 1e-5f) << "normal " << i;
}

TEST_F(ObjectExporterTest, MissingMeshFilterIsLoggedAndWritesNothing) {
    // The sink has to exist before the call it is to record. ElementsAre then demands exactly one
    // error with exactly this text.
    Platform::CapturingLogSink log;
    EXPECT_EQ(ObjectExporter::MeshToString(nullptr, _offsets), "");
    EXPECT_THAT(log.Lines(Platform::LogLevel::Error), ::testing::ElementsAre("No MeshFilter!"));
}

}  // namespace
}  // namespace Kelvo3D::Export
