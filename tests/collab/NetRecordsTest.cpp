/*
 * Pins the text form of a player and the packet codes. Numbers and names are joined into one
 * string, so a changed, added, dropped or reordered code shows as a difference.
 */
#include "collab/net/NetRecords.h"

#include <gtest/gtest.h>

namespace Kelvo3D::Collab {
namespace {

TEST(NetRecordsTest, PlayerTextForm) {
    EXPECT_EQ((NetPlayer{3, "Ada", 2}.ToString()), "id: 3; name: Ada; colorId: 2");
    // An unset colour is -1, which keeps it apart from colour 0.
    EXPECT_EQ(NetPlayer{}.ToString(), "id: 0; name: ; colorId: -1");
}

TEST(NetRecordsTest, CodesAreThoseOnTheWire) {
    std::string listed;
    for (const PacketCode code : AllPacketCodes()) {
        listed += std::to_string(static_cast<int>(code)) + "=" +
                  std::string(*PacketCodeName(static_cast<std::uint8_t>(code))) + " ";
    }
    EXPECT_EQ(listed,
              "1=CreatePrimitive 2=CreateSketch 3=CreateModel 4=DuplicateFigures 7=DeleteFigures 8=SelectFigures "
              "9=DeselectAllFigures 10=GroupStateFigures 11=SetMaterial 12=LocationRootOfFigures "
              "13=RotationRootOfFigures 14=ScaleRootOfFigures 15=SyncPlayerColorRequest 16=FigureMesh "
              "17=TransformFigure 100=SyncSceneRequest 101=SyncScene ");
    // Both edges of the two gaps, and the numbers outside the listed range up to the largest byte.
    for (const int gap : {0, 5, 6, 18, 99, 102, 255}) {
        EXPECT_FALSE(PacketCodeOf(static_cast<std::uint8_t>(gap))) << gap;
    }
}

}  // namespace
}  // namespace Kelvo3D::Collab
