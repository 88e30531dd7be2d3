/*
 * Tests how the storage keeps figures findable, selected, grouped, deleted and captured, and how
 * they look when the whole scene is set aside. Most tests place cubes through the creator, call
 * the storage, then read back owners, parents, ids or meshes. Object destruction is deferred, so
 * tests that depend on it tick the host first. The later tests reduce each figure to a Look and
 * compare it with one computed from the figure's own state.
 */
#include "figures/FiguresStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/KelvoSceneFormatHelper.h"
#include "figures/FigureColors.h"
#include "figures/FigureMaterials.h"
#include "figures/MaterialResources.h"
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
    // Each call gives a new figure at the origin, already in the storage. Tests that need it free
    // call DeselectAll afterwards, since creation is done on behalf of a player.
    FigureActor& Place(int player = 0) {
        FigureActor& f = Creator.CreateDefaultPrimitive(player, KelvoPrimitiveType::Cube, {0, 0, 0});
        return f;
    }
};

TEST_F(FiguresStorageTest, SecondFigureWithTheSameIdIsRefused) {
    FigureActor& cube = Place();
    // The creator has already added the cube, so adding it again meets its own id. The refusal
    // must leave the count as it was.
    EXPECT_THROW(Storage.Add(cube), std::invalid_argument);
    EXPECT_EQ(Storage.Count(), 1u);
}

TEST_F(FiguresStorageTest, OnlyFreeFiguresOrThoseOfPlayerZeroCanBeSelected) {
    FigureActor& cube = Place();
    cube.SetSelection(true, 0);
    EXPECT_TRUE(cube.CanSelect());
    cube.SetSelection(true, 3);
    EXPECT_FALSE(cube.CanSelect());
    // Deselecting also clears the holder, which is what makes the figure selectable again after
    // player 3 held it.
    cube.SetSelected(false);
    EXPECT_EQ(cube.SelectedByPlayerId, NO_PLAYER);
    EXPECT_TRUE(cube.CanSelect());
}

TEST_F(FiguresStorageTest, SetSelectedHardWithNothingReleasesOnlyThatPlayersFigures) {
    FigureActor& mine = Place(0);
    FigureActor& theirs = Place(0);
    // Both figures are released first, so the only holds in play are the two set below.
    Storage.DeselectAll(0);
    Storage.SetSelectedHard(0, {mine.Id});
    Storage.SetSelectedHard(5, {theirs.Id});
    ASSERT_TRUE(mine.Selected());
    ASSERT_EQ(theirs.SelectedByPlayerId, 5);

    // An empty list is a release for player 0 alone. Player 5's figure must keep both its holder
    // and its place under that player's root.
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
    // Placed after the grouping, so it belongs to no group and must stay outside the root.
    FigureActor& loose = Place();
    Storage.DeselectAll(0);

    // Only a is named; b has to follow through the shared group id.
    Storage.SetSelectedHard(0, {a.Id});
    EXPECT_THAT(Storage.GetSelectedIds(0), UnorderedElementsAre(a.Id, b.Id));
    auto* root = Storage.GetContainer(0).RootObject();
    EXPECT_EQ(a.Object().Parent(), root);
    EXPECT_EQ(b.Object().Parent(), root);
    EXPECT_EQ(loose.Object().Parent(), nullptr);
    // Two members share the group yet its id is listed once, and the loose figure adds no entry.
    EXPECT_THAT(FiguresStorage::GetGroupsIds(Storage.GetFigures()), ElementsAre(group));
}

// In a scene much larger than the selection only the selected figures and those under a pivot
// are looked at; what ends under the pivot, and in which order, must be what a walk over every
// figure gives.
TEST_F(FiguresStorageTest, InALargeSceneThePivotTakesTheSelectionInTheStoragesOrder) {
    std::vector<FigureActor*> figures;
    for (int i = 0; i < 16; ++i) figures.push_back(&Place());
    Storage.DeselectAll(0);
    for (FigureActor* figure : figures) ASSERT_EQ(figure->Object().Parent(), nullptr);
    Storage.SetRootForSelected(0, false);  // nothing held: the storage forgets the free figures

    // Selected as 9 then 3 on purpose: the children below are expected as 3 then 9, the storage's
    // order and not the order of selection.
    figures[9]->SetSelection(true, 0);
    figures[3]->SetSelection(true, 0);
    figures[5]->SetSelection(true, 7);
    Storage.SetRootForSelected(7, false);
    ASSERT_EQ(figures[5]->Object().Parent(), Storage.GetContainer(7).RootObject());
    // Changing the selection does not move the object by itself. The figure stays under player 7's
    // pivot until the next SetRootForSelected, and here that call is made for player 0, so it must
    // also look under other players' pivots.
    figures[5]->SetSelection(false, NO_PLAYER);  // let go of by its holder, still under the pivot

    Storage.SetRootForSelected(0, false);
    Platform::SceneObject* root = Storage.GetContainer(0).RootObject();
    ASSERT_EQ(root->ChildCount(), 2u);
    EXPECT_EQ(&root->Child(0), &figures[3]->Object());
    EXPECT_EQ(&root->Child(1), &figures[9]->Object());
    EXPECT_EQ(figures[5]->Object().Parent(), nullptr) << "a free figure leaves every pivot";
    for (int i : {0, 1, 2, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(figures[i]->Object().Parent(), nullptr) << i;

    Storage.DeselectAll(0);
    EXPECT_EQ(root->ChildCount(), 0u);
    EXPECT_TRUE(Storage.GetSelected(0).empty());

    // A group reaches free figures that were never selected.
    Storage.SetSelectedHard(0, {figures[12]->Id, figures[13]->Id});
    const std::string group = Storage.GroupAllSelected(0);
    Storage.DeselectAll(0);
    // Only 13 is selected by hand. Figure 12 is free and under no pivot, so it can be found only
    // through the group.
    figures[13]->SetSelection(true, 0);
    Storage.SetRootForSelected(0, false);
    EXPECT_THAT(Storage.GetSelectedIds(0), ElementsAre(figures[12]->Id, figures[13]->Id));
    EXPECT_EQ(figures[12]->Object().Parent(), Storage.GetContainer(0).RootObject());
}

TEST_F(FiguresStorageTest, LastModelOfItsTypeIsNeverDeleted) {
    ASSERT_NE(Creator.CreateModel(ModelRecord("b-model", 7), false), nullptr);
    ASSERT_NE(Creator.CreateModel(ModelRecord("a-model", 7), false), nullptr);
    Storage.SetSelectedHard(0, {"a-model", "b-model"});
    // Both models of type 7 are selected, but one has to remain, so only one may be deleted.
    EXPECT_EQ(Storage.GetDeleteSelected(0).size(), 1u);
    Storage.DeleteSelected(0);
    EXPECT_EQ(Storage.Count(), 1u);
    // The same rule holds for a direct delete by id, not just for deleting a selection.
    Storage.Delete(Storage.GetFigures().front()->Id);
    EXPECT_EQ(Storage.Count(), 1u) << "the last model of type 7 stays";
    EXPECT_FALSE(FiguresStorage::IsEditable(*Storage.GetFigures().front()));
}

TEST_F(FiguresStorageTest, ContainerScaleStopsShortOfItsBounds) {
    FiguresContainer& container = Storage.GetContainer(0);
    container.SetScale(0.25f);
    EXPECT_FLOAT_EQ(container.Root()->LocalScale().x, 1.0f);
    // A scale out of bounds is ignored rather than clamped: 5 leaves the scale at 1, although 2 is
    // accepted just below.
    container.SetScale(5.0f);
    EXPECT_FLOAT_EQ(container.Root()->LocalScale().x, 1.0f);
    container.SetScale(2.0f);
    EXPECT_FLOAT_EQ(container.Root()->LocalScale().x, 2.0f);
}

TEST_F(FiguresStorageTest, DeletedFigureLeavesTheStorageAndItsObjectGoesAtFrameEnd) {
    FigureActor& cube = Place();
    // The reference empties when the actor is destroyed, which shows the two stages: the storage
    // drops the figure at once, while the object lives until the tick.
    Platform::Ref<FigureActor> ref = &cube;
    Storage.Delete(cube.Id);
    EXPECT_EQ(Storage.Count(), 0u);
    HostInstance.Tick(0.016);
    EXPECT_FALSE(ref);
}

TEST_F(FiguresStorageTest, SceneCaptureRoundTripsMeshesExactly) {
    FigureActor& torus = Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Torus, {0.2f, -1.2f, 0.5f});
    FigureActor& cone = Creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Cone, {0.0f, -1.2f, 0.5f});
    // A turned figure makes the rotation check below mean something.
    cone.GetTransform().SetEulerAngles({0, 45, 0});
    // Releasing the figures takes them out from under the player's root before the capture.
    Storage.DeselectAll(0);
    const Document::KelvoScene scene = Storage.GetKelvoScene("scene-id", "Room");
    ASSERT_EQ(scene.KelvoPrimitives.size(), 2u);
    EXPECT_EQ(scene.Schema, 1);
    EXPECT_EQ(scene.PreviewImageId, "scene-id_preview");

    FiguresStorage otherStorage;
    // Loading a scene has to work with an empty context, without a raycaster, sync or history.
    FigureCreator other(otherStorage, {});
    other.SyncScene(scene);
    ASSERT_EQ(otherStorage.Count(), 2u);
    for (FigureActor* original : {&torus, &cone}) {
        FigureActor* copy = otherStorage.GetFigure(original->Id);
        ASSERT_NE(copy, nullptr);
        // Vertices and indices must come back identical, while position and angles get a small
        // tolerance.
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
    // One figure of each kind goes in, so a figure filed under the wrong kind would upset two of
    // the size checks.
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
    // This mesh has neither uvs nor normals and is still expected to load.
    good.Id = "good";
    good.Transform.LocalScale = {1, 1, 1};
    good.Renderer.Mesh.Vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    good.Renderer.Mesh.Triangles = {{{0, 2, 1}}};
    Document::KelvoPrimitiveObject badType = good;
    badType.Id = "bad-type";
    badType.KelvoPrimitiveType = static_cast<KelvoPrimitiveType>(9);
    Document::KelvoPrimitiveObject badIndex = good;
    badIndex.Id = "bad-index";
    // There are three vertices, so valid indices run from 0 to 2. The 7 sits in third place, which
    // the message reports as triangles[2].
    badIndex.Renderer.Mesh.Triangles = {{{0, 2, 7}}};
    // The first record with an id wins; this later copy is the one skipped.
    Document::KelvoPrimitiveObject duplicate = good;
    scene.KelvoPrimitives = {good, badType, badIndex, duplicate};

    Creator.SyncScene(scene);
    EXPECT_EQ(Storage.Count(), 1u);
    EXPECT_NE(Storage.GetFigure("good"), nullptr);
    const auto warnings = Log.Lines(Platform::LogLevel::Warning);
    // Three skipped records and one summary line.
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0],
              "primitive bad-type was skipped: kelvoPrimitiveType = 9 is not a primitive type (0 to 4)");
    EXPECT_EQ(warnings[1], "primitive bad-index was skipped: renderer.mesh.triangles[0].triangles[2] = 7 "
                           "is not one of the 3 vertices");
    EXPECT_EQ(warnings[2], "primitive good was skipped: a figure with that id is already in the scene");
    EXPECT_EQ(warnings[3], "3 of the scene's 4 figures could not be opened");
    // Destruction waits for the end of the frame, so without this tick a discarded object could
    // still be counted.
    HostInstance.Tick(0.016);
    int objects = 0;
    HostInstance.ForEachObject([&](Platform::SceneObject& o) { objects += o.Name() == "bad-index" ? 1 : 0; });
    EXPECT_EQ(objects, 0) << "a skipped figure leaves no object behind";
}

TEST_F(FiguresStorageTest, CaptureUnderANewIdKeepsTheFiguresGroup) {
    FigureActor& cube = Place();
    cube.GroupId = "group-1";
    auto& primitive = static_cast<PrimitiveActor&>(cube);
    // The record takes the id passed in, but its group still comes from the figure.
    const auto record = primitive.GetData("new-id", "", false);
    EXPECT_EQ(record.Id, "new-id");
    EXPECT_EQ(record.GroupId, "group-1");
}

TEST_F(FiguresStorageTest, TwoSubMeshesAreCapturedAsOneTriangleList) {
    auto& cube = static_cast<PrimitiveActor&>(Place());
    Storage.DeselectAll(0);
    // The top face lies at y = 0.1 in the mesh's own space; the small tolerance absorbs float
    // rounding.
    const int top = FindTriangle(cube, [](const Platform::Vector3& v) { return std::abs(v.y - 0.1f) < 1e-5f; });
    AimAt(cube, top, {0, 0.1f, 0}, {0, 1, 0});
    // Starting a drag on a hit face moves that face into a sub-mesh of its own, which gives the
    // two sub-meshes this test needs.
    cube.BeginDrag({0, 0});
    ASSERT_EQ(cube.GetMesh()->SubMeshCount(), 2);
    const auto record = cube.GetData({}, {}, false);
    ASSERT_EQ(record.Renderer.Mesh.Triangles.size(), 1u);
    // A cube has 12 triangles of 3 indices, so 36 means that both sub-meshes went into the single
    // list.
    EXPECT_EQ(record.Renderer.Mesh.Triangles[0].Triangles.size(), 36u);

    // The record format keeps sub-meshes apart; a released figure then merges them again.
    auto twoEntries = record.Renderer.Mesh;
    twoEntries.Triangles = {{{0, 1, 2}}, {{3, 4, 5}}};
    EXPECT_EQ(Document::KelvoSceneFormatHelper::MeshFromRecord(twoEntries)->SubMeshCount(), 2);
}

TEST(FigureColorsTest, FreeColourIdsRunOutToZeroAndFallBackToTheDefault) {
    Platform::Host host;  // the players' colours are the host's
    std::vector<int> nine{1, 2, 3, 4, 5, 6, 7, 9, 10};
    // Only 8 is left of the ids 1 to 10. The call is repeated so that a pick which varies between
    // calls would show.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(FigureColors::GetFreeColorIdExcept(nine), 8);
    nine.push_back(8);
    // With all ten taken the result is 0, and a player given colour 0 gets the default selection
    // colour, as checked below.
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
    // The first host is gone by the end of the inner block, so a colour still found here would
    // have outlived its session.
    Platform::Host next;
    EXPECT_EQ(FigureColors::GetSelectionColor(4), FigureColors::DEFAULT_SELECTION_COLOR);
}

TEST_F(FiguresStorageTest, ModelWithAnUnknownMaterialKeepsItsLookAndItsType) {
    ModelActor* model = Creator.CreateModel(ModelRecord("m", 1), false);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->MaterialType, Document::KelvoMaterialType::Color3);
    EXPECT_EQ(model->GetData({}, {}, false).MaterialType, Document::KelvoMaterialType::Color3);
    // This is the first switch the model goes through, and it turns the model's own collider off.
    // FiguresAsideTest covers figures that have already been switched both ways and keep theirs
    // enabled.
    Storage.SetActive(false);
    EXPECT_FALSE(model->Collider()->Enabled());
    EXPECT_EQ(model->Renderer()->GetMaterial(), model->CurrentMaterial()) << "models never turn see-through";
}

TEST_F(FiguresStorageTest, LookupsFollowDeletionsAndGroups) {
    FigureActor& a = Place();
    FigureActor& b = Place();
    // Copied because the figure must not be read once it is deleted.
    const std::string aId = a.Id;
    Storage.DeselectAll(0);
    Storage.Delete(aId);
    EXPECT_EQ(Storage.GetFigure(aId), nullptr);
    EXPECT_EQ(Storage.GetFigure(b.Id), &b);

    FigureActor& c = Place();
    // Asked again after a new figure has been added, since the addition must not make the old id
    // resolve to it.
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
    // Grouping and ungrouping must disturb neither the lookup by id nor the order of the list.
    EXPECT_EQ(Storage.GetFigure(e.Id), &e);
    EXPECT_EQ(Storage.GetFigure(f.Id), &f);
    EXPECT_THAT(Storage.GetFigures(), ElementsAre(&e, &f));
}

TEST_F(FiguresStorageTest, AFigureGoneWithItsObjectReadsAsAbsentAndLeavesTheList) {
    FigureActor& a = Place();
    const std::string id = a.Id;
    // The object is destroyed directly, without telling the storage, so the storage has to notice
    // by itself that the figure is gone.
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
    // The version serves as the detector: if it is unchanged after the call, the mesh was not
    // recalculated.
    const std::uint64_t settled = mesh->Version();
    const float extent = mesh->GetBounds().Extents.x;
    Storage.SetRootForSelected(0, false);
    EXPECT_EQ(mesh->Version(), settled);

    std::vector<Platform::Vector3> vertices = mesh->Vertices();
    // Scaling every vertex by 2 about the mesh's origin doubles the extents, so the bounds check
    // below fails if stale bounds are kept.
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

namespace Kelvo3D::Figures {
namespace {

// What the frame and raycasts see of a figure.
struct Look {
    std::vector<const Platform::Material*> Drawn;  // per slot
    bool Outlined = false;
    Platform::Vector4 OutlineColor{0.0f};
    bool Hit = false;

    bool operator==(const Look&) const = default;
};

// Found by the test framework when a comparison fails, so that the message shows material names
// instead of raw bytes. The outline colour is not printed.
std::ostream& operator<<(std::ostream& os, const Look& look) {
    os << "{slots";
    for (const Platform::Material* material : look.Drawn) os << ' ' << (material ? material->Name : "none");
    os << ", outlined " << look.Outlined << ", hit " << look.Hit << "}";
    return os;
}

Look LookOf(const FigureActor& figure) {
    Look look;
    const Platform::MeshRenderer& renderer = *figure.Renderer();
    // Reads what is drawn in each slot rather than what is assigned, because a figure following
    // the shared state can draw something other than its own material.
    for (std::size_t slot = 0; slot < renderer.DrawnSlots(); ++slot) look.Drawn.push_back(renderer.DrawnMaterial(slot));
    const Platform::Outline& outline = *figure.Outline()->GetOutline();
    look.Outlined = outline.Shown();
    // The colour is copied only while the outline shows; otherwise it stays zero, so hidden
    // outlines compare equal whatever colour they hold.
    if (look.Outlined) look.OutlineColor = outline.Color;
    const Platform::MeshCollider& collider = *figure.Collider();
    // Both conditions count: a collider can be enabled and still be out of reach while its standby
    // applies.
    look.Hit = collider.IsActiveAndEnabled() && !collider.Standby.Applies();
    return look;
}

// The look that switching every figure used to give, from the figure's own state.
Look Aside(const FigureActor& figure, std::size_t slots = 1) {
    // Figures that do not turn see-through, such as models, are expected to keep their own
    // material when aside.
    const Platform::Material* seeThrough =
        figure.SeeThroughWhenAside() ? FigureMaterials::TransparentMaterial().get() : figure.CurrentMaterial().get();
    return {std::vector<const Platform::Material*>(slots, seeThrough), false, Platform::Vector4(0.0f), false};
}

Look InPlace(const FigureActor& figure, std::size_t slots = 1) {
    Look look{std::vector<const Platform::Material*>(slots, figure.CurrentMaterial().get()), false,
              Platform::Vector4(0.0f), true};
    // An outline is expected only on a selected figure that can turn see-through, and the group
    // colour takes precedence over the holder's colour.
    if (figure.Selected() && figure.SeeThroughWhenAside()) {
        look.Outlined = true;
        look.OutlineColor = figure.Grouped() ? FigureActorOutline::GROUPED_COLOR
                                             : FigureColors::GetSelectionColor(figure.SelectedByPlayerId);
    }
    return look;
}

class FiguresAsideTest : public FiguresStorageTest {
protected:
    FiguresAsideTest() {
        MaterialResources::RegisterBuiltIns();
        auto materials = FigureMaterials::Initialize();
        // The materials load over several frames. The limit of ten ticks keeps a load that never
        // finishes from hanging the tests; the null check at the start of the next test would then
        // report it.
        for (int frame = 0; frame < 10 && !materials.IsDone(); ++frame) HostInstance.Tick(1.0 / 60.0);
    }
};

// Setting the figures aside and back follows one shared state for the figures that changed
// nothing since; whatever changed in between, every figure must look as switching each one did.
TEST_F(FiguresAsideTest, EveryFigureLooksAsSwitchingEachOneMade) {
    ASSERT_NE(FigureMaterials::TransparentMaterial(), nullptr);
    FigureActor& a = Place();
    FigureActor& b = Place();
    FigureActor& c = Place();
    ModelActor* model = Creator.CreateModel(ModelRecord("m", 1), false);
    ASSERT_NE(model, nullptr);
    Storage.DeselectAll(0);
    // One full round trip first, so that every figure has been switched once and those left alone
    // afterwards can follow the shared state.
    Storage.SetActive(false);
    Storage.SetActive(true);
    for (FigureActor* f : {&a, &b, &c, static_cast<FigureActor*>(model)}) EXPECT_EQ(LookOf(*f), InPlace(*f)) << f->Id;

    // a, c and the model changed nothing since: only b is switched by hand.
    b.SetSelection(true, 0);
    Storage.SetActive(false);
    for (FigureActor* f : {&a, &b, &c, static_cast<FigureActor*>(model)}) EXPECT_EQ(LookOf(*f), Aside(*f)) << f->Id;
    // LookOf has just reported a as not hit although its collider is enabled, so it is the standby
    // that keeps raycasts away.
    EXPECT_TRUE(a.Collider()->Enabled()) << "a followed the shared state";

    // Changes while aside land on what switching left.
    c.SetEditMode();
    EXPECT_EQ(LookOf(c), (Look{{c.CurrentMaterial().get()}, false, Platform::Vector4(0.0f), true}));
    a.SetMaterial(Document::KelvoMaterialType::Color3);
    EXPECT_EQ(LookOf(a), (Look{{a.CurrentMaterial().get()}, false, Platform::Vector4(0.0f), false}));
    FigureActor& d = Place(2);  // a peer's new figure is not set aside
    EXPECT_EQ(LookOf(d), InPlace(d));
    EXPECT_EQ(LookOf(b), Aside(b));

    // Aside again: every one, those changed in between too.
    Storage.SetActive(false);
    for (FigureActor* f : {&a, &b, &c, &d, static_cast<FigureActor*>(model)})
        EXPECT_EQ(LookOf(*f), Aside(*f)) << f->Id;

    Storage.SetActive(true);
    for (FigureActor* f : {&a, &b, &c, &d, static_cast<FigureActor*>(model)})
        EXPECT_EQ(LookOf(*f), InPlace(*f)) << f->Id;

    // A group's outline on a free figure is not what a figure in place shows: the next switch
    // puts it out, as it always did.
    c.GroupId = "g";
    c.SetGroupOutline();
    ASSERT_TRUE(LookOf(c).Outlined);
    Storage.SetActive(false);
    Storage.SetActive(true);
    EXPECT_EQ(LookOf(c), InPlace(c));
    EXPECT_FALSE(LookOf(c).Outlined);

    // A figure deleted while aside takes nothing with it; the others come back.
    Storage.SetActive(false);
    // The id is copied first because d must not be used after the deletion.
    const std::string dId = d.Id;
    Storage.Delete(dId);
    // The tick destroys d's object before the others are switched back, so the switch runs with
    // that figure really gone.
    HostInstance.Tick(1.0 / 60.0);
    Storage.SetActive(true);
    for (FigureActor* f : {&a, &b, &c, static_cast<FigureActor*>(model)}) EXPECT_EQ(LookOf(*f), InPlace(*f)) << f->Id;
}

// A face edit gives the edited figure two slots; put back, each slot shows its own material.
TEST_F(FiguresAsideTest, EverySlotOfAFigureComesBack) {
    FigureActor& a = Place();
    Storage.DeselectAll(0);
    Storage.SetActive(true);
    // Sets up the two slots directly instead of going through a drag.
    a.Renderer()->SetMaterials({FigureMaterials::SelectMaterial(), a.CurrentMaterial()});
    a.SetMaterial(Document::KelvoMaterialType::Color3);  // fills both slots
    Storage.SetActive(false);
    // Both slots have to turn see-through; a switch that handled only the first would fail here.
    EXPECT_EQ(LookOf(a), Aside(a, 2));
    Storage.SetActive(true);
    EXPECT_EQ(LookOf(a), InPlace(a, 2));
}

}  // namespace
}  // namespace Kelvo3D::Figures
