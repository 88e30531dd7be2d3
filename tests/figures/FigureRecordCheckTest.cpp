/*
 * Holds the record check and the creator to the same verdict on one partly faulty scene.
 * HostileScene builds eight flat records, five of them unusable; the first test compares the
 * check's messages one by one, and the fixture test syncs the same scene and compares the
 * surviving ids and the logged warnings. Both tests share the scene, so a record added to it
 * changes the expected values of both.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "figures/FigureCreator.h"
#include "figures/FigureRecordCheck.h"
#include "tests/figures/FigureTestSupport.h"

namespace Kelvo3D::Figures {
namespace {

using Document::KelvoPrimitiveType;
using ::testing::ElementsAre;

template <typename Record>
Record Triangle(const std::string& id) {
    // Uvs and normals are asked for here so that a record's only fault is the one HostileScene
    // puts in.
    return Testing::FlatRecord<Record>(id, true);
}

// A scene of sound figures and the records the Designer drops, each kind of fault once.
Document::KelvoScene HostileScene() {
    Document::KelvoScene scene;
    auto shortUvs = Triangle<Document::KelvoPrimitiveObject>("short-uvs");
    // Four numbers are two uv pairs, one short of the three vertices.
    shortUvs.Renderer.Mesh.Uvs = {0, 0, 1, 0};
    auto type99 = Triangle<Document::KelvoPrimitiveObject>("type-99");
    type99.KelvoPrimitiveType = static_cast<KelvoPrimitiveType>(99);
    scene.KelvoPrimitives = {Triangle<Document::KelvoPrimitiveObject>("cube"), shortUvs, type99};
    auto longNormals = Triangle<Document::KelvoSketchObject>("long-normals");
    // Nine numbers become twelve, which is four normals for three vertices.
    longNormals.Renderer.Mesh.Normals.insert(longNormals.Renderer.Mesh.Normals.end(), {0, 1, 0});
    // A duplicate across kinds, and the id of a dropped record, which stays free.
    scene.KelvoSketches = {longNormals, Triangle<Document::KelvoSketchObject>("cube"),
                           Triangle<Document::KelvoSketchObject>("type-99")};
    scene.KelvoModels = {Triangle<Document::KelvoModelObject>("model"),
                         Triangle<Document::KelvoModelObject>("model")};
    return scene;
}

TEST(FigureRecordCheckTest, NamesEveryRecordOfTheSceneThatCannotBecomeAFigure) {
    // ElementsAre also fixes the order: primitives, then sketches, then models, each by index.
    EXPECT_THAT(FigureRecordCheck::SceneProblems(HostileScene()),
                ElementsAre("kelvoPrimitives[1].renderer.mesh.uvs hold 2 coordinates for 3 vertices",
                            "kelvoPrimitives[2].kelvoPrimitiveType = 99 is not a primitive type (0 to 4)",
                            "kelvoSketches[0].renderer.mesh.normals hold 4 normals for 3 vertices",
                            "kelvoSketches[1].id \"cube\" is already the id of kelvoPrimitives[0]",
                            "kelvoModels[1].id \"model\" is already the id of kelvoModels[0]"));
    EXPECT_THAT(FigureRecordCheck::SceneProblems(Document::KelvoScene{}), ElementsAre());
}

class FigureRecordCheckCreatorTest : public ::testing::Test, protected Testing::FigureFixture {};

TEST_F(FigureRecordCheckCreatorTest, TheDesignerDropsExactlyWhatTheCheckNamesAndSaysHowMany) {
    Creator.SyncScene(HostileScene());
    std::vector<std::string> ids;
    for (auto* figure : Storage.GetFigures()) ids.push_back(figure->Id);
    std::sort(ids.begin(), ids.end());
    EXPECT_THAT(ids, ElementsAre("cube", "model", "type-99"));
    const auto warnings = Log.Lines(Platform::LogLevel::Warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "5 of the scene's 8 figures could not be opened");
    // One warning for each of the five dropped records plus the closing summary.
    EXPECT_EQ(warnings.size(), 6u);
}

}  // namespace
}  // namespace Kelvo3D::Figures
