/*
 * Checks that undo and redo of a material change put back the right material on each figure and
 * tell the peers. A parameterised test replays one cube through several modes and previous
 * materials; a second test uses two figures, one of them deleted. The recorded sends are compared
 * in order, as the material has to go out between dropping and restoring the selection.
 */
#include "history/MaterialCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/history/HistoryTestSupport.h"

namespace Kelvo3D::History {
namespace {

using Designer::FigureBehaviourMode;
using Document::KelvoMaterialType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::shared_ptr<Platform::Material> CatalogueMaterial(KelvoMaterialType type) {
    std::shared_ptr<Platform::Material> material;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_TRUE(Figures::FigureMaterials::TryGetMaterial(type, material));
    return material;
}

struct MaterialCase {
    const char* Name;
    FigureBehaviourMode Mode;
    KelvoMaterialType Before;  // what the figure remembers as its previous material
    bool Known;                // the catalogue has a material for Before
    // True in Transform mode and false in Edit mode; this is the local selection only.
    bool SelectedAfterUndo;
};

class MaterialUndoTest : public Testing::HistoryFixture, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(MaterialUndoTest, UndoAndRedoReplayTheMaterials) {
    const MaterialCase& c = GetParam();
    auto& cube = Place(Document::KelvoPrimitiveType::Cube, {0, 0, 0});
    // Two changes in a row: the first makes Before the current material, the second moves it to
    // PreviousMaterial, which the command needs for its undo.
    cube.SetMaterial(c.Before, c.Known ? CatalogueMaterial(c.Before) : nullptr);
    cube.SetMaterial(KelvoMaterialType::Color1, CatalogueMaterial(KelvoMaterialType::Color1));
    ASSERT_EQ(cube.PreviousMaterial, c.Before);
    Manager->SetMode(c.Mode);
    Stack->RecordMaterial({&cube});

    Stack->Undo();
    if (c.Known) {
        EXPECT_EQ(cube.MaterialType, c.Before);
        // Compares handles, so the figure must share the catalogue's own material and not hold a
        // copy.
        EXPECT_EQ(cube.CurrentMaterial(), CatalogueMaterial(c.Before));
        EXPECT_THAT(Sync.Calls, ElementsAre("DeselectAllFigures", "SetMaterial " + cube.Id, "SelectFigures"));
        EXPECT_THAT(Sync.Materials, ElementsAre(std::pair{cube.Id, c.Before}));
    } else {
        EXPECT_EQ(cube.MaterialType, KelvoMaterialType::Color1) << "an unknown type leaves the figure as it is";
        EXPECT_EQ(cube.CurrentMaterial(), CatalogueMaterial(KelvoMaterialType::Color1));
        // The selection packets still go out, but no material is sent for an unknown type.
        EXPECT_THAT(Sync.Calls, ElementsAre("DeselectAllFigures", "SelectFigures"));
    }
    EXPECT_EQ(cube.Selected(), c.SelectedAfterUndo);
    // The peers are sent the cube as selected in every case, even in Edit mode where it isn't
    // selected locally.
    EXPECT_THAT(Sync.Selections, ElementsAre(ElementsAre(cube.Id)));

    Stack->Redo();
    // Redo ends on Color1 in every case, also when the undo changed nothing.
    EXPECT_EQ(cube.MaterialType, KelvoMaterialType::Color1);
    EXPECT_EQ(cube.CurrentMaterial(), CatalogueMaterial(KelvoMaterialType::Color1));
}

// UnknownType casts a number for which the catalogue has no material, which is why Known is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialUndoTest,
    ::testing::Values(MaterialCase{"TransformMode", FigureBehaviourMode::Transform, KelvoMaterialType::Color5, true, true},
                      MaterialCase{"EditMode", FigureBehaviourMode::Edit, KelvoMaterialType::Color5, true, false},
                      MaterialCase{"UnknownType", FigureBehaviourMode::Transform, static_cast<KelvoMaterialType>(2),
                                   false, true}),
    [](const auto& info) { return info.param.Name; });

class MaterialCommandTest : public Testing::HistoryFixture {};

TEST_F(MaterialCommandTest, MaterialReplaySkipsGoneFiguresAndKeepsTheOthersAligned) {
    auto& a = Place(Document::KelvoPrimitiveType::Cube, {0, 0, 0});
    auto& b = Place(Document::KelvoPrimitiveType::Cone, {0.5f, 0, 0});
    a.SetMaterial(KelvoMaterialType::Color2, CatalogueMaterial(KelvoMaterialType::Color2));
    b.SetMaterial(KelvoMaterialType::Color3, CatalogueMaterial(KelvoMaterialType::Color3));
    Stack->RecordMaterial({&a, &b});
    // Copied because the reference a must not be used once Delete has run.
    const std::string gone = a.Id;
    Storage.Delete(gone);

    Stack->Undo();
    // The previous material is the one b was created with. If the replay removed a from the
    // figures but not from the materials, b would get a's entry.
    EXPECT_EQ(b.MaterialType, KelvoMaterialType::Color8) << "b gets its own previous material, not a's";
    EXPECT_THAT(Sync.Materials, ElementsAre(std::pair{b.Id, KelvoMaterialType::Color8}));
    // The deleted figure's id stays in the selection packet; only its material send is left out.
    EXPECT_THAT(Sync.Selections, ElementsAre(ElementsAre(gone, b.Id)));
    EXPECT_THAT(Log.Lines(Platform::LogLevel::Error), IsEmpty());
}

}  // namespace
}  // namespace Kelvo3D::History
