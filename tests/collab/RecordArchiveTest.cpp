// Figures and scenes inside packets: single-record archives of the scene document.

#include "collab/packets/PacketSerializer.h"
#include "collab/packets/RecordArchive.h"
#include "document/DocumentError.h"
#include "document/DocumentJson.h"
#include "tests/document/DocumentFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Kelvo3D::Collab {
namespace {

using Document::KelvoPrimitiveObject;
using Document::KelvoScene;
using Document::Testing::MakePrimitive;
using Document::Testing::MakeScene;
using Document::Testing::MakeZip;
using Document::Testing::ReadZip;
using ::testing::ElementsAre;
using ::testing::Field;

// Follows a figure the whole way: record to JSON, JSON to zip, zip into a packet, and back. The
// entry is checked on its name, method and exact text, since another reader of the archive depends
// on all three.
TEST(RecordArchiveTest, AFigureTravelsAsOneDeflatedEntryNamedAfterItsId) {
    const KelvoPrimitiveObject primitive = MakePrimitive("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const Bytes packet = PacketSerializer::AsBytes(CreatePrimitiveTrigger{PackRecord(primitive)});

    const auto received = PacketSerializer::AsPacket<CreatePrimitiveTrigger>(packet);
    const auto entries = ReadZip(received.PrimitiveObject);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "7c9e6679-7425-40de-944b-e07fc1f90ae7.json");
    EXPECT_EQ(entries[0].Method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries[0].Data, Document::ToJson(primitive));
    EXPECT_EQ(UnpackRecord<KelvoPrimitiveObject>(received.PrimitiveObject), primitive);
}

// The entry name is the id followed by ".json", so an empty id leaves just the extension. Such an
// entry must still be recognised as a record when it is unpacked.
TEST(RecordArchiveTest, ASceneWithoutAnIdIsNamedDotJson) {
    KelvoScene scene = MakeScene();
    scene.Id.clear();
    const SyncSceneTrigger sync{2, PackRecord(scene)};
    const auto received = PacketSerializer::AsPacket<SyncSceneTrigger>(PacketSerializer::AsBytes(sync));
    EXPECT_THAT(ReadZip(received.Scene), ElementsAre(Field(&Document::Testing::ZipEntry::Name, ".json")));
    EXPECT_EQ(UnpackRecord<KelvoScene>(received.Scene), scene);
}

// The extension decides what counts as a record: notes.txt is passed over, and readme.txt gives
// nothing although its text is valid JSON. An archive that opens but holds no record is an empty
// result, not an error.
TEST(RecordArchiveTest, TheLastJsonEntryWinsAndNoneGivesNoRecord) {
    const KelvoPrimitiveObject first = MakePrimitive("first");
    const KelvoPrimitiveObject last = MakePrimitive("last");
    const Bytes several = MakeZip({{"a.json", Document::ToJson(first)},
                                   {"notes.txt", "not a record"},
                                   {"b.json", Document::ToJson(last)}});
    EXPECT_EQ(UnpackRecord<KelvoPrimitiveObject>(several), last);
    EXPECT_EQ(UnpackRecord<KelvoPrimitiveObject>(MakeZip({{"readme.txt", "{}"}})), std::nullopt);
}

// Bytes that are no zip and a record whose id has the wrong type fail in different layers, yet
// callers have to catch just one exception type.
TEST(RecordArchiveTest, AnArchiveThatDoesNotReadFails) {
    EXPECT_THROW(UnpackRecord<KelvoPrimitiveObject>(Bytes{1, 2, 3}), Document::DocumentError);
    EXPECT_THROW(UnpackRecord<KelvoPrimitiveObject>(MakeZip({{"a.json", "{\"id\": 5}"}})), Document::DocumentError);
}

}  // namespace
}  // namespace Kelvo3D::Collab
