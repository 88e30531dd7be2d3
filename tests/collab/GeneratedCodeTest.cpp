// The hand-written codec against the stock code protoc generates from collab_packets.proto: for
// ordinary values both write the same bytes and each reads the other's. The stock headers stay in
// this one file.

#include "collab/packets/PacketSerializer.h"

#include "collab_packets.pb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Kelvo3D::Collab {
namespace {

namespace pb = kelvo3d::collab;

// Uses EXPECT because ASSERT works just in functions that return void. After a failed parse the
// message is still returned, and the caller's checks run on whatever it holds.
template <typename Stock>
Stock StockRead(const Bytes& bytes) {
    Stock message;
    EXPECT_TRUE(message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    return message;
}

// Copies the serialized string into the codec's own byte type, so the two outputs compare
// directly.
Bytes StockBytes(const google::protobuf::MessageLite& message) {
    const std::string text = message.SerializeAsString();
    return Bytes(text.begin(), text.end());
}

TEST(GeneratedCodeTest, TransformFigureAgrees) {
    const TransformFigureTrigger ours{"7c9e6679-7425-40de-944b-e07fc1f90ae7", Location{1.5f, 0.0f, -2.0f},
                                      Rotation{0.0f, 270.0f, 12.5f}, Scale{1.0f, 2.0f, 0.25f}};
    pb::TransformFigureTrigger stock;
    stock.set_id(ours.Id);
    // Location y and rotation x are zero in ours and stay unset here, since a zero number takes no
    // bytes in either writer.
    stock.mutable_location()->set_x(1.5f);
    stock.mutable_location()->set_z(-2.0f);
    stock.mutable_rotation()->set_y(270.0f);
    stock.mutable_rotation()->set_z(12.5f);
    stock.mutable_scale()->set_x(1.0f);
    stock.mutable_scale()->set_y(2.0f);
    stock.mutable_scale()->set_z(0.25f);

    const Bytes bytes = PacketSerializer::AsBytes(ours);
    // Equal bytes mean more than equal values: field order, field numbers and the omission of
    // zeros have to match as well.
    EXPECT_EQ(bytes, StockBytes(stock));
    const auto read = StockRead<pb::TransformFigureTrigger>(bytes);
    EXPECT_EQ(read.id(), ours.Id);
    EXPECT_EQ(read.location().x(), 1.5f);
    EXPECT_EQ(read.location().z(), -2.0f);
    EXPECT_EQ(read.rotation().y(), 270.0f);
    EXPECT_EQ(read.scale().z(), 0.25f);
    // The other direction: our reader takes the stock writer's bytes and must arrive at the same
    // record.
    EXPECT_EQ(PacketSerializer::AsPacket<TransformFigureTrigger>(StockBytes(stock)), ours);
}

TEST(GeneratedCodeTest, RepeatedAndNestedFieldsAgree) {
    const FigureMeshTrigger mesh{FigureMesh{"m", {Vector{1.0f, 2.0f, 3.0f}, Vector{}, Vector{0.0f, -4.0f, 0.0f}}, 0.0f}};
    pb::FigureMeshTrigger stockMesh;
    stockMesh.mutable_figuremesh()->set_id("m");
    auto* first = stockMesh.mutable_figuremesh()->add_vertices();
    first->set_x(1.0f);
    first->set_y(2.0f);
    first->set_z(3.0f);
    // An all-zero vertex is still written, as a record of length zero. If it were skipped, the
    // vertex after it would move from index 2 to index 1 and the mesh would change.
    stockMesh.mutable_figuremesh()->add_vertices();
    stockMesh.mutable_figuremesh()->add_vertices()->set_y(-4.0f);
    EXPECT_EQ(PacketSerializer::AsBytes(mesh), StockBytes(stockMesh));
    EXPECT_EQ(PacketSerializer::AsPacket<FigureMeshTrigger>(StockBytes(stockMesh)), mesh);

    const DuplicateFiguresTrigger duplicate{{{0x50, 0x4b, 0x03}, {0x01}}, {{0x02}}, {}};
    pb::DuplicateFiguresTrigger stockDuplicate;
    // The length is given so that the string is built from a byte count and not up to the first
    // zero byte, which suits binary data.
    stockDuplicate.add_primitiveobjects(std::string("\x50\x4b\x03", 3));
    stockDuplicate.add_primitiveobjects(std::string("\x01", 1));
    stockDuplicate.add_sketchobjects(std::string("\x02", 1));
    // The third list is empty and has no counterpart in the stock message, so it must add no
    // bytes.
    EXPECT_EQ(PacketSerializer::AsBytes(duplicate), StockBytes(stockDuplicate));
    EXPECT_EQ(PacketSerializer::AsPacket<DuplicateFiguresTrigger>(StockBytes(stockDuplicate)), duplicate);

    const SelectFiguresTrigger select{{"a", "b", "c"}};
    const auto readSelect = StockRead<pb::SelectFiguresTrigger>(PacketSerializer::AsBytes(select));
    // Stops the test on a wrong count, because reading index 2 of a shorter list is not allowed.
    ASSERT_EQ(readSelect.figuresids_size(), 3);
    EXPECT_EQ(readSelect.figuresids(2), "c");
}

TEST(GeneratedCodeTest, NumbersAndEnumerationsAgree) {
    // Protobuf has more than one way to encode a negative integer, so comparing bytes for -3 shows
    // that ours uses the one in the schema.
    const SyncPlayerColorTrigger colour{-3, 7};
    pb::SyncPlayerColorTrigger stockColour;
    stockColour.set_playerid(-3);
    stockColour.set_colorid(7);
    EXPECT_EQ(PacketSerializer::AsBytes(colour), StockBytes(stockColour));
    EXPECT_EQ(PacketSerializer::AsPacket<SyncPlayerColorTrigger>(StockBytes(stockColour)), colour);

    const SetMaterialTrigger material{"f", Document::KelvoMaterialType::Color5};
    const auto readMaterial = StockRead<pb::SetMaterialTrigger>(PacketSerializer::AsBytes(material));
    // The two enumerations are declared separately; this holds their Color5 to the same number.
    EXPECT_EQ(readMaterial.materialtype(), pb::Color5);
    EXPECT_EQ(readMaterial.figureid(), "f");

    const SyncSceneTrigger sync{4, {0x50, 0x4b, 0x05, 0x06}};
    const auto readSync = StockRead<pb::SyncSceneTrigger>(PacketSerializer::AsBytes(sync));
    EXPECT_EQ(readSync.playerid(), 4);
    EXPECT_EQ(readSync.scene(), std::string("\x50\x4b\x05\x06", 4));
    EXPECT_EQ(readSync.pivots_size(), 0) << "no pivots, no field: what an older master sends";

    // The first pivot has values in all three parts. The second has a location and a rotation of
    // zeros, which must still be written as present.
    const SyncSceneTrigger withPivots{4, {0x50}, {{7, Location{1, 0, -2}, Rotation{0, 30, 0}, Scale{1.5f, 1.5f, 1.5f}},
                                                  {9, Location{}, Rotation{}, Scale{1, 1, 1}}}};
    pb::SyncSceneTrigger stockPivots;
    stockPivots.set_playerid(4);
    stockPivots.set_scene(std::string("\x50", 1));
    auto* first = stockPivots.add_pivots();
    first->set_playerid(7);
    first->mutable_location()->set_x(1.0f);
    first->mutable_location()->set_z(-2.0f);
    first->mutable_rotation()->set_y(30.0f);
    first->mutable_scale()->set_x(1.5f);
    first->mutable_scale()->set_y(1.5f);
    first->mutable_scale()->set_z(1.5f);
    auto* second = stockPivots.add_pivots();
    second->set_playerid(9);
    // Calling the mutable accessor marks the part as present even though no value is set. It is
    // then written as a tag with length zero, as ours does for an all-zero Location. Without these
    // two calls the stock bytes would lack both parts and the comparison would fail.
    second->mutable_location();
    second->mutable_rotation();
    second->mutable_scale()->set_x(1.0f);
    second->mutable_scale()->set_y(1.0f);
    second->mutable_scale()->set_z(1.0f);
    EXPECT_EQ(PacketSerializer::AsBytes(withPivots), StockBytes(stockPivots));
    EXPECT_EQ(PacketSerializer::AsPacket<SyncSceneTrigger>(StockBytes(stockPivots)), withPivots);
}

TEST(GeneratedCodeTest, ZeroLengthRecordsAgree) {
    // A message with nothing to say becomes zero bytes, so an empty payload is a valid packet and
    // not a sign of lost data.
    EXPECT_EQ(PacketSerializer::AsBytes(SyncSceneRequestTrigger{}), StockBytes(pb::SyncSceneRequestTrigger{}));
    EXPECT_EQ(PacketSerializer::AsBytes(SyncPlayerColorRequestTrigger{}),
              StockBytes(pb::SyncPlayerColorRequestTrigger{}));
    EXPECT_EQ(PacketSerializer::AsBytes(GroupStateFiguresTrigger{}), StockBytes(pb::GroupStateFiguresTrigger{}));
}

// The one place the stock writer differs from what peers expect: it writes -0.0 because its bits
// are not zero. Both readers take either form.
TEST(GeneratedCodeTest, NegativeZeroIsWhereTheyDiffer) {
    pb::Location stock;
    stock.set_x(-0.0f);
    stock.set_y(3.0f);
    // A float field takes five bytes, one for the tag and four for the value, so -0.0 and 3.0 make
    // ten.
    EXPECT_EQ(StockBytes(stock).size(), 10u);
    const Bytes ours = PacketSerializer::AsBytes(Location{-0.0f, 3.0f, 0.0f});
    // Ours leaves out -0.0 as it does plain zero, so just the five bytes of y remain.
    EXPECT_EQ(ours.size(), 5u);
    EXPECT_EQ(StockRead<pb::Location>(ours).x(), 0.0f);
    const Location read = PacketSerializer::AsPacket<Location>(StockBytes(stock));
    // The sign bit is tested because -0.0 compares equal to 0.0, so an equality check could not
    // tell them apart.
    EXPECT_TRUE(std::signbit(read.X));
    EXPECT_EQ(read.Y, 3.0f);
}

}  // namespace
}  // namespace Kelvo3D::Collab
