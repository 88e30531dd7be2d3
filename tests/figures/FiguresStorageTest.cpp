#include "figures/FiguresStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/KelvoSceneFormatHelper.h"
#include "figures/FigureColors.h"
#include "figures/PrimitiveShapes.h"
#include "tests/figures/FigureTestSupport.h"

namespace Kelvo3D::Figures {
namespace {

using Document::KelvoPrimitiveType;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

using Testing::FlatRecord;

Document::KelvoModelObject ModelRecord(const std::string& id, int modelType) {
    auto record = FlatRecord<Document::KelvoModelObject>(id);
    record.ModelType = modelType;
    return record;
}

class FiguresStorageTest : public ::testing::Test, protected Testing::FigureFixture {
protected:
    FigureActor& Place(int player = 0) {
        FigureActor& f = Creator.CreateDefaultPrimitive(player, KelvoPrimitiveType::Cube, {0, 0, 0});
        return f;
    }
};

TEST_F(FiguresStorageTest, SecondFigureWithTheSameIdIsRefused) {
    FigureActor& cube = Place();
    EXPECT_THROW(Storage.Add(cube), std::invalid_argument);
    EXPECT_EQ(Storage.Count(), 1u);
}

TEST_F(FiguresStorageTest, OnlyFreeFiguresOrThoseOfPlayerZeroCanBeSelected) {
    FigureActor& cube = Place();
    cube.SetSelection(true, 0);
    EXPECT_TRUE(cube.CanSelect());
    cube.SetSelection(true, 3);
    EXPECT_FALSE(cube.CanSelect());
    cube.SetSelected(false);
    EXPECT_EQ(cube.SelectedByPlayerId, NO_PLAYER);
    EXPECT_TRUE(cube.CanSelect());
}

TEST_F(FiguresStorageTest, SetSelectedHardWithNothingReleasesOnlyThatPlayersFigures) {
    FigureActor& mine = Place(0);
    FigureActor& theirs = Place(0);
    Storage.DeselectAll(0);
    Storage.SetSelectedHard(0, {mine.Id});
    Storage.SetSelectedHard(5, {theirs.Id});
    ASSERT_TRUE(mine.Selected());
    ASSERT_EQ(theirs.SelectedByPlayerId, 5);

    Storage.SetSelectedHard(0, {});
    EXPECT_FALSE(mine.Selected());
    EXPECT_EQ(mine.SelectedByPlayerId, NO_PLAYER);
    EXPECT_TRUE(theirs.Selected());
    EXPECT_EQ(theirs.SelectedByPlayerId, 5);
    EXPECT_EQ(theirs.Object().Parent(), Storage.GetContainer(5).RootObject());
}

TEST_F(FiguresStorageTest, SelectingOneGroupMemberBringsTheWholeGroupUnderTheRoot) {
    FigureActor& a = Place();
    FigureActor& b = Place();
    Storage.DeselectAll(0);
    Storage.SetSelectedHard(0, {a.Id, b.Id});
    const std::string group = Storage.GroupAllSelected(0);
    Storage.DeselectAll(0);
    FigureActor& loose = Place();
    Storage.DeselectAll(0);

    Storage.SetSelectedHard(0, {a.Id});
    EXPECT_THAT(Storage.GetSelectedIds(0), UnorderedElementsAre(a.Id, b.Id));
    auto* root = Storage.GetContainer(0).RootObject();
    EXPECT_EQ(a.Object().Parent(), root);
    EXPECT_EQ(b.Object().Parent(), root);
    EXPECT_EQ(loose.Object().Parent(), nullptr);
    EXPECT_THAT(FiguresStorage::GetGroupsIds(Storage.GetFigures()), ElementsAre(group));
}

TEST_F(FiguresStorageTest, LastModelOfItsTypeIsNeverDeleted) {
    ASSERT_NE(Creator.CreateModel(ModelRecord("b-model", 7), false), nullptr);
    ASSERT_NE(Creator.CreateModel(ModelRecord("a-model", 7), false), nullptr);
    Storage.SetSelectedHard(0, {"a-model", "b-model"});
    EXPECT_EQ(Storage.GetDeleteSelected(0).size(), 1u);
    Storage.DeleteSelected(0);
    EXPECT_EQ(Storage.Count(), 1u);
    Storage.Delete(Storage.GetFigures().front()->Id);
    EXPECT_EQ(Storage.Count(), 1u) << "the last model of type 7 stays";
    EXPECT_FALSE(FiguresStorage::IsEditable(*Storage.GetFigures().front()));
}

TEST_F(FiguresStorageTest, ContainerScaleStopsShortOfItsBounds) {
    FiguresContainer& container = Storage.GetContainer(0);
    container.SetScale(0.25f);
    EXPECT_FLOAT_EQ(container.Root()->LocalScale().x, 1.0f);
    container.SetScale(5.0f);
    EXPECT_FLOAT_EQ(container.Root()->LocalScale().x, 1.0f);
    container.SetScale(2.0f);
    EXPECT_FLOAT_EQ(container.Root()->LocalScale().x, 2.0f);
}

TEST_F(FiguresStorageTest, DeletedFigureLeavesTheStorageAndItsObjectGoesAtFrameEnd) {
    FigureActor& cube = Place();
    Platform::Ref<FigureActor> ref = &cube;
    Storage.Delete(cube.Id);
    EXPECT_EQ(Storage.Count(), 0u);
    HostInstance.Tick(0.016);
    EXPECT_FALSE(ref);
}

TEST_F(FiguresStorageTest, SceneCaptureRoundTripsMeshesExactly) {
    FigureActor& torus = Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Torus, {0.2f, -1.2f, 0.5f});
    FigureActor& cone = Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Cone, {0.0f, -1.2f, 0.5f});
    cone.GetTransform().SetEulerAngles({0, 45, 0});
    Storage.DeselectAll(0);
    const Document::KelvoScene scene = Storage.GetKelvoScene("scene-id", "Room");
    ASSERT_EQ(scene.KelvoPrimitives.size(), 2u);
    EXPECT_EQ(scene.Schema, 1);
    EXPECT_EQ(scene.PreviewImageId, "scene-id_preview");

    FiguresStorage otherStorage;
    FigureCreator other(otherStorage, {});
    other.SyncScene(scene);
    ASSERT_EQ(otherStorage.Count(), 2u);
    for (FigureActor* original : {&torus, &cone}) {
        FigureActor* copy = otherStorage.GetFigure(original->Id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetMesh()->Vertices(), original->GetMesh()->Vertices());
        EXPECT_EQ(copy->GetMesh()->AllTriangles(), original->GetMesh()->AllTriangles());
        EXPECT_TRUE(Platform::VectorsEqual(copy->GetTransform().Position(), original->GetTransform().Position()));
        EXPECT_LT(glm::length(copy->GetTransform().EulerAngles() - original->GetTransform().EulerAngles()), 1e-3f);
        EXPECT_EQ(copy->PrimitiveType, original->PrimitiveType);
        EXPECT_EQ(copy->SelectedByPlayerId, NO_PLAYER);
        EXPECT_TRUE(copy->GroupId.empty());
    }
}

TEST_F(FiguresStorageTest, SceneCaptureListsEachFigureUnderItsOwnKind) {
    FigureActor& cube = Place();
    ASSERT_NE(Creator.CreateSketch(FlatRecord<Document::KelvoSketchObject>("sketch-1"), false), nullptr);
    ASSERT_NE(Creator.CreateModel(ModelRecord("model-1", 2), false), nullptr);

    const Document::KelvoScene scene = Storage.GetKelvoScene("scene-id", "Room");
    ASSERT_EQ(scene.KelvoPrimitives.size(), 1u);
    EXPECT_EQ(scene.KelvoPrimitives[0].Id, cube.Id);
    EXPECT_EQ(scene.KelvoPrimitives[0].KelvoPrimitiveType, KelvoPrimitiveType::Cube);
    ASSERT_EQ(scene.KelvoSketches.size(), 1u);
    EXPECT_EQ(scene.KelvoSketches[0].Id, "sketch-1");
    ASSERT_EQ(scene.KelvoModels.size(), 1u);
    EXPECT_EQ(scene.KelvoModels[0].Id, "model-1");
    EXPECT_EQ(scene.KelvoModels[0].ModelType, 2);
}

TEST_F(FiguresStorageTest, BadRecordsAreSkippedAndTheRestLoads) {
    Document::KelvoScene scene;
    Document::KelvoPrimitiveObject good;
    good.Id = "good";
    good.Transform.LocalScale = {1, 1, 1};
    good.Renderer.Mesh.Vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    good.Renderer.Mesh.Triangles = {{{0, 2, 1}}};
    Document::KelvoPrimitiveObject badType = good;
    badType.Id = "bad-type";
    badType.KelvoPrimitiveType = static_cast<KelvoPrimitiveType>(9);
    Document::KelvoPrimitiveObject badIndex = good;
    badIndex.Id = "bad-index";
    badIndex.Renderer.Mesh.Triangles = {{{0, 2, 7}}};
    Document::KelvoPrimitiveObject duplicate = good;
    scene.KelvoPrimitives = {good, badType, badIndex, duplicate};

    Creator.SyncScene(scene);
    EXPECT_EQ(Storage.Count(), 1u);
    EXPECT_NE(Storage.GetFigure("good"), nullptr);
    const auto warnings = Log.Lines(Platform::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0],
              "primitive bad-type was skipped: kelvoPrimitiveType = 9 is not a primitive type (0 to 4)");
    EXPECT_EQ(warnings[1], "primitive bad-index was skipped: renderer.mesh.triangles[0].triangles[2] = 7 "
                           "is not one of the 3 vertices");
    EXPECT_EQ(warnings[2], "primitive good was skipped: a figure with that id is already in the scene");
    EXPECT_EQ(warnings[3], "3 of the scene's 4 figures could not be opened");
    HostInstance.Tick(0.016);
    int objects = 0;
    HostInstance.ForEachObject([&](Platform::SceneObject& o) { objects += o.Name() == "bad-index" ? 1 : 0; });
    EXPECT_EQ(objects, 0) << "a skipped figure leaves no object behind";
}

TEST_F(FiguresStorageTest, CaptureUnderANewIdKeepsTheFiguresGroup) {
    FigureActor& cube = Place();
    cube.GroupId = "group-1";
    auto& primitive = static_cast<PrimitiveActor&>(cube);
    const auto record = primitive.GetData("new-id", "", false);
    EXPECT_EQ(record.Id, "new-id");
    EXPECT_EQ(record.GroupId, "group-1");
}

TEST_F(FiguresStorageTest, TwoSubMeshesAreCapturedAsOneTriangleList) {
    auto& cube = static_cast<PrimitiveActor&>(Place());
    Storage.DeselectAll(0);
    const int top = FindTriangle(cube, [](const Platform::Vector3& v) { return std::abs(v.y - 0.1f) < 1e-5f; });
    AimAt(cube, top, {0, 0.1f, 0}, {0, 1, 0});
    cube.BeginDrag({0, 0});
    ASSERT_EQ(cube.GetMesh()->SubMeshCount(), 2);
    const auto record = cube.GetData({}, {}, false);
    ASSERT_EQ(record.Renderer.Mesh.Triangles.size(), 1u);
    EXPECT_EQ(record.Renderer.Mesh.Triangles[0].Triangles.size(), 36u);

    // The record format keeps sub-meshes apart; a released figure then merges them again.
    auto twoEntries = record.Renderer.Mesh;
    twoEntries.Triangles = {{{0, 1, 2}}, {{3, 4, 5}}};
    EXPECT_EQ(Document::KelvoSceneFormatHelper::MeshFromRecord(twoEntries)->SubMeshCount(), 2);
}

TEST(FigureColorsTest, FreeColourIdsRunOutToZeroAndFallBackToTheDefault) {
    Platform::Host host;  // the players' colours are the host's
    std::vector<int> nine{1, 2, 3, 4, 5, 6, 7, 9, 10};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(FigureColors::GetFreeColorIdExcept(nine), 8);
    nine.push_back(8);
    EXPECT_EQ(FigureColors::GetFreeColorIdExcept(nine), 0);
    FigureColors::ClearPlayersColor();
    FigureColors::AddPlayerColor(4, 0);
    EXPECT_EQ(FigureColors::GetSelectionColor(4), FigureColors::DEFAULT_SELECTION_COLOR);
    FigureColors::AddPlayerColor(4, 2);
    EXPECT_EQ(FigureColors::GetSelectionColor(4), Platform::Vector4(0.0f, 0.84f, 0.84f, 1.0f));
    FigureColors::ClearPlayersColor();
}

TEST(FigureColorsTest, ANewHostStartsWithNoPlayerColours) {
    {
        Platform::Host session;
        FigureColors::AddPlayerColor(4, 2);
    }
    Platform::Host next;
    EXPECT_EQ(FigureColors::GetSelectionColor(4), FigureColors::DEFAULT_SELECTION_COLOR);
}

TEST_F(FiguresStorageTest, ModelWithAnUnknownMaterialKeepsItsLookAndItsType) {
    ModelActor* model = Creator.CreateModel(ModelRecord("m", 1), false);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->MaterialType, Document::KelvoMaterialType::Color3);
    EXPECT_EQ(model->GetData({}, {}, false).MaterialType, Document::KelvoMaterialType::Color3);
    Storage.SetActive(false);
    EXPECT_FALSE(model->Collider()->Enabled());
    EXPECT_EQ(model->Renderer()->GetMaterial(), model->CurrentMaterial()) << "models never turn see-through";
}

TEST_F(FiguresStorageTest, LookupsFollowDeletionsAndGroups) {
    FigureActor& a = Place();
    FigureActor& b = Place();
    const std::string aId = a.Id;
    Storage.DeselectAll(0);
    Storage.Delete(aId);
    EXPECT_EQ(Storage.GetFigure(aId), nullptr);
    EXPECT_EQ(Storage.GetFigure(b.Id), &b);

    FigureActor& c = Place();
    EXPECT_EQ(Storage.GetFigure(aId), nullptr);
    EXPECT_EQ(Storage.GetFigure(c.Id), &c);
    const std::string cId = c.Id;
    Storage.DeleteAll();
    HostInstance.Tick(1.0 / 60.0);
    EXPECT_EQ(Storage.GetFigure(cId), nullptr);
    FigureActor& e = Place();
    EXPECT_EQ(Storage.GetFigure(e.Id), &e);

    FigureActor& f = Place();
    Storage.DeselectAll(0);
    Storage.SetSelectedHard(0, {e.Id, f.Id});
    Storage.GroupAllSelected(0);
    Storage.UngroupSelectedGroups(0);
    EXPECT_EQ(Storage.GetFigure(e.Id), &e);
    EXPECT_EQ(Storage.GetFigure(f.Id), &f);
    EXPECT_THAT(Storage.GetFigures(), ElementsAre(&e, &f));
}

TEST_F(FiguresStorageTest, AFigureGoneWithItsObjectReadsAsAbsentAndLeavesTheList) {
    FigureActor& a = Place();
    const std::string id = a.Id;
    Platform::SceneObject::Destroy(a.Object());
    HostInstance.Tick(1.0 / 60.0);
    EXPECT_EQ(Storage.GetFigure(id), nullptr);
    FigureActor& b = Place();
    EXPECT_EQ(Storage.GetFigure(b.Id), &b);
    EXPECT_THAT(Storage.GetFigures(), ElementsAre(&b));
}

TEST_F(FiguresStorageTest, ReselectingRecalculatesOnlyAMeshThatChanged) {
    FigureActor& cube = Place();
    const auto& mesh = cube.GetMesh();
    const std::uint64_t settled = mesh->Version();
    const float extent = mesh->GetBounds().Extents.x;
    Storage.SetRootForSelected(0, false);
    EXPECT_EQ(mesh->Version(), settled);

    std::vector<Platform::Vector3> vertices = mesh->Vertices();
    for (auto& v : vertices) v *= 2.0f;
    mesh->SetVertices(vertices);
    Storage.SetRootForSelected(0, false);
    EXPECT_NE(mesh->Version(), settled);
    EXPECT_FLOAT_EQ(mesh->GetBounds().Extents.x, 2.0f * extent);
    // The tangents are built from the new normals, so a second pass would not change them.
    const auto tangents = mesh->Tangents();
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    EXPECT_EQ(mesh->Tangents(), tangents);
}

}  // namespace
}  // namespace Kelvo3D::Figures
