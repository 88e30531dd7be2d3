// The encoding rules pinned byte for byte, and the decoder's refusal of what is not an encoding.

#include "collab/packets/PacketError.h"
#include "collab/packets/PacketSerializer.h"
#include "tests/collab/PacketTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace Kelvo3D::Collab {
namespace {

using ::testing::HasSubstr;
using Testing::Hex;
using Testing::HexOf;

// A row pairs a record with the hex bytes expected for it. Encode is type-erased, so rows for
// unrelated record types can share one table. Name becomes part of the gtest test name, so it must
// be unique in the table and made of letters and digits.
struct EncodeCase {
    const char* Name;
    std::function<Bytes()> Encode;
    const char* Expected;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Both sides go through HexOf, so a mismatch prints as two lines of hex rather than two vectors.
// The spacing in Expected is for the reader: Hex drops it and HexOf puts one space between bytes.
TEST_P(EncodeTest, WritesTheExpectedBytes) { EXPECT_EQ(HexOf(GetParam().Encode()), HexOf(Hex(GetParam().Expected))); }

// Defers the encoding until the test runs, so a throw from AsBytes fails that one case and not the
// building of the table. T is deduced from the argument.
template <typename T>
std::function<Bytes()> Of(T record) {
    // The record is captured by value, because the temporary in the table row is gone long before
    // the closure is called.
    return [record] { return PacketSerializer::AsBytes(record); };
}

// To check a row by hand, read each tag as field number times 8 plus wire type. In "1d 0000803f",
// 1d is 3 * 8 + 5, field 3 as fixed32, and the four bytes are 0x3f800000 in little-endian order,
// which is 1.0f. A nested record has wire type 2 and a length first: the torus row's 08 covers
// three bytes of id entry and five of radius.
const EncodeCase ENCODE_CASES[] = {
    {"SyncSceneRequestIsEmpty", Of(SyncSceneRequestTrigger{}), ""},
    {"SyncPlayerColorRequestIsEmpty", Of(SyncPlayerColorRequestTrigger{}), ""},
    {"UngroupIsEmpty", Of(GroupStateFiguresTrigger{}), ""},
    {"EmptySelectionIsEmpty", Of(SelectFiguresTrigger{}), ""},
    {"AllZeroVectorIsEmpty", Of(Location{0.0f, 0.0f, 0.0f}), ""},
    // Stock proto3 writes -0.0 (its bits are not zero); peers expect it left out like 0.
    {"NegativeZeroIsNotWritten", Of(Location{-0.0f, 0.0f, 1.0f}), "1d 0000803f"},
    {"NanIsWritten", Of(Scale{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}), "0d 0000c07f"},
    {"PlayerIdZeroIsOmitted", Of(SyncSceneTrigger{0, {0x50, 0x4b}}), "12 02 504b"},
    {"GroupId", Of(GroupStateFiguresTrigger{"g1"}), "0a 02 6731"},
    // -1 sign-extended to 64 bits: ten bytes.
    {"NegativeInt32TakesTenBytes", Of(SyncPlayerColorTrigger{-1, 2}), "08 ffffffffffffffffff01 10 02"},
    {"LargeMaterialIsAVarint", Of(SetMaterialTrigger{"f", Document::KelvoMaterialType::Color8}), "0a 01 66 10 6c"},
    // One entry per element, in list order, an empty string too; never packed.
    {"RepeatedStrings", Of(DeleteFiguresTrigger{{"a", "", "b"}}), "0a 01 61 0a 00 0a 01 62"},
    {"RepeatedBytes", Of(DuplicateFiguresTrigger{{{1}, {2}}, {{3}}, {}}), "0a 01 01 0a 01 02 12 01 03"},
    // A nested record that is there but all zero is written as an empty entry: it is not absent.
    {"PresentZeroLocation", Of(LocationRootOfFiguresTrigger{Location{}}), "0a 00"},
    {"AbsentLocation", Of(LocationRootOfFiguresTrigger{}), ""},
    // 90 degrees about Y: only Y on the wire.
    {"RotationAboutY", Of(RotationRootOfFiguresTrigger{Rotation{0.0f, 90.0f, 0.0f}}), "0a 05 15 0000b442"},
    {"FieldsInAscendingOrder",
     Of(TransformFigureTrigger{"i", Location{1.0f, 0.0f, 0.0f}, Rotation{0.0f, 0.0f, 2.0f}, Scale{1.0f, 1.0f, 1.0f}}),
     "0a 01 69 12 05 0d 0000803f 1a 05 1d 00000040 22 0f 0d 0000803f 15 0000803f 1d 0000803f"},
    // A torus carries only its id and tube radius.
    {"TorusMeshFieldsOneAndThree", Of(FigureMeshTrigger{FigureMesh{"t", {}, 0.5f}}), "0a 08 0a 01 74 1d 0000003f"},
    // Any other figure carries its id and vertices, a vertex at the origin as an empty entry.
    {"MeshFieldsOneAndTwo",
     Of(FigureMeshTrigger{FigureMesh{"m", {Vector{1.0f, 0.0f, 0.0f}, Vector{}}, 0.0f}}),
     "0a 0c 0a 01 6d 12 05 0d 0000803f 12 00"},
    {"OrientationInOrder", Of(Orientation{Location{}, Rotation{}, Scale{2.0f, 0.0f, 0.0f}}),
     "0a 00 12 00 1a 05 0d 00000040"},
};

// The lambda names each case after its row, so a failure reads
// Rules/EncodeTest.WritesTheExpectedBytes/GroupId instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(Rules, EncodeTest, ::testing::ValuesIn(ENCODE_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

// The read side of the omission rules: a field that is not on the wire must come back as the value
// whose omission the encoder relies on. If the two sides disagreed on a default, a zero or empty
// field would change its value in transit.
TEST(PacketSerializerTest, ReadsWhatTheRulesLeaveOutAsDefaults) {
    EXPECT_EQ(PacketSerializer::AsPacket<GroupStateFiguresTrigger>({}).GroupId, "");
    // A GroupId that is there but empty means ungroup as well.
    EXPECT_EQ(PacketSerializer::AsPacket<GroupStateFiguresTrigger>(Hex("0a 00")).GroupId, "");
    // An empty list and a missing one share the same zero bytes, so the reader has to give an
    // empty list here and not an error.
    EXPECT_TRUE(PacketSerializer::AsPacket<SelectFiguresTrigger>({}).FiguresIds.empty());
    // The same bytes as the PlayerIdZeroIsOmitted row, read back: the scene arrives as field 2 and
    // the missing field 1 reads as player 0.
    const auto sync = PacketSerializer::AsPacket<SyncSceneTrigger>(Hex("12 02 504b"));
    EXPECT_EQ(sync.PlayerId, 0);
    EXPECT_EQ(sync.Scene, (Bytes{0x50, 0x4b}));
    // Each varint byte carries seven bits, low group first. Nine ff bytes fill bits 0 to 62 and
    // the last 01 sets bit 63, which makes the 64-bit value -1.
    EXPECT_EQ(PacketSerializer::AsPacket<SyncPlayerColorTrigger>(Hex("08 ffffffffffffffffff01")).PlayerId, -1);
    // A writer that does not sign-extend sends -1 in five bytes; the low 32 bits are the value.
    EXPECT_EQ(PacketSerializer::AsPacket<SyncPlayerColorTrigger>(Hex("08 ffffffff0f")).PlayerId, -1);
    // Nested records are where absence and zero must stay apart. No bytes leave Location unset,
    // while "12 00", field 2 with length 0, gives a Location that is present with all its members
    // zero.
    EXPECT_FALSE(PacketSerializer::AsPacket<TransformFigureTrigger>({}).Location.has_value());
    EXPECT_EQ(PacketSerializer::AsPacket<TransformFigureTrigger>(Hex("12 00")).Location, Location{});
}

// Compares whole records after a write and a read, so a field lost, reordered or altered on either
// side shows up without any bytes being spelled out here.
TEST(PacketSerializerTest, RoundTripsEveryKindOfField) {
    // The radius is zero, so the mesh travels with its vertices. The middle vertex is an empty
    // entry and must still hold its place between the others, and the very small, very large and
    // inexact floats must come back bit for bit.
    const FigureMeshTrigger mesh{FigureMesh{"7c9e6679-7425-40de-944b-e07fc1f90ae7",
                                            {Vector{1.5f, -2.0f, 3.25f}, Vector{}, Vector{-1e-30f, 1e30f, 0.1f}},
                                            0.0f}};
    EXPECT_EQ(PacketSerializer::AsPacket<FigureMeshTrigger>(PacketSerializer::AsBytes(mesh)), mesh);
    // The empty second element of the first list has to survive as an element. If it were skipped
    // as a default value, the list would come back with one entry instead of two.
    const DuplicateFiguresTrigger duplicate{{{1, 2, 3}, {}}, {{4}}, {{5, 6}}};
    EXPECT_EQ(PacketSerializer::AsPacket<DuplicateFiguresTrigger>(PacketSerializer::AsBytes(duplicate)), duplicate);
    // The id takes more than one byte in UTF-8, so its length must count bytes and not characters.
    // The material is a number cast into the enum, and it has to come back as that same number,
    // neither refused nor replaced.
    const SetMaterialTrigger unlisted{"é", static_cast<Document::KelvoMaterialType>(-7)};
    EXPECT_EQ(PacketSerializer::AsPacket<SetMaterialTrigger>(PacketSerializer::AsBytes(unlisted)), unlisted);
}

// Skipping must consume exactly the bytes each wire type calls for: two for the varint 96 01,
// eight for fixed64, the length and its two bytes, then four for fixed32. If one skip were off by
// a byte, the tag 0d of X or a later tag would be read from the middle of a value.
TEST(PacketSerializerTest, SkipsUnknownFieldsOfEveryWireType) {
    // Field 4 varint, 5 fixed64, 6 length-delimited, 7 fixed32 around X = 1.
    const auto location = PacketSerializer::AsPacket<Location>(
        Hex("20 96 01  29 0102030405060708  0d 0000803f  32 02 aabb  3d 01020304"));
    EXPECT_EQ(location, (Location{1.0f, 0.0f, 0.0f}));
}

// Field 1 arrives twice, first as "a" and then as "b". The second replaces the first; the values
// are neither joined nor treated as an error.
TEST(PacketSerializerTest, LaterValueOfASingleFieldWins) {
    EXPECT_EQ(PacketSerializer::AsPacket<GroupStateFiguresTrigger>(Hex("0a 01 61 0a 01 62")).GroupId, "b");
}

// The byte ff cannot occur in UTF-8. It sits in the second element, so checking just the first
// string of the list would not be enough. The BadUtf8 row below holds the reader to the same rule.
TEST(PacketSerializerTest, RefusesToWriteAStringNoReaderWouldAccept) {
    EXPECT_THROW(PacketSerializer::AsBytes(DeleteFiguresTrigger{{"ok", "\xff"}}), PacketError);
}

// Message is the complete error text, not a fragment. Rewording an error or counting its byte
// offset differently therefore breaks a row here.
struct DecodeFault {
    const char* Name;
    std::function<void(const Bytes&)> Decode;
    const char* Bytes;
    const char* Message;
};

// T appears in the return type alone and cannot be deduced, so each row names it. The decoded
// record is dropped, as a row cares just about the throw.
template <typename T>
std::function<void(const Bytes&)> As() {
    return [](const Bytes& bytes) { PacketSerializer::AsPacket<T>(bytes); };
}

class DecodeFaultTest : public ::testing::TestWithParam<DecodeFault> {};

// A decode that succeeds reaches FAIL, which records the failure and returns. An exception of
// another type passes the catch and is reported by gtest, so a fault has to surface as a
// PacketError.
TEST_P(DecodeFaultTest, ThrowsADecodeErrorNamingTheFault) {
    try {
        GetParam().Decode(Hex(GetParam().Bytes));
        FAIL() << "decoded";
    } catch (const PacketError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().Message);
    }
}

// Offsets count from the start of the whole packet, in nested records too. A bad tag is reported
// at the tag, a bad value where the value starts: in "0a 01 69 12 02 08 01" the tag 08 is byte 5
// and the fault is given at byte 6. Lengths are held to the enclosing record: in
// NestedLengthPastItsRecord the inner 5 would fit the packet, but the outer length 3 ends the mesh
// at byte 4.
const DecodeFault DECODE_FAULTS[] = {
    {"TruncatedVarint", As<SyncSceneTrigger>(), "08 ff", "SyncSceneTrigger: truncated varint (byte 1)"},
    {"TruncatedTag", As<SyncSceneTrigger>(), "80", "SyncSceneTrigger: truncated field tag (byte 0)"},
    {"VarintPastTenBytes", As<SyncSceneTrigger>(), "08 ffffffffffffffffffff01",
     "SyncSceneTrigger: varint longer than 10 bytes (byte 1)"},
    {"LengthPastTheEnd", As<DeleteFiguresTrigger>(), "0a 05 61",
     "DeleteFiguresTrigger: length 5 runs past the end (byte 1)"},
    {"TruncatedLength", As<DeleteFiguresTrigger>(), "0a", "DeleteFiguresTrigger: truncated length (byte 1)"},
    {"TruncatedFixed32", As<Location>(), "0d 0000", "Location: truncated fixed32 value (byte 1)"},
    {"TruncatedFixed64", As<Location>(), "21 00", "Location: truncated fixed64 value (byte 1)"},
    {"WireTypeMismatch", As<Location>(), "08 01", "Location: field 1 (X) has wire type 0, expected 5 (byte 1)"},
    {"NestedWireTypeMismatch", As<TransformFigureTrigger>(), "0a 01 69 12 02 08 01",
     "TransformFigureTrigger.Location: field 1 (X) has wire type 0, expected 5 (byte 6)"},
    {"StringAsVarint", As<GroupStateFiguresTrigger>(), "08 01",
     "GroupStateFiguresTrigger: field 1 (GroupId) has wire type 0, expected 2 (byte 1)"},
    {"BadUtf8", As<DeleteFiguresTrigger>(), "0a 01 61 0a 02 c328",
     "DeleteFiguresTrigger.FiguresIds is not valid UTF-8 (byte 5)"},
    {"FieldNumberZero", As<Location>(), "00 00", "Location: field number 0 is out of range (byte 0)"},
    {"Group", As<Location>(), "0b 0c", "Location: field 1 is a group, which no packet record holds (byte 0)"},
    {"WireTypeSix", As<Location>(), "0e", "Location: field 1 has the invalid wire type 6 (byte 0)"},
    {"NestedLengthPastItsRecord", As<FigureMeshTrigger>(), "0a 03 12 05 0d 00000000",
     "FigureMeshTrigger.FigureMesh: length 5 runs past the end (byte 3)"},
    {"VertexFault", As<FigureMeshTrigger>(), "0a 06 12 00 12 02 08 01",
     "FigureMeshTrigger.FigureMesh.Vertices[1]: field 1 (X) has wire type 0, expected 5 (byte 7)"},
};

INSTANTIATE_TEST_SUITE_P(Strict, DecodeFaultTest, ::testing::ValuesIn(DECODE_FAULTS),
                         [](const auto& info) { return std::string(info.param.Name); });

// Both packets are well formed, so the size is the sole reason for refusal. The limit is
// inclusive: four bytes pass and five do not. The message gives the total size and no byte offset,
// since no field has been read yet.
TEST(PacketSerializerTest, ChecksTheSizeBeforeReading) {
    PacketLimits limits;
    limits.MaxBytes = 4;
    EXPECT_NO_THROW(PacketSerializer::AsPacket<DeleteFiguresTrigger>(Hex("0a 02 6161"), limits));
    try {
        PacketSerializer::AsPacket<DeleteFiguresTrigger>(Hex("0a 03 616161"), limits);
        FAIL() << "decoded";
    } catch (const PacketError& error) {
        EXPECT_EQ(std::string(error.what()), "DeleteFiguresTrigger: 5 bytes, more than the 4 a packet may hold");
    }
}

// An empty entry costs two bytes on the wire but becomes a whole element in memory, so the element
// count needs its own limit beside the size.
TEST(PacketSerializerTest, BoundsTheElementsOfARepeatedField) {
    PacketLimits limits;
    limits.MaxElements = 2;
    // Two vertices are exactly the limit and still decode; the next packet adds a third.
    EXPECT_EQ(PacketSerializer::AsPacket<FigureMeshTrigger>(Hex("0a 04 12 00 12 00"), limits).FigureMesh->Vertices.size(), 2u);
    EXPECT_THAT([&] { PacketSerializer::AsPacket<FigureMeshTrigger>(Hex("0a 06 12 00 12 00 12 00"), limits); },
                ::testing::ThrowsMessage<PacketError>(HasSubstr("FigureMesh.Vertices has more than 2 elements")));
    // The same limit holds for a list of strings at the top level, and empty strings count as
    // elements too.
    EXPECT_THAT([&] { PacketSerializer::AsPacket<SelectFiguresTrigger>(Hex("0a 00 0a 00 0a 00"), limits); },
                ::testing::ThrowsMessage<PacketError>(HasSubstr("FiguresIds has more than 2 elements")));
}

// Every prefix of a valid packet either decodes or throws; none reads past its bytes (the
// sanitized run catches that).
TEST(PacketSerializerTest, EveryTruncationOfAPacketIsHandled) {
    // The id entry takes 38 bytes and each of the three nested records 17, as none of their floats
    // is zero. That makes 89 bytes, with clean cuts at 0, 38, 55 and 72, so 85 prefixes must be
    // refused.
    const Bytes whole = PacketSerializer::AsBytes(TransformFigureTrigger{
        "7c9e6679-7425-40de-944b-e07fc1f90ae7", Location{1, 2, 3}, Rotation{10, 20, 30}, Scale{1, 1, 1}});
    int refused = 0;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        // The prefix is copied into a vector of its own instead of being viewed inside the whole
        // packet. A read past the cut then leaves the allocation, where a sanitizer can see it.
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            PacketSerializer::AsPacket<TransformFigureTrigger>(prefix);
        } catch (const PacketError&) {
            ++refused;
        }
    }
    // Only the cuts between whole top-level fields decode (empty, after the id, after each record).
    EXPECT_EQ(refused, static_cast<int>(whole.size()) - 4);
}

}  // namespace
}  // namespace Kelvo3D::Collab
