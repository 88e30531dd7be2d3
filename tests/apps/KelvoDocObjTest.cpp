// kelvo-doc obj makes each figure only just before its text and lets it go after: the file must
// still be the one the exporter writes for the whole scene rebuilt at once, skipped records and
// the warning about them included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/KelvoSceneParser.h"
#include "export/ObjectExporter.h"
#include "figures/FigureCreator.h"
#include "figures/FigureMaterials.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Apps {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is, which the exact comparison below relies on.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KelvoDocObjTest : public ::testing::Test {
protected:
    KelvoDocObjTest() {
        Platform::Log::SetConsoleEnabled(false);
        // mkdtemp writes the unique name over the six X characters, so the path is copied to
        // _folder only after the call.
        std::string pattern = (fs::temp_directory_path() / "kelvo-doc-obj-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _folder = pattern;
    }
    ~KelvoDocObjTest() override { fs::remove_all(_folder); }

    // The scene's text as the exporter writes it for the figures SyncScene makes of it.
    static std::string InProcessText(const Document::KelvoScene& scene) {
        // Declared first so that it outlives the storage and the creator, which are destroyed in
        // reverse order.
        Platform::Host host;
        // Kept in a local so that the catalogue lives until the text is complete.
        auto catalogue = Figures::FigureMaterials::Initialize();
        (void)catalogue;
        Figures::FiguresStorage storage;
        Figures::FigureCreator creator{storage, {}};
        creator.SyncScene(scene);
        std::vector<Platform::MeshFilter*> filters;
        for (auto* figure : storage.GetFigures()) filters.push_back(figure->MeshContainer());
        std::string text;
        // The exporter hands over its text in pieces; joined in the order they arrive they make
        // the whole file.
        Export::ObjectExporter::WriteMeshes(filters, [&text](std::string_view piece) { text += piece; });
        return text;
    }

    fs::path _folder;
};

TEST_F(KelvoDocObjTest, FiguresWrittenOneByOneGiveTheTextOfTheWholeScene) {
    // Outside the block, because the scene has to outlive the host and storage it is taken from;
    // InProcessText later builds a host of its own.
    Document::KelvoScene scene;
    {
        Platform::Host host;
        Figures::FiguresStorage storage;
        Figures::FigureCreator creator{storage, {}};
        const Document::KelvoPrimitiveType kinds[] = {
            Document::KelvoPrimitiveType::Sphere, Document::KelvoPrimitiveType::Torus,
            Document::KelvoPrimitiveType::Cube, Document::KelvoPrimitiveType::Cone,
            Document::KelvoPrimitiveType::Cylinder};
        for (int i = 0; i < 5; ++i) {
            // Each figure gets its own place and turn, so swapped or mixed-up figures would change
            // the text: for i = 2 the cube stands at (0.6, -0.5, 0.4), turned by 66 degrees.
            auto& figure = creator.CreateDefaultPrimitive(0, kinds[i], {0.3f * i, -0.5f, 0.2f * i});
            figure.GetTransform().SetEulerAngles({0.0f, 33.0f * i, 0.0f});
        }
        storage.DeselectAll(0);
        scene = storage.GetKelvoScene("0f8fad5b-d9cb-469f-a165-70867728950e", "five");
    }
    ASSERT_EQ(scene.KelvoPrimitives.size(), 5u);
    // A second record with the first one's id is skipped, and so is one that is not a primitive.
    auto twin = scene.KelvoPrimitives[0];
    twin.Transform.LocalPosition = {9.0f, 9.0f, 9.0f};
    scene.KelvoPrimitives.push_back(twin);
    auto broken = scene.KelvoPrimitives[1];
    // A fresh id, so this record can be skipped for its type alone and not as a duplicate.
    broken.Id = "1f8fad5b-d9cb-469f-a165-70867728950e";
    broken.KelvoPrimitiveType = static_cast<Document::KelvoPrimitiveType>(99);
    // Placed third, between the torus and the cube, so that the figures after a skipped record are
    // tested too. The file now holds seven records: five good ones, this one and the twin at the
    // end.
    scene.KelvoPrimitives.insert(scene.KelvoPrimitives.begin() + 2, broken);
    const fs::path doc = _folder / "five.kelvo";
    {
        const auto bytes = Document::KelvoSceneParser::Serialize(scene);
        // The temporary stream closes at the end of the statement, so the document is complete on
        // disk before the tool opens it.
        std::ofstream(doc, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }

    const fs::path obj = _folder / "five.obj";
    const fs::path err = _folder / "stderr.txt";
    const std::string command = std::string("'") + KELVO_DOC_TOOL + "' obj '" + doc.string() + "' '" + obj.string() +
                                "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadAll(err);

    // The expected text comes from the same file the tool read, so both sides go through the
    // parser. The temporary stream lives until the full expression ends, long enough for the
    // iterator to read its buffer.
    const std::string expected = InProcessText(*Document::KelvoSceneParser::Deserialize(
        std::vector<std::uint8_t>(std::istreambuf_iterator<char>(std::ifstream(doc, std::ios::binary).rdbuf()), {})));
    const std::string written = ReadAll(obj);
    // Keeps two equally empty or cut-off texts from passing as a match.
    EXPECT_GT(written.size(), 10000u);
    // Compared with == inside EXPECT_TRUE so that a failure prints two sizes and not two whole
    // files.
    EXPECT_TRUE(written == expected) << written.size() << " bytes written, " << expected.size() << " expected";
    EXPECT_THAT(ReadAll(err), ::testing::HasSubstr("2 of the scene's 7 figures could not be opened"));
}

}  // namespace
}  // namespace Kelvo3D::Apps
