// Creation and trash deletion: InstantiateCommand and DestroyCommand.
#include "history/DestroyCommand.h"
#include "history/InstantiateCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/Guid.h"
#include "tests/history/HistoryTestSupport.h"

namespace Kelvo3D::History {
namespace {

using Document::KelvoModelObject;
using Document::KelvoPrimitiveObject;
using Document::KelvoPrimitiveType;
using Document::KelvoSceneParser;
using Document::KelvoSketchObject;
using Platform::Vector3;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds a log of the manager's mode changes to the shared history fixture, so a test can tell an
// undo that switches the mode from one that leaves it alone.
class RecordsCommandTest : public Testing::HistoryFixture {
protected:
    RecordsCommandTest() {
        // The handler captures this and writes into the running test's own Actions. GoogleTest
        // builds a new fixture for each test, so the log starts empty.
        Manager->OnAction.Subscribe([this](Designer::FiguresActionType action) { Actions.push_back(action); });
    }
    std::vector<Designer::FiguresActionType> Actions;
};

TEST_F(RecordsCommandTest, UndoingAPrimitivesCreationDeletesItAndRedoBringsItBackAsItWas) {
    auto& cube = Creator->CreateDefaultPrimitive(LOCAL, KelvoPrimitiveType::Cylinder, {0.2f, 0.0f, 0.1f});
    // The id and the vertices are copied before the undo, because the cube reference must not be
    // used once its figure is deleted.
    const std::string id = cube.Id;
    const auto vertices = cube.GetMesh()->Vertices();
    ASSERT_EQ(Stack->UndoCount(), 1) << "the creator records the creation";
    Sync.Reset();

    // Undoing a creation is a deletion: the figure leaves storage, one delete call goes out with
    // just this id, and the mode returns to Transform.
    Stack->Undo();
    EXPECT_EQ(Storage.GetFigure(id), nullptr);
    EXPECT_THAT(Sync.Calls, ElementsAre("DeleteFigures"));
    EXPECT_THAT(Sync.Deletions, ElementsAre(ElementsAre(id)));
    EXPECT_THAT(Actions, ElementsAre(Designer::FiguresActionType::TransformMode));
    // Lets one frame pass between undo and redo, so the figure is rebuilt after the deletion's
    // frame and not within it.
    HostInstance.Tick(1.0 / 60.0);

    Sync.Reset();
    Stack->Redo();
    // The rebuilt figure is looked up by its old id. Later history entries depend on that id, so a
    // redo has to keep it.
    Figures::FigureActor* again = Storage.GetFigure(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PrimitiveType, KelvoPrimitiveType::Cylinder);
    EXPECT_EQ(again->GetMesh()->Vertices(), vertices);
    EXPECT_NEAR(glm::distance(again->GetTransform().Position(), Vector3(0.2f, 0.0f, 0.1f)), 0.0f, 1e-5f);
    EXPECT_TRUE(again->Selected()) << "recorded right after its creation: held by the local player";
    EXPECT_EQ(again->SelectedByPlayerId, LOCAL);
    EXPECT_THAT(Sync.Calls, ElementsAre("DeselectAllFigures", "CreatePrimitive"));
    // Parses the record that was sent, to prove that the other side receives the same id and type.
    // The at(0) call throws when nothing was sent, which fails the test cleanly.
    auto sent = KelvoSceneParser::Deserialize<KelvoPrimitiveObject>(Sync.CreatedPrimitives.at(0));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->Id, id);
    EXPECT_EQ(sent->KelvoPrimitiveType, KelvoPrimitiveType::Cylinder);
    EXPECT_EQ(Stack->UndoCount(), 1);
    EXPECT_EQ(Stack->CurrentIndex(), 1) << "re-creating records nothing new";
}

TEST_F(RecordsCommandTest, UndoingATrashDeletionRebuildsEveryKindWhereItsDragBegan) {
    auto& cube = Place(KelvoPrimitiveType::Cube, {0.1f, 0.0f, 0.0f});
    auto* sketch = Creator->CreateSketch(Testing::FlatRecord<KelvoSketchObject>(Document::NewGuid(), {0.4f, 0, 0}), false);
    // Two models are created because a lone one resists deletion, as the next test shows. This one
    // stays behind so that the other can be trashed.
    auto* keptModel = Creator->CreateModel(Testing::FlatRecord<KelvoModelObject>("00000000-aaaa-4aaa-8aaa-000000000001", {0, 0, 1}), false);
    auto* model = Creator->CreateModel(Testing::FlatRecord<KelvoModelObject>("00000000-aaaa-4aaa-8aaa-000000000002", {0, 0, 2}), false);
    ASSERT_TRUE(sketch && keptModel && model);
    // The order matters: starts is matched to ids by index, and the redo at the end must send the
    // ids in this same order.
    const std::vector<std::string> ids{cube.Id, sketch->Id, model->Id};
    const std::string keptId = keptModel->Id;
    const std::vector<Vector3> starts{{0.1f, 0.0f, 0.0f}, {0.4f, 0, 0}, {0, 0, 2}};

    // The drag to the trash: held, snapshot where the drag began, moved onto the trash.
    Storage.SetSelectedHard(LOCAL, ids);
    std::vector<Figures::FigureActor*> dragged{&cube, sketch, model};
    // The snapshot has to precede the root's move. Undo returns the figures to these cached poses,
    // not to the trash position they are deleted from.
    for (auto* figure : dragged) figure->CacheTransform();
    Storage.GetContainer(LOCAL).Root()->SetPosition({3.0f, 1.0f, 3.0f});
    // Recording comes before the deletion, while the dragged pointers still refer to live figures
    // that can be captured.
    Stack->RecordDestroy(dragged);
    Storage.DeleteSelected(LOCAL);
    ASSERT_EQ(Storage.Count(), 1u) << "only the model that is not the last of its kind stays";
    HostInstance.Tick(1.0 / 60.0);
    Sync.Reset();

    Stack->Undo();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Figures::FigureActor* back = Storage.GetFigure(ids[i]);
        ASSERT_NE(back, nullptr) << ids[i];
        EXPECT_NEAR(glm::distance(back->GetTransform().Position(), starts[i]), 0.0f, 1e-5f) << ids[i];
        EXPECT_EQ(back->SelectedByPlayerId, LOCAL) << ids[i];
    }
    // Three figures return but two creations are sent, after a single deselect.
    EXPECT_THAT(Sync.Calls, ElementsAre("DeselectAllFigures", "CreatePrimitive", "CreateSketch"))
        << "models come back only locally";
    EXPECT_EQ(KelvoSceneParser::Deserialize<KelvoSketchObject>(Sync.CreatedSketches.at(0))->Id, ids[1]);
    EXPECT_THAT(Actions, IsEmpty());

    Sync.Reset();
    Stack->Redo();
    for (const std::string& id : ids) EXPECT_EQ(Storage.GetFigure(id), nullptr) << id;
    EXPECT_NE(Storage.GetFigure(keptId), nullptr);
    EXPECT_THAT(Sync.Calls, ElementsAre("DeleteFigures"));
    // A matcher with one element equal to the whole id list: the three figures go out as one
    // batch, not as three deletions.
    EXPECT_THAT(Sync.Deletions, ElementsAre(ids));
    EXPECT_THAT(Actions, IsEmpty()) << "only undoing a creation returns to Transform";
}

TEST_F(RecordsCommandTest, RedoOverAFigureThatIsStillThereKeepsTheCommand) {
    // The only model of its kind: undoing its creation may not delete it.
    auto* model = Creator->CreateModel(Testing::FlatRecord<KelvoModelObject>("00000000-bbbb-4bbb-8bbb-000000000001", {0, 0, 0}), true);
    ASSERT_NE(model, nullptr);
    Stack->Undo();
    ASSERT_NE(Storage.GetFigure(model->Id), nullptr);

    // The undo left the model in place, so the redo meets an id that already exists. It must
    // neither throw nor add a second copy, and the command has to return to the undo side.
    EXPECT_NO_THROW(Stack->Redo());
    EXPECT_EQ(Storage.Count(), 1u);
    EXPECT_EQ(Stack->UndoCount(), 1) << "the command is still in the history";
    EXPECT_EQ(Stack->RedoCount(), 0);
}

TEST_F(RecordsCommandTest, ARecreatedIdIsNotSentAgain) {
    auto& cube = Creator->CreateDefaultPrimitive(LOCAL, KelvoPrimitiveType::Cube, {0, 0, 0});
    // The record is taken while the cube still exists, since the undo on the next line deletes it.
    const auto record = cube.GetData({}, {}, false);
    Stack->Undo();
    // Meanwhile the figure came back under the same id by other means (another player).
    ASSERT_NE(Creator->CreatePrimitive(record, false), nullptr);
    Sync.Reset();

    // The redo finds the id already present: storage stays at one figure and no creation is sent,
    // yet the command still moves back to the undo side.
    Stack->Redo();
    EXPECT_EQ(Storage.Count(), 1u);
    EXPECT_THAT(Sync.CreatedPrimitives, IsEmpty());
    EXPECT_EQ(Stack->UndoCount(), 1);
}

}  // namespace
}  // namespace Kelvo3D::History
