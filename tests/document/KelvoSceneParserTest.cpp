/*
 * Checks the container that KelvoSceneParser writes and reads: a ZIP archive whose JSON entry
 * holds a scene or a single figure. The writing tests serialize fixture records and look at the
 * result through libzip, a stock unzip and Deserialize. The reading tests build archives by hand,
 * some of them damaged or oversized, and pin which entry is taken, when the answer is an empty
 * optional and when it is a DocumentError. Messages are mostly matched by exact text, so the entry
 * name, byte offset and JSON path in them are part of what is tested.
 */
#include "document/KelvoSceneParser.h"

#include "document/DocumentError.h"
#include "tests/document/DocumentFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Kelvo3D::Document {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::MakePrimitive;
using Testing::MakeScene;
using Testing::MakeZip;
using Testing::ReadZip;
using Testing::ZipEntry;

// Runs the callable and hands back the text of the DocumentError it throws. If nothing is thrown
// the marker text comes back, so a comparison with an expected message fails readably. Another
// type of exception is not caught here and reaches the test framework.
template <typename Fn>
std::string ErrorOf(Fn&& fn) {
    try {
        fn();
    } catch (const DocumentError& error) {
        return error.what();
    }
    return "<no error>";
}

// The scene is left at its defaults apart from the id, so the id read back tells which entry of an
// archive was taken.
std::string SceneJson(const std::string& id) {
    KelvoScene scene;
    scene.Id = id;
    return ToJson(scene);
}

// Deflate cannot shrink random bytes, so such an entry counts against the size bounds without
// coming near the inflate ratio. The data depends only on the seed: the same seed gives the same
// bytes on each run, and different seeds keep entries from being alike.
std::string Incompressible(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        c = static_cast<char>(random());
    }
    return data;
}

// Writes value little-endian into every header of the archive that records an uncompressed size:
// the local header (offset 22) and the central directory entry (offset 24).
void ClaimUncompressedSize(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    // Puts the lowest byte first: 100 is written as 64 00 00 00 in hex.
    auto patch = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    // The bound is written as i + 4 <= size because size() - 4 is unsigned and would wrap round
    // for fewer than four bytes. The two signatures differ in their last two bytes, 3 4 for a
    // local header and 1 2 for a central directory entry, and that decides the offset to patch.
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4) {
            patch(i + 22);
        } else if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2) {
            patch(i + 24);
        }
    }
}

// --- What is written ------------------------------------------------------------------------------

TEST(KelvoSceneParserTest, SceneIsOneDeflatedEntryNamedByIdHoldingTheCompactJson) {
    const KelvoScene scene = MakeScene();
    // The clock is read on both sides of the call, so the stamp can be held between two known
    // times however long the writing takes.
    const std::time_t before = std::time(nullptr);
    const std::vector<std::uint8_t> bytes = KelvoSceneParser::Serialize(scene);
    const std::time_t after = std::time(nullptr);

    const std::vector<ZipEntry> entries = ReadZip(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "0f8fad5b-d9cb-469f-a165-70867728950e.json");
    // The id has 36 characters and .json adds 5. The test that flips a compressed byte counts on
    // this length of 41 to find its place.
    EXPECT_EQ(entries[0].Name.size(), 41u);
    EXPECT_EQ(entries[0].Method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries[0].Data, ToJson(scene));

    // The time stamp is the time of writing, to the two seconds a ZIP time can tell.
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it, so bytes has to
    // outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
    // ZIP times count in steps of two seconds, so a scene written at an odd second can carry a
    // stamp earlier than the clock showed.
    EXPECT_GE(stat.mtime, before - 2);
    EXPECT_LE(stat.mtime, after + 2);
    // Closes the archive without writing anything and releases the source, which the archive took
    // over when it was opened.
    zip_discard(archive);
}

// The file is opened in binary mode so that no byte is translated. A file that cannot be opened
// gives an empty string and no error, which is why the caller checks for emptiness first.
std::string ReadFixture(const char* name) {
    std::ifstream in(std::filesystem::path(KELVO_SOURCE_DIR) / "tests/document/fixtures" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// The containers in fixtures/ were written by the libzip-based writer this program used before it
// deflated with libdeflate; beside each is the canonical JSON its records had when it was written.
TEST(KelvoSceneParserTest, ContainersWrittenBeforeOpenWithTheSameRecords) {
    const std::vector<std::uint8_t> scene = Bytes(ReadFixture("written-before-scene.kelvo"));
    const std::vector<std::uint8_t> figure = Bytes(ReadFixture("written-before-figure.kelvo"));
    ASSERT_FALSE(scene.empty());
    ASSERT_FALSE(figure.empty());

    const std::optional<KelvoScene> readScene = KelvoSceneParser::Deserialize(scene);
    ASSERT_TRUE(readScene.has_value());
    // The texts are compared byte for byte, so a change in the field order or number format of
    // ToJson fails here as well as a lost value.
    EXPECT_EQ(ToJson(*readScene), ReadFixture("written-before-scene.json"));
    const auto readFigure = KelvoSceneParser::Deserialize<KelvoPrimitiveObject>(figure);
    ASSERT_TRUE(readFigure.has_value());
    EXPECT_EQ(ToJson(*readFigure), ReadFixture("written-before-figure.json"));

    // Written again by today's writer, the records come back the same once more.
    EXPECT_EQ(KelvoSceneParser::Deserialize(KelvoSceneParser::Serialize(*readScene)), readScene);
}

// Other programs unpack saved scenes, so the container is checked by a stock unzip, which tests
// every header, the sizes and the CRC; the large scene takes the deflate stream past many blocks.
TEST(KelvoSceneParserTest, AStockUnzipFindsTheContainerSound) {
    // Twenty thousand random coordinates are appended to the first primitive; the fixed seed keeps
    // the scene the same from run to run.
    KelvoScene large = MakeScene();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int i = 0; i < 20000; ++i) {
        large.KelvoPrimitives[0].Renderer.Mesh.Vertices.push_back(value(random));
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"scene", KelvoSceneParser::Serialize(MakeScene())},
        {"empty scene", KelvoSceneParser::Serialize(KelvoScene{})},
        {"large scene", KelvoSceneParser::Serialize(large)},
        {"large scene handed over", KelvoSceneParser::Serialize(large, KelvoSceneParser::Packing::ForHandingOver)},
        {"figure", KelvoSceneParser::Serialize("f1", MakePrimitive("f1"))},
    };
    std::string folder = (std::filesystem::path(::testing::TempDir()) / "kelvo-unzip-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the writable buffer of a
    // non-const string, and folder holds the real name afterwards.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    for (const Case& c : cases) {
        const std::filesystem::path path = std::filesystem::path(folder) / "container.zip";
        // The stream is a temporary that is destroyed at the end of the statement. That flushes
        // and closes the file before unzip opens it; a named stream could still hold unwritten
        // bytes. Each case overwrites the file of the one before.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                    static_cast<std::streamsize>(c.bytes.size()));
        // With -t unzip checks the entries without extracting them, and it exits with 0 only if it
        // found nothing wrong. On a machine without unzip the shell returns a non-zero code, so
        // all cases fail there.
        const std::string command = "unzip -tq '" + path.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << c.name;
    }
    std::filesystem::remove_all(folder);
}

// Deserialize gives a scene unless told otherwise. A figure's type has to be named, since it
// appears only in the return type and cannot be deduced from the bytes. The fixture must hold at
// least one figure of each kind, because element 0 of each list is used.
TEST(KelvoSceneParserTest, ScenesAndEachFigureKindReadBack) {
    const KelvoScene scene = MakeScene();
    EXPECT_EQ(KelvoSceneParser::Deserialize(KelvoSceneParser::Serialize(scene)), scene);

    const auto& primitive = scene.KelvoPrimitives[0];
    EXPECT_EQ(KelvoSceneParser::Deserialize<KelvoPrimitiveObject>(KelvoSceneParser::Serialize(primitive.Id, primitive)),
              primitive);
    const auto& sketch = scene.KelvoSketches[0];
    EXPECT_EQ(KelvoSceneParser::Deserialize<KelvoSketchObject>(KelvoSceneParser::Serialize(sketch.Id, sketch)), sketch);
    const auto& model = scene.KelvoModels[0];
    EXPECT_EQ(KelvoSceneParser::Deserialize<KelvoModelObject>(KelvoSceneParser::Serialize(model.Id, model)), model);
}

// A scene handed to a joining player is the same entry, deflated less hard.
TEST(KelvoSceneParserTest, AHandedOverSceneIsTheSameEntryDeflatedLessHard) {
    KelvoScene large = MakeScene();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(0, 40);
    // Only 41 values occur, from 0 to 0.04 in steps of 0.001, so the text repeats itself and the
    // effort spent on deflating can show in the bytes.
    for (int i = 0; i < 20000; ++i) large.KelvoPrimitives[0].Renderer.Mesh.Vertices.push_back(0.001f * step(random));
    const auto kept = KelvoSceneParser::Serialize(large);
    const auto handedOver = KelvoSceneParser::Serialize(large, KelvoSceneParser::Packing::ForHandingOver);
    const std::vector<ZipEntry> entries = ReadZip(handedOver);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries[0].Name, ReadZip(kept)[0].Name);
    EXPECT_EQ(entries[0].Data, ToJson(large));
    // The entry's content was found equal above, so what differs is the packing. The check asks
    // for different bytes, not for a larger container.
    EXPECT_NE(handedOver, kept) << "packed as for keeping";
    EXPECT_EQ(KelvoSceneParser::Deserialize(handedOver), large);
}

TEST(KelvoSceneParserTest, EmptySceneHasThreeEmptyArrays) {
    KelvoScene scene;
    scene.Schema = KelvoScene::CURRENT_SCHEMA;
    scene.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::vector<std::uint8_t> bytes = KelvoSceneParser::Serialize(scene);
    // Empty lists are written out as [] and not left out, in this order and with nothing between
    // them.
    EXPECT_THAT(ReadZip(bytes)[0].Data, HasSubstr(R"("kelvoPrimitives":[],"kelvoSketches":[],"kelvoModels":[])"));

    const std::optional<KelvoScene> read = KelvoSceneParser::Deserialize(bytes);
    ASSERT_TRUE(read);
    // The literal ties the test to schema 1, so raising CURRENT_SCHEMA means changing this line
    // too.
    EXPECT_EQ(read->Schema, 1);
    EXPECT_TRUE(read->KelvoPrimitives.empty());
    EXPECT_TRUE(read->KelvoSketches.empty());
    EXPECT_TRUE(read->KelvoModels.empty());
}

TEST(KelvoSceneParserTest, EmptyIdNamesTheEntryDotJsonAndKeepsThePreviewIdAsHeld) {
    KelvoScene scene;
    // The id is still empty here, so the preview id is just the suffix. It must come back like
    // that, neither cleared nor rebuilt from the entry name.
    scene.PreviewImageId = scene.Id + "_preview";
    const std::vector<std::uint8_t> bytes = KelvoSceneParser::Serialize(scene);
    EXPECT_EQ(ReadZip(bytes)[0].Name, ".json");
    const std::optional<KelvoScene> read = KelvoSceneParser::Deserialize(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->PreviewImageId, "_preview");
}

TEST(KelvoSceneParserTest, PrimitiveKeepsItsTypeNobodyHoldingItNoGroupAndNoMaterials) {
    const KelvoPrimitiveObject primitive = MakePrimitive("7c9e6679-7425-40de-944b-e07fc1f90ae7", KelvoPrimitiveType::Torus);
    // The entry takes the id given to Serialize, not the record's: duplicates are captured this way.
    const std::vector<std::uint8_t> bytes = KelvoSceneParser::Serialize("new-id", primitive);
    const std::vector<ZipEntry> entries = ReadZip(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "new-id.json");
    // A primitive without materials still writes the key with an empty array.
    EXPECT_THAT(entries[0].Data, HasSubstr(R"("materials":[])"));

    const std::optional<KelvoPrimitiveObject> read = KelvoSceneParser::Deserialize<KelvoPrimitiveObject>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->KelvoPrimitiveType, KelvoPrimitiveType::Torus);
    EXPECT_EQ(read->SelectedByPlayerId, -1);
    EXPECT_EQ(read->GroupId, "");
    EXPECT_TRUE(read->Renderer.Materials.empty());
}

// Covers the replacement of characters in entry names for scenes and figures alike. Only the name
// in the archive changes; the id inside the JSON does not.
TEST(KelvoSceneParserTest, AnIdThatIsNotAPlainTokenNeverNamesAPath) {
    struct Case {
        std::string id;
        const char* entryName;
    };
    // Replacement goes byte by byte: the accented letter takes two bytes in UTF-8 and the newline
    // one, so caf___line has three underscores. Dots, slashes, backslashes and colons turn into
    // underscores too, and the four ../ in the first row give twelve.
    const Case cases[] = {
        {"../../../../tmp/x", "____________tmp_x.json"},
        {"/etc/cron.d/x", "_etc_cron_d_x.json"},
        {"..\\..\\boot.ini", "______boot_ini.json"},
        {"C:evil", "C_evil.json"},
        {"caf\xC3\xA9\nline", "caf___line.json"},
        {"..", "__.json"},
        {std::string(300, 'a'), nullptr},
    };
    for (const Case& c : cases) {
        KelvoScene scene = MakeScene();
        scene.Id = c.id;
        const std::vector<std::uint8_t> bytes = KelvoSceneParser::Serialize(scene);
        const std::vector<ZipEntry> entries = ReadZip(bytes);
        ASSERT_EQ(entries.size(), 1u) << c.id;
        // A null entryName marks the overlong id: 300 letters are cut to 200 and .json is added
        // after the cut, so the extension that the reader looks for survives.
        const std::string expected = c.entryName != nullptr ? c.entryName : std::string(200, 'a') + ".json";
        EXPECT_EQ(entries[0].Name, expected) << c.id;
        // The id itself is data of the record and comes back whole.
        const std::optional<KelvoScene> read = KelvoSceneParser::Deserialize(bytes);
        ASSERT_TRUE(read) << c.id;
        EXPECT_EQ(read->Id, c.id);

        const std::vector<ZipEntry> figure =
            ReadZip(KelvoSceneParser::Serialize(c.id, scene.KelvoPrimitives[0]));
        ASSERT_EQ(figure.size(), 1u) << c.id;
        EXPECT_EQ(figure[0].Name, expected) << c.id;
    }
}

TEST(KelvoSceneParserTest, SerializeRefusesWhatCannotBeReadBack) {
    KelvoScene scene = MakeScene();
    // Makes sure that index 2 exists whatever the fixture holds, so the message can show that the
    // path counts elements.
    scene.KelvoPrimitives.resize(3);
    scene.KelvoPrimitives[2].Renderer.Mesh.Vertices.assign(9, 0.0f);
    // JSON has no way to write infinity, so the record is refused at writing time and the message
    // leads to the exact number: primitive 2, coordinate 7.
    scene.KelvoPrimitives[2].Renderer.Mesh.Vertices[7] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ErrorOf([&] { (void)KelvoSceneParser::Serialize(scene); }),
              "scene document: kelvoPrimitives[2].renderer.mesh.vertices[7] is not a finite number");

    const KelvoSketchObject sketch;
    // The length 3 is given because a string built from the bare literal would end at the NUL and
    // hold only the a. Unlike a slash or a dot, a NUL or malformed UTF-8 is refused and not
    // replaced by an underscore.
    EXPECT_EQ(ErrorOf([&] { (void)KelvoSceneParser::Serialize(std::string("a\0b", 3), sketch); }),
              "figure document: the id holds a NUL byte and cannot name an entry");
    EXPECT_EQ(ErrorOf([&] { (void)KelvoSceneParser::Serialize("\xFF", sketch); }),
              "figure document: the id is not valid UTF-8");
}

// --- Which entry is read ------------------------------------------------------------------------

TEST(KelvoSceneParserTest, OnlyEntriesEndingInLowerCaseDotJsonAreReadAndTheLastWins) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        std::optional<std::string> expectedId;
    };
    // A missing expected id means that the archive opens but yields no scene, which is not an
    // error. The bytes in preview.jpg would fail as JSON, so that row also shows that entries with
    // other extensions are not parsed.
    const Case cases[] = {
        {"two entries: the second wins", {{"a.json", SceneJson("first")}, {"b.json", SceneJson("second")}}, "second"},
        {"upper-case extension ignored", {{"a.json", SceneJson("lower")}, {"b.JSON", SceneJson("upper")}}, "lower"},
        {"only upper case", {{"a.JSON", SceneJson("upper")}}, std::nullopt},
        {"mixed case", {{"a.Json", SceneJson("mixed")}}, std::nullopt},
        {"extension from the last dot", {{"a.json.bak", SceneJson("bak")}}, std::nullopt},
        {"no dot", {{"json", SceneJson("bare")}}, std::nullopt},
        {"just the extension", {{".json", SceneJson("dot")}}, "dot"},
        {"a name that looks like a path is only a name", {{"../../up.json", SceneJson("up")}}, "up"},
        {"other entries are skipped", {{"preview.jpg", "\xFF\xD8 not json"}, {"s.json", SceneJson("s")}}, "s"},
    };
    for (const Case& c : cases) {
        const std::optional<KelvoScene> read = KelvoSceneParser::Deserialize(MakeZip(c.entries));
        // This has to stop the test on a mismatch, since the expected id is dereferenced below
        // whenever a scene was read.
        ASSERT_EQ(read.has_value(), c.expectedId.has_value()) << c.name;
        if (read) {
            EXPECT_EQ(read->Id, *c.expectedId) << c.name;
        }
    }
}

TEST(KelvoSceneParserTest, AnArchiveWithNoEntriesHoldsNoScene) {
    // libzip writes nothing at all for an empty archive; the smallest real one is the bare
    // end-of-central-directory record.
    std::vector<std::uint8_t> empty(22, 0);
    // Only the signature is set. The zeros that follow say no entries, no directory and no
    // comment, which is a complete record of 22 bytes.
    std::memcpy(empty.data(), "PK\x05\x06", 4);
    // The result is an empty optional and not an error, whereas a buffer of no bytes at all is
    // refused as not being a ZIP archive.
    EXPECT_FALSE(KelvoSceneParser::Deserialize(empty));
}

TEST(KelvoSceneParserTest, ABrokenEarlierJsonEntryFailsTheWholeRead) {
    // The first entry breaks off after six bytes, so the parser fails at offset 6. The second
    // entry is good and would win, yet the error of the first still ends the read.
    const auto bytes = MakeZip({{"a.json", R"({"id":)"}, {"b.json", SceneJson("good")}});
    EXPECT_THAT(ErrorOf([&] { (void)KelvoSceneParser::Deserialize(bytes); }),
                StartsWith("scene document: entry a.json: at byte 6:"));
}

// --- Hostile or damaged containers ----------------------------------------------------------------

TEST(KelvoSceneParserTest, RejectsWhatIsNotASoundArchive) {
    const std::vector<std::uint8_t> good = KelvoSceneParser::Serialize(MakeScene());
    // The central directory stands at the end of a ZIP file, so cutting off the second half takes
    // it away.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> deflateFlipped = good;
    // The index is 111: 30 bytes of fixed header, 41 of name and 40 into the deflate stream. XOR
    // with a non-zero value is sure to change the byte.
    deflateFlipped[30 + 41 + 40] ^= 0x5A;  // inside the compressed data, after the local header and name

    // A stored entry: a flipped byte still inflates, so only the CRC can tell.
    const std::string content = SceneJson("stored");
    // Storing without compression leaves the JSON readable in the archive, which is what lets the
    // search below find it.
    std::vector<std::uint8_t> crcFlipped = MakeZip({{"s.json", content, ZIP_CM_STORE}});
    const auto at = std::search(crcFlipped.begin(), crcFlipped.end(), content.begin(), content.end());
    ASSERT_NE(at, crcFlipped.end());
    at[10] ^= 0x01;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const std::string text = "just some text, not an archive";
    // The truncated and flipped rows give only part of the message, so they pin that the read
    // fails and not the full wording.
    const Case cases[] = {
        {"no bytes", {}, "scene document: not a ZIP archive"},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end()), "scene document: not a ZIP archive"},
        {"truncated", truncated, "scene document: "},
        {"flipped compressed byte", deflateFlipped, "is damaged"},
        {"CRC mismatch", crcFlipped, "scene document: entry s.json is damaged (CRC error)"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(ErrorOf([&] { (void)KelvoSceneParser::Deserialize(c.bytes); }), HasSubstr(c.message)) << c.name;
    }
}

TEST(KelvoSceneParserTest, BoundsInflationWhileInflatingWhateverTheHeadersSay) {
    ReadLimits limits;
    // One entry may inflate to 1 MiB and all of them together to 2 MiB, small enough for the test
    // data to pass either bound.
    limits.MaxEntryBytes = ReadLimits::MIB;
    limits.MaxTotalBytes = 2 * ReadLimits::MIB;

    const std::string zeros(8 * ReadLimits::MIB, '\0');
    std::vector<std::uint8_t> lying = MakeZip({{"bomb.json", std::string(3 * ReadLimits::MIB, ' ')}});
    // The headers now claim 100 bytes while 3 MiB come out, so a check that relied on the claimed
    // size would let the entry through.
    ClaimUncompressedSize(lying, 100);

    ReadLimits ratioLimits;
    // The ratio row gets limits of its own, so that the ratio is what stops it. Deflate packs a
    // run of one letter by roughly a thousand to one, so 3 MiB shrink to a few KiB, far past the
    // factor of 100.
    ratioLimits.RatioCheckAboveBytes = ReadLimits::MIB;
    ratioLimits.MaxInflateRatio = 100;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ReadLimits limits;
        std::string message;
    };
    // In the row of entries too large together, each holds 800 KiB and passes alone. Two make 1600
    // KiB, and the third would bring the sum to 2400 KiB, past the 2048 allowed.
    const Case cases[] = {
        {"bomb in the json entry", MakeZip({{"bomb.json", zeros}}), limits,
         "scene document: entry bomb.json inflates past 1 MiB"},
        {"bomb in an entry that is not read as json", MakeZip({{"bomb.bin", zeros}}), limits,
         "scene document: entry bomb.bin inflates past 1 MiB"},
        {"header claims a small size", lying, limits, "scene document: entry bomb.json inflates past 1 MiB"},
        {"entries too large together",
         MakeZip({{"a.bin", Incompressible(800 * 1024, 1)},
                  {"b.bin", Incompressible(800 * 1024, 2)},
                  {"c.json", Incompressible(800 * 1024, 3)}}),
         limits, "scene document: the archive inflates past 2 MiB in total"},
        {"inflate ratio", MakeZip({{"r.json", std::string(3 * ReadLimits::MIB, 'a')}}), ratioLimits,
         "scene document: entry r.json inflates more than 100 times its compressed size"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { (void)KelvoSceneParser::Deserialize(c.bytes, c.limits); }), c.message) << c.name;
    }
}

TEST(KelvoSceneParserTest, EntryNamesInMessagesAreEscaped) {
    // The newline and the escape character are shown as \x0a and \x1b, while the printable [31m
    // stays. The content is a single brace, so parsing fails at byte 1.
    const auto bytes = MakeZip({{"bad\n\x1b[31m.json", "{"}});
    EXPECT_THAT(ErrorOf([&] { (void)KelvoSceneParser::Deserialize(bytes); }),
                StartsWith("scene document: entry bad\\x0a\\x1b[31m.json: at byte 1:"));
}

TEST(KelvoSceneParserTest, JsonProblemsInsideAContainerNameTheEntryAndOffset) {
    struct Case {
        const char* name;
        std::string json;
        const char* message;
    };
    // Offsets count bytes from 0. In the second row the bad byte follows ten good ones, so it is
    // byte 10. In the third the string fills bytes 32 to 36, and the reported 37 is the position
    // just after it.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{}", "scene document: entry x.json: at byte 0: starts with a byte-order mark"},
        {"malformed UTF-8", "{\"title\":\"\xFF\"}", "scene document: entry x.json: at byte 10: invalid encoding in string"},
        {"wrong type", R"({"kelvoPrimitives":[{"selected":"yes"}]})",
         "scene document: entry x.json: at byte 37: kelvoPrimitives[0].selected expects true or false, found a string"},
    };
    for (const Case& c : cases) {
        const auto bytes = MakeZip({{"x.json", c.json}});
        EXPECT_EQ(ErrorOf([&] { (void)KelvoSceneParser::Deserialize(bytes); }), c.message) << c.name;
    }
}

TEST(KelvoSceneParserTest, ASmallContainerCannotClaimAHugeArray) {
    // Five million numbers, past the default bound on one array's elements: ten megabytes of
    // text that deflate to some twenty kilobytes. A stray digit among the zeros keeps the ratio
    // under the inflate bound, as a crafted document would.
    std::mt19937 random(7);
    std::string json = R"({"kelvoPrimitives":[{"renderer":{"mesh":{"vertices":[0)";
    // Starts at 1 because the opening text already holds element 0.
    for (int i = 1; i < 5'000'000; ++i) {
        json += ',';
        // One element in 1024 is a digit from 1 to 9 and the others are 0, which makes 4882 stray
        // digits in all.
        json += i % 1024 == 0 ? static_cast<char>('1' + random() % 9) : '0';
    }
    json += "]}}}]}";
    const auto bytes = MakeZip({{"x.json", json}});
    // Guards the premise: if the container were not small, the refusal below would say nothing
    // about small containers. The bound of 4194304 elements allows indices up to 4194303, so the
    // message names the first index past it.
    ASSERT_LT(bytes.size(), 64u * 1024u);
    EXPECT_THAT(ErrorOf([&] { (void)KelvoSceneParser::Deserialize(bytes); }),
                HasSubstr("kelvoPrimitives[0].renderer.mesh.vertices[4194304] is one element too many; "
                          "an array holds at most 4194304 elements"));
}

}  // namespace
}  // namespace Kelvo3D::Document
