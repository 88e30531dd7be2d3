// The meaning check a receiver runs on a decoded packet before applying it.

#include "collab/packets/PacketCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace Kelvo3D::Collab {
namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

// One row of the table. The check is wrapped in a function so that packets of different types fit
// in the same table; an Expected of nullopt means the packet is sound.
struct CheckCase {
    const char* Name;
    std::function<std::optional<std::string>()> Check;
    std::optional<std::string> Expected;
};

template <typename T>
std::function<std::optional<std::string>()> Of(T record) {
    // The record is captured by copy, because the check runs long after the argument is gone.
    return [record] { return PacketCheck::Problem(record); };
}

class PacketCheckTest : public ::testing::TestWithParam<CheckCase> {};

// Compares the whole text, so the path to the field is part of what is fixed here.
TEST_P(PacketCheckTest, ReportsTheFirstProblem) { EXPECT_EQ(GetParam().Check(), GetParam().Expected); }

// Indexes in the messages count from zero: the bad second vertex is Vertices[1]. NanLocation
// leaves rotation and scale absent, and absent parts are not reported. The unknown materials are
// cast from plain numbers, as a decoded packet could hold a number that the enumeration does not
// list.
const CheckCase CASES[] = {
    {"SoundTransform", Of(TransformFigureTrigger{"f", Location{1, 2, 3}, Rotation{0, 270, 0}, Scale{1, 1, 1}}),
     std::nullopt},
    {"NanLocation", Of(TransformFigureTrigger{"f", Location{1, NOT_A_NUMBER, 3}, std::nullopt, std::nullopt}),
     "TransformFigureTrigger.Location.Y is not a finite number"},
    {"InfiniteScale", Of(ScaleRootOfFiguresTrigger{Scale{-INFINITE, 1, 1}}),
     "ScaleRootOfFiguresTrigger.Scale.X is not a finite number"},
    {"NanVertex", Of(FigureMeshTrigger{FigureMesh{"m", {Vector{}, Vector{0, 0, NOT_A_NUMBER}}, 0}}),
     "FigureMeshTrigger.FigureMesh.Vertices[1].Z is not a finite number"},
    {"InfiniteTorusRadius", Of(FigureMeshTrigger{FigureMesh{"t", {}, INFINITE}}),
     "FigureMeshTrigger.FigureMesh.TorusRadius is not a finite number"},
    {"ListedMaterial", Of(SetMaterialTrigger{"f", Document::KelvoMaterialType::Color8}), std::nullopt},
    {"GapMaterial", Of(SetMaterialTrigger{"f", static_cast<Document::KelvoMaterialType>(2)}),
     "SetMaterialTrigger.MaterialType 2 is not a known material"},
    {"MaterialPastTheColours", Of(SetMaterialTrigger{"f", static_cast<Document::KelvoMaterialType>(109)}),
     "SetMaterialTrigger.MaterialType 109 is not a known material"},
    {"EmptyTrigger", Of(SyncSceneRequestTrigger{}), std::nullopt},
    {"InfinitePivotRotation",
     Of(SyncSceneTrigger{2, {}, {PlayerPivot{3, Location{}, Rotation{0, 0, 0}, Scale{1, 1, 1}},
                                 PlayerPivot{4, Location{}, Rotation{0, INFINITE, 0}, Scale{1, 1, 1}}}}),
     "SyncSceneTrigger.Pivots[1].Rotation.Y is not a finite number"},
};

// Names the tests after their rows. GoogleTest needs these names to be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Meaning, PacketCheckTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Collab
