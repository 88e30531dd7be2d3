// The streamed writer against the text the exporter wrote when it built one string per number:
// the file must not change by a byte.

#include "export/ObjectExporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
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

// The earlier writer, kept here as the reference: one std::string per number and per line.
std::string ReferenceNumber(float value) {
    // Negative zero compares equal to zero, so it leaves here as "0"; std::to_chars would write
    // "-0".
    if (value == 0.0f) return "0";
    // Infinities and NaN need their own spelling, because std::to_chars would give "inf" and
    // "nan".
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    // Precision 7 means seven significant digits with trailing zeros dropped. Exponent form starts
    // at 1e7 and below 0.0001: 9999999 stays "9999999" while 1e7 becomes "1e+07". The longest
    // result is far shorter than 32 bytes, so `ec` needs no check.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    std::string text(buffer, end);
    if (auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
    return text;
}

// The space goes before each number, so a line has none at its end: prefix "vt" with 0.5 and 0
// gives "vt 0.5 0".
void ReferenceLine(std::string& out, const char* prefix, std::initializer_list<float> values) {
    out += prefix;
    for (float value : values) out += ' ' + ReferenceNumber(value);
    out += '\n';
}

// Gives a zero vector when there is no usable direction, which the normals loop in ReferenceText
// tests for to pick its fallback.
Platform::Vector3 ReferenceUnit(const Platform::Vector3& v) {
    const float length = glm::length(v);
    // Written as a negated comparison so that a NaN length is caught too; `length <= 0` would let
    // it through.
    if (!(length > 0.0f) || !std::isfinite(length)) return Platform::Vector3(0.0f);
    return v / length;
}

// Builds the whole file in memory, figure by figure: object name, positions, uvs, normals, then
// the faces of each sub-mesh. The order of blocks and the blank lines between them are part of
// what the tests compare.
std::string ReferenceText(const std::vector<Platform::MeshFilter*>& filters) {
    std::string out;
    // Face indices count through the whole file, not per figure. Positions, normals and uvs are
    // counted apart because a mesh may have vertices but no uvs or normals.
    int vertexOffset = 0, normalOffset = 0, uvOffset = 0;
    for (const auto* filter : filters) {
        if (!filter || !filter->SharedMesh()) continue;
        const Platform::Mesh& mesh = *filter->SharedMesh();
        const auto* renderer = filter->Object().GetComponent<Platform::MeshRenderer>();
        const Platform::Matrix4 world = filter->GetTransform().LocalToWorldMatrix();
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
        // With a scale of 0 on one axis the matrix has no inverse and its entries come out
        // infinite or NaN; ReferenceUnit then turns the normal into zero and the fallbacks below
        // take over.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
        out += "o " + filter->Object().Name() + "\n";
        for (const auto& p : mesh.Vertices()) {
            // The fourth component 1 lets the translation apply. The world position is then
            // multiplied by 1000 and z is negated on output, so a vertex at (0.001, 0, 0) in an
            // unturned figure at (1, 2, 3) is written as about 1001 2000 -3000.
            const Vector3 w = Vector3(world * Platform::Vector4(p, 1.0f)) * 1000.0f;
            ReferenceLine(out, "v", {w.x, w.y, -w.z});
        }
        out += '\n';
        for (const auto& uv : mesh.Uv0()) ReferenceLine(out, "vt", {uv.x, uv.y});
        out += '\n';
        const Vector3 middle = Vector3(world * Platform::Vector4(mesh.GetBounds().Center, 1.0f));
        // One line must come out for each normal, even an unusable one, since faces refer to
        // normals by position. An unusable normal is replaced by the direction from the middle of
        // the mesh's bounds to its vertex, and by the up vector when that is zero as well.
        for (std::size_t i = 0; i < mesh.Normals().size(); ++i) {
            Vector3 w = ReferenceUnit(normalMatrix * mesh.Normals()[i]);
            // There may be more normals than vertices, so the index is checked before the vertex
            // is read.
            if (w == Vector3(0.0f) && i < mesh.Vertices().size())
                w = ReferenceUnit(Vector3(world * Platform::Vector4(mesh.Vertices()[i], 1.0f)) - middle);
            if (w == Vector3(0.0f)) w = Platform::VECTOR_UP;
            ReferenceLine(out, "vn", {w.x, w.y, -w.z});
        }
        out += '\n';
        const bool hasUvs = !mesh.Uv0().empty();
        const bool hasNormals = !mesh.Normals().empty();
        // Gives position/uv/normal with indices from 1. With offsets of 0 vertices, 98 uvs and 8
        // normals, index 0 becomes "1/99/9". Without uvs the middle stays empty, as in "1//9";
        // without normals the second slash goes too, and with neither only the position is left.
        auto corner = [&](int index) {
            std::string text = std::to_string(index + vertexOffset + 1);
            if (hasUvs || hasNormals) {
                text += '/';
                if (hasUvs) text += std::to_string(index + uvOffset + 1);
                if (hasNormals) text += '/' + std::to_string(index + normalOffset + 1);
            }
            return text;
        };
        const auto* materials = renderer ? &renderer->Materials() : nullptr;
        for (int s = 0; s < mesh.SubMeshCount(); ++s) {
            std::string name = "default";
            if (materials && !materials->empty()) {
                // Sub-meshes beyond the last material reuse the last one. A null or unnamed
                // material leaves the name "default".
                const auto& material = (*materials)[std::min<std::size_t>(static_cast<std::size_t>(s), materials->size() - 1)];
                if (material && !material->Name.empty()) name = material->Name;
            }
            out += "usemtl " + name + "\nusemap " + name + "\ns off\n";
            const auto& t = mesh.Triangles(s);
            // One or two indices left over at the end make no triangle and are dropped.
            for (std::size_t i = 0; i + 2 < t.size(); i += 3)
                out += "f " + corner(t[i]) + ' ' + corner(t[i + 1]) + ' ' + corner(t[i + 2]) + '\n';
            out += '\n';
        }
        // Moved on only after the faces are written, because `corner` reads the offsets of the
        // figures before this one.
        vertexOffset += static_cast<int>(mesh.Vertices().size());
        normalOffset += static_cast<int>(mesh.Normals().size());
        uvOffset += static_cast<int>(mesh.Uv0().size());
    }
    return out;
}

// Texture coordinates are written as they are, so they carry the numbers whose text is tricky.
const std::vector<float> EDGE_NUMBERS = {
    -0.0f, 0.0f, 1e-8f, -1e-8f, 1e7f, -1e7f, 9999999.0f, 12345678.0f, 1.2345678f, -0.000123456789f,
    0.0001f, 0.00001f, 1.0f / 3.0f, 123456.7f, 3.4028235e38f, std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(), 0.5f};

// Gives each test an empty folder and a host for its scene objects. The process id in the folder's
// name keeps test programs running at the same time apart.
class ObjStreamTest : public ::testing::Test {
protected:
    ObjStreamTest() {
        Platform::Log::SetConsoleEnabled(false);
        _folder = std::filesystem::temp_directory_path() / ("kelvo-objstream-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
    }
    ~ObjStreamTest() override { std::filesystem::remove_all(_folder); }

    Platform::MeshFilter& Add(const std::string& name, std::shared_ptr<Platform::Mesh> mesh,
                              std::vector<std::string> materials, Vector3 position, Vector3 euler, Vector3 scale) {
        auto& object = Platform::SceneObject::Create(name);
        auto& filter = object.AddComponent<Platform::MeshFilter>();
        filter.SetSharedMesh(std::move(mesh));
        std::vector<std::shared_ptr<Platform::Material>> slots;
        // An empty list still adds a renderer, but with no materials, so the figure's faces come
        // under "default".
        for (const auto& m : materials) {
            auto material = std::make_shared<Platform::Material>();
            material->Name = m;
            slots.push_back(material);
        }
        object.AddComponent<Platform::MeshRenderer>().SetMaterials(std::move(slots));
        object.GetTransform().SetLocalPosition(position);
        object.GetTransform().SetEulerAngles(euler);
        object.GetTransform().SetLocalScale(scale);
        return filter;
    }

    // Several figures of every kind of line: primitives turned and scaled (one flat), a mesh of
    // the awkward numbers, one without uvs or normals, a name longer than a piece, a missing filter.
    std::vector<Platform::MeshFilter*> Scene() {
        std::vector<Platform::MeshFilter*> filters;
        filters.push_back(&Add("Sphere", Platform::PrimitiveMeshes::Sphere(0.05f, 24, 16), {"Red"},
                               {0.13f, -1.2f, 0.17f}, {0, 37, 0}, {1, 1, 1}));
        filters.push_back(&Add("Cylinder", Platform::PrimitiveMeshes::Cylinder(0.1f, 0.2f, 125), {},
                               {-2.5f, 0.001f, 3.0f}, {10, 20, 30}, {2, 0.5f, 1}));
        // A y scale of 0 makes the normal matrix unusable, which sends this cube through the
        // fallback normals.
        filters.push_back(&Add("Flat", Platform::PrimitiveMeshes::Cube(0.2f), {"A", ""}, {0, 0, -0.0f},
                               {0, 0, 0}, {1, 0, 1}));
        filters.push_back(nullptr);

        auto numbers = std::make_shared<Platform::Mesh>();
        std::vector<Vector3> vertices;
        std::vector<Vector2> uvs;
        std::vector<Vector3> normals;
        std::vector<int> triangles;
        for (std::size_t i = 0; i < EDGE_NUMBERS.size(); ++i) {
            // The shift by 7 wraps around the 20 numbers, so each of them appears once as u and
            // once as v, next to a different neighbour.
            const float a = EDGE_NUMBERS[i], b = EDGE_NUMBERS[(i + 7) % EDGE_NUMBERS.size()];
            // Positions are transformed and multiplied by 1000, so the largest float would
            // overflow and a NaN would spoil the bounds. Those entries get a plain position and
            // are tested through the uvs alone.
            vertices.push_back(std::isfinite(a) && std::abs(a) < 1e30f ? Vector3(a, 1e-8f, -a) : Vector3(1e4f, -0.0f, 0));
            uvs.push_back(Vector2(a, b));
            // Every third normal is zero, to exercise the fallback on a mesh with an ordinary
            // transform.
            normals.push_back(Vector3(0, 0, i % 3 == 0 ? 0.0f : 1.0f));
            triangles.push_back(static_cast<int>(i));
        }
        // Trims the 20 indices to 18, which is six whole triangles.
        triangles.resize(triangles.size() / 3 * 3);
        numbers->SetVertices(std::move(vertices));
        numbers->SetTriangles(std::move(triangles));
        numbers->SetUv0(std::move(uvs));
        numbers->SetNormals(std::move(normals));
        filters.push_back(&Add("Numbers", numbers, {"Mat"}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}));

        auto bare = std::make_shared<Platform::Mesh>();
        bare->SetVertices({{0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0.002f}});
        bare->SetTriangles({0, 1, 2});
        // The name alone exceeds one piece, so a single line has to be split across pieces.
        filters.push_back(&Add(std::string(ObjectExporter::TEXT_PIECE_BYTES + 123, 'n'), bare, {"Mat"},
                               {1, 2, 3}, {0, 0, 0}, {1, 1, 1}));
        filters.push_back(&Add("Cone", Platform::PrimitiveMeshes::Cone(0.1f, 0.2f, 250), {"Blue"},
                               {3e3f, 0, 0}, {90, 0, 0}, {1, 1, 1}));
        return filters;
    }

    std::filesystem::path _folder;
    Platform::Host _host;
};

TEST_F(ObjStreamTest, StreamedTextIsTheTextOfTheStringWriterInPiecesThatFit) {
    Platform::CapturingLogSink log;
    const auto filters = Scene();
    std::string streamed;
    std::size_t pieces = 0;
    ObjectExporter::WriteMeshes(filters, [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), ObjectExporter::TEXT_PIECE_BYTES);
        streamed += piece;
        ++pieces;
    });
    const std::string reference = ReferenceText(filters);
    EXPECT_GT(pieces, 2u);
    // Must stop the test on unequal sizes: std::mismatch below walks the reference for the full
    // length of the streamed text and would run past its end.
    ASSERT_EQ(streamed.size(), reference.size());
    EXPECT_TRUE(streamed == reference) << "first difference at byte "
                                       << std::mismatch(streamed.begin(), streamed.end(), reference.begin()).first -
                                              streamed.begin();

    // One figure at a time, with the file's offsets carried along, gives the same text.
    ObjectExporter::FileOffsets offsets;
    // The offsets object is shared by the calls, so each figure's indices continue from the one
    // before.
    std::string joined;
    for (const auto* filter : filters) joined += ObjectExporter::MeshToString(filter, offsets);
    EXPECT_TRUE(joined == reference);
    // The list holds one null filter, reported once by each of the two passes; ReferenceText skips
    // it silently.
    EXPECT_THAT(log.Lines(Platform::LogLevel::Error), ::testing::ElementsAre("No MeshFilter!", "No MeshFilter!"));
}

TEST_F(ObjStreamTest, FileOnDiskIsTheSameTextAndStandsAlone) {
    const auto filters = Scene();
    const auto path = _folder / "scene.obj";
    ObjectExporter::MeshesToPath(filters, path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_TRUE(content.str() == ReferenceText(filters));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(_folder)) names.push_back(entry.path().filename());
    // Exactly one entry also shows that no temporary file stays beside the result.
    EXPECT_THAT(names, ::testing::ElementsAre("scene.obj"));
}

TEST_F(ObjStreamTest, AFileThatCannotBeWrittenIsRaisedAndLeavesNothing) {
    const auto filters = Scene();
    const auto path = _folder / "absent" / "scene.obj";
    EXPECT_THROW(ObjectExporter::MeshesToPath(filters, path), std::runtime_error);
    // The missing parent folder must not be created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(_folder / "absent"));
}

// Corners across every digit count, up to the largest index a file can hold.
TEST_F(ObjStreamTest, CornerIndicesOfEveryLengthAreWrittenInFull) {
    auto mesh = std::make_shared<Platform::Mesh>();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->SetTriangles({0, 1, 2});
    mesh->SetUv0({{0, 0}, {1, 0}, {0, 1}});
    mesh->SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    auto& figure = Add("I", mesh, {"M"}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    struct Case {
        ObjectExporter::FileOffsets Offsets;
        const char* Face;
    };
    // Offsets are in the order vertices, normals, uvs, while a face is written position/uv/normal.
    // The cases cross a digit boundary within one face, such as 9999 to 10000. In the last,
    // 2147483644 + 2 + 1 gives 2147483647, the largest signed 32-bit value.
    const Case cases[] = {
        {{0, 8, 98}, "f 1/99/9 2/100/10 3/101/11"},
        {{9998, 99998, 999998}, "f 9999/999999/99999 10000/1000000/100000 10001/1000001/100001"},
        {{9999998, 99999998, 999999998},
         "f 9999999/999999999/99999999 10000000/1000000000/100000000 10000001/1000000001/100000001"},
        {{2147483644, 0, 1234567889}, "f 2147483645/1234567890/1 2147483646/1234567891/2 2147483647/1234567892/3"},
    };
    for (const Case& c : cases) {
        // A copy, because MeshToString advances the offsets it is given.
        ObjectExporter::FileOffsets offsets = c.Offsets;
        const std::string text = ObjectExporter::MeshToString(&figure, offsets);
        // The line breaks on both sides make this match a whole line, so a cut-off or extended
        // last index fails.
        EXPECT_THAT(text, ::testing::HasSubstr(std::string("\n") + c.Face + "\n")) << c.Face;
    }
}

class ObjEdgeNumberTest : public ::testing::TestWithParam<float> {};

TEST_P(ObjEdgeNumberTest, FormattedInPlaceAsBefore) {
    EXPECT_EQ(ObjectExporter::FormatNumber(GetParam()), ReferenceNumber(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Numbers, ObjEdgeNumberTest, ::testing::ValuesIn(EDGE_NUMBERS));

// Expected texts written out by hand, so an error shared by FormatNumber and ReferenceNumber still
// shows.
struct EdgeText {
    float Value;
    const char* Text;
};

class ObjEdgeTextTest : public ::testing::TestWithParam<EdgeText> {};

TEST_P(ObjEdgeTextTest, WrittenAsTheFileWritesIt) { EXPECT_EQ(ObjectExporter::FormatNumber(GetParam().Value), GetParam().Text); }

// The largest float ends in 823, not 824: the stored value is slightly below 3.4028235e38 and
// rounds down at seven digits.
INSTANTIATE_TEST_SUITE_P(Numbers, ObjEdgeTextTest,
                         ::testing::Values(EdgeText{-0.0f, "0"}, EdgeText{1e-8f, "1E-08"}, EdgeText{-1e-8f, "-1E-08"},
                                           EdgeText{1e7f, "1E+07"}, EdgeText{9999999.0f, "9999999"},
                                           EdgeText{1.2345678f, "1.234568"}, EdgeText{-0.000123456789f, "-0.0001234568"},
                                           EdgeText{123456.7f, "123456.7"}, EdgeText{3.4028235e38f, "3.402823E+38"},
                                           EdgeText{std::numeric_limits<float>::denorm_min(), "1.401298E-45"}));

}  // namespace
}  // namespace Kelvo3D::Export
