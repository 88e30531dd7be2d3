/*
 * Drives FiguresManager through its Handle methods, as the gestures would, and checks what happens
 * to figures, undo history, reported actions and messages to other players. Tests place figures on
 * a floor in view, turn them into screen points with ScreenOf, and send begin, update and end
 * calls in that order. Joystick buttons, the trash flag and the raycaster's plane are set through
 * static calls, so tests switch the buttons off again themselves. The later tests give the local
 * player another number and let a second player hold some figures, which the local player's
 * actions must leave alone.
 */
#include "designer/FiguresManager.h"

#include "tests/designer/FiguresManagerTestFixture.h"

namespace Kelvo3D::Designer::Testing {
namespace {

using ::testing::ElementsAre;
using A = FiguresActionType;

class ManipulationTest : public ManagerFixture {
protected:
    // Begins at `from`, sends five updates and ends at `to`. For a 200 px drag the updates lie at
    // 40, 80, 120, 160 and 200 px, so the last one already has the final position.
    void Drag(const Vector3& from, const Vector3& to) {
        _manager->HandleBeginDrag(from);
        for (int k = 1; k <= 5; ++k) _manager->HandleDragUpdated(glm::mix(from, to, k / 5.0f));
        _manager->HandleEndDrag(to);
    }
    // Each edit is on the history once: one undo gives `before`, one redo `after`.
    void ExpectUndoRedo(const SceneView& before, const SceneView& after) {
        // The selection is let go before each snapshot, so the scenes are compared with nothing
        // held. The first check also shows that letting go moves nothing.
        _storage.DeselectAll(LOCAL);
        EXPECT_EQ(View(), after);
        _manager->Undo();
        _storage.DeselectAll(LOCAL);
        EXPECT_EQ(View(), before);
        _manager->Redo();
        _storage.DeselectAll(LOCAL);
        EXPECT_EQ(View(), after);
    }
};

TEST_F(ManipulationTest, DragMovesTheSelectionAndIsOneUndoableEdit) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    const SceneView before = View();
    const Vector3 start = a.GetTransform().Position();
    Drag(ScreenOf(a), ScreenOf(a) + Vector3(200, 0, 0));
    // Five updates, but Dragging is reported once.
    EXPECT_THAT(TakeActions(), ElementsAre(A::Dragging, A::TransformMode));
    EXPECT_GT(a.GetTransform().Position().x, start.x + 0.05f);
    EXPECT_NEAR(a.GetTransform().Position().y, start.y, 1e-4f) << "the drag stays on the horizontal plane";
    EXPECT_EQ(_history->UndoCount(), 1);
    // Intermediate positions may go out as often as they like; the final one goes out exactly
    // once, at the end.
    EXPECT_EQ(_sync.Count("LocationRootOfFigures(last)"), 1);
    // A drag must leave the layer mask on figures, or later taps would look for something else.
    EXPECT_EQ(Raycaster::LayerMask(), Raycaster::FIGURES_MASK);
    ExpectUndoRedo(before, View());
}

TEST_F(ManipulationTest, DraggingAHeldFigureMovesTheWholeSelection) {
    LookAtFloor();
    auto& a = Place({-0.2f, 0, 0.6f});
    auto& b = Place({0.2f, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    _manager->HandleTap(ScreenOf(b));
    const Vector3 aStart = a.GetTransform().Position(), bStart = b.GetTransform().Position();
    // The finger takes b, the second of the two held figures, yet a has to move by the same
    // vector.
    Drag(ScreenOf(b), ScreenOf(b) + Vector3(0, 150, 0));
    const Vector3 moved = b.GetTransform().Position() - bStart;
    EXPECT_GT(glm::length(moved), 0.05f);
    EXPECT_NEAR(glm::distance(a.GetTransform().Position() - aStart, moved), 0.0f, 1e-4f);
    EXPECT_TRUE(a.Selected());
    // The taps that selected the figures add nothing to the history, and moving two figures
    // together counts as one edit.
    EXPECT_EQ(_history->UndoCount(), 1);
}

TEST_F(ManipulationTest, FirstClampedUpdateKeepsTheSelectionWhereItIs) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    auto& b = Place({0.4f, 0, 0.9f});
    Drag(ScreenOf(a), ScreenOf(a) + Vector3(-150, 0, 0));  // an earlier drag's last position
    // Without this, the next drag would carry a along with b.
    _manager->DeselectAllFigures(false);
    const Vector3 bStart = b.GetTransform().Position();
    _manager->HandleBeginDrag(ScreenOf(b));
    ASSERT_TRUE(_manager->IsDraggingSelectedFigures());
    // Looking along the plane: the finger's point lies far beyond the reach of the drag.
    const float planeY = Raycaster::WorkingPlane().ClosestPointOnPlane(Vector3(0)).y;
    // The camera stands 0.3 above the plane and aims at a point on it 8 away, so the ray through
    // the screen centre meets the plane far outside the reach of the drag. If this first update
    // fell back on the last position of the earlier drag, b would jump there.
    _device->SetPose({0, planeY + 0.3f, 0.9f}, {8, planeY, 0.9f});
    _manager->HandleDragUpdated(Vector3(Raycaster::ScreenCenter(), 0));
    EXPECT_NEAR(glm::distance(b.GetTransform().Position(), bStart), 0.0f, 1e-4f);
    _manager->HandleEndDrag(Vector3(Raycaster::ScreenCenter(), 0));
}

// A connected session records no undo step for a deletion, hence 0 for UndoAfter; offline there is
// one.
struct TrashCase {
    const char* Name;
    bool Connected;
    int UndoAfter;
};

class TrashTest : public ManipulationTest, public ::testing::WithParamInterface<TrashCase> {};

TEST_P(TrashTest, DropOnTheTrashDeletesAndOfflineOneUndoRestoresThemWhereTheDragBegan) {
    LookAtFloor();
    auto& a = Place({-0.2f, 0, 0.6f});
    auto& b = Place({0.2f, 0, 0.6f});
    // Copied now, because the references a and b are no longer usable once the drop has deleted
    // the figures.
    const std::string aId = a.Id, bId = b.Id;
    _sync.Connected = GetParam().Connected;
    _manager->HandleTap(ScreenOf(a));
    _manager->HandleTap(ScreenOf(b));
    // Empties the history so that UndoCount() below counts the drop alone.
    _history->Clear();
    const SceneView before = View();
    TakeActions();
    _manager->HandleBeginDrag(ScreenOf(a));
    // Moves the figures before the trash is reached, so the undo has to bring them back to where
    // the drag began, not to where they were dropped.
    _manager->HandleDragUpdated(ScreenOf(a) + Vector3(60, -300, 0));
    TouchJoystick::SetTrashButtonEnter(true);
    _manager->HandleDragUpdated(ScreenOf(a) + Vector3(80, -400, 0));
    EXPECT_TRUE(_manager->IsHoverOnTrashButton());
    _manager->HandleEndDrag(ScreenOf(a) + Vector3(80, -400, 0));
    Frames(1);
    EXPECT_EQ(_storage.Count(), 0u);
    EXPECT_THAT(TakeActions(), ElementsAre(A::Dragging, A::Deselection, A::TransformMode));
    // One message for the whole drop, with both ids in either order.
    ASSERT_EQ(_sync.Deleted.size(), 1u);
    EXPECT_THAT(_sync.Deleted[0], ::testing::UnorderedElementsAre(aId, bId));
    EXPECT_EQ(_history->UndoCount(), GetParam().UndoAfter);
    TouchJoystick::SetTrashButtonEnter(false);
    // Both cases undo while disconnected, so they differ only in what was recorded during the
    // drop.
    _sync.Connected = false;
    _manager->Undo();
    if (GetParam().UndoAfter == 1) {
        _storage.DeselectAll(LOCAL);
        EXPECT_EQ(View(), before);
    } else {
        EXPECT_EQ(_storage.Count(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, TrashTest,
                         ::testing::Values(TrashCase{"Offline", false, 1}, TrashCase{"InATeam", true, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ManipulationTest, UndeletableModelOnTheTrashStaysSelectedAndIsNeitherSentNorReportedGone) {
    LookAtFloor();
    Document::KelvoModelObject record;
    record.Id = "model-1";
    record.ModelType = 3;
    record.Transform.LocalPosition = {0, 0, 0.6f};
    record.Transform.LocalScale = {1, 1, 1};
    // Four corners, three numbers each, and below them four triangles that close them into a
    // tetrahedron.
    record.Renderer.Mesh.Vertices = {-0.1f, 0, -0.1f, 0.1f, 0, -0.1f, 0, 0.15f, 0.1f, 0, 0, 0.1f};
    record.Renderer.Mesh.Triangles = {{{0, 2, 1, 1, 2, 3, 3, 2, 0, 0, 1, 3}}};
    Figures::FigureActor* model = _creator->CreateModel(record, false);
    ASSERT_NE(model, nullptr);
    auto& cube = Place({0.3f, 0, 0.6f});
    const std::string cubeId = cube.Id;
    // Asserted first: if this model could be deleted, the rest of the test would prove nothing.
    ASSERT_FALSE(_storage.CanDelete(*model));
    model->SetSelection(true, LOCAL);
    cube.SetSelection(true, LOCAL);
    // Hangs both figures under the local player's pivot, since they were selected directly and not
    // by a tap.
    _storage.SetRootForSelected(LOCAL, false);
    const Vector3 modelStart = model->GetTransform().Position();
    TakeActions();
    _manager->HandleBeginDrag(ScreenOf(cube));
    TouchJoystick::SetTrashButtonEnter(true);
    _manager->HandleDragUpdated(ScreenOf(cube) + Vector3(50, -300, 0));
    _manager->HandleEndDrag(ScreenOf(cube) + Vector3(50, -300, 0));
    TouchJoystick::SetTrashButtonEnter(false);
    Frames(1);
    ASSERT_EQ(_storage.Count(), 1u);
    EXPECT_TRUE(model->Selected());
    // The model is dragged along with the cube and has to be put back where it stood before the
    // drag.
    EXPECT_NEAR(glm::distance(model->GetTransform().Position(), modelStart), 0.0f, 1e-4f);
    ASSERT_EQ(_sync.Deleted.size(), 1u);
    EXPECT_THAT(_sync.Deleted[0], ElementsAre(cubeId));
    // SingleSelection, as one figure is still held after the drop; when every held figure is
    // deleted, the action is Deselection.
    EXPECT_THAT(TakeActions(), ElementsAre(A::Dragging, A::SingleSelection, A::TransformMode));
    EXPECT_EQ(_history->UndoCount(), 1);
}

TEST_F(ManipulationTest, DuplicateCopiesGroupsUnderFreshIdsAndEachStepUndoes) {
    LookAtFloor();
    auto& a = Place({-0.3f, 0, 0.6f});
    auto& b = Place({0, 0, 0.6f});
    auto& c = Place({0.3f, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    _manager->HandleTap(ScreenOf(b));
    // Groups a and b; c is tapped afterwards, so the selection holds one group of two and one
    // loose figure.
    _manager->GroupAllSelected();
    const std::string oldGroup = a.GroupId;
    _manager->HandleTap(ScreenOf(c));
    _history->Clear();
    const SceneView before = View();
    TakeActions();

    // With the left button down, beginning a drag makes copies and drags those. It is released
    // before the first update, so the choice is made at the beginning and holds for the whole
    // drag.
    TouchJoystick::SetLeftButtonDown(true);
    const Vector3 grab = ScreenOf(b);
    Raycaster::SetPlane(Platform::VECTOR_UP, b.GetTransform().Position());
    _manager->HandleBeginDrag(grab);
    TouchJoystick::SetLeftButtonDown(false);
    ASSERT_EQ(_storage.Count(), 6u);
    EXPECT_EQ(_sync.DuplicatedPrimitives, 3);
    // One history step for each copy. The drag adds a fourth below, and the four undos at the end
    // take back the move and then the copies.
    EXPECT_EQ(_history->UndoCount(), 3);
    std::vector<Figures::FigureActor*> copies = _storage.GetSelected(LOCAL);
    ASSERT_EQ(copies.size(), 3u);
    // The two grouped copies have to share one new id, so the set ends up with a single entry. The
    // copy of c has no group and is skipped.
    std::set<std::string> copyGroups;
    for (auto* copy : copies) {
        EXPECT_NE(copy->Id, a.Id);
        if (copy->Grouped()) copyGroups.insert(copy->GroupId);
    }
    ASSERT_EQ(copyGroups.size(), 1u);
    EXPECT_NE(*copyGroups.begin(), oldGroup);
    EXPECT_EQ(copyGroups.begin()->size(), 36u);
    EXPECT_FALSE(a.Selected());

    for (int k = 1; k <= 5; ++k) _manager->HandleDragUpdated(grab + Vector3(30.0f * k, 0, 0));
    _manager->HandleEndDrag(grab + Vector3(150, 0, 0));
    EXPECT_THAT(TakeActions(), ElementsAre(A::Dragging, A::MultipleSelection, A::TransformMode));
    EXPECT_EQ(_history->UndoCount(), 4);
    for (int i = 0; i < 4; ++i) _manager->Undo();
    Frames(1);
    _storage.DeselectAll(LOCAL);
    EXPECT_EQ(View(), before);
}

// Plain function pointers, not pointers to members: built by GCC 12 with the address and
// undefined-behaviour sanitizers, calls through member pointers held in this table arrived with
// a corrupted object pointer.
struct GestureCase {
    const char* Name;
    void (*Begin)(FiguresManager&);
    void (*Update)(FiguresManager&, float);
    void (*End)(FiguresManager&);
    // Passed to each of the three updates: 20 degrees three times, or a factor of 1.2 three times.
    float Amount;
    // Entry that has to appear in the sync log exactly once, when the gesture ends.
    const char* FinalSend;
};

class PivotGestureTest : public ManipulationTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(PivotGestureTest, ChangesTheSelectionAboutThePivotAsOneEdit) {
    const GestureCase g = GetParam();
    LookAtFloor();
    auto& a = Place({-0.2f, 0, 0.6f});
    auto& b = Place({0.2f, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    _manager->HandleTap(ScreenOf(b));
    _history->Clear();
    _storage.DeselectAll(LOCAL);
    const SceneView before = View();
    // The snapshot was taken with nothing held, so both figures are selected again for the
    // gesture.
    _manager->HandleTap(ScreenOf(a));
    _manager->HandleTap(ScreenOf(b));
    g.Begin(*_manager);
    for (int i = 0; i < 3; ++i) g.Update(*_manager, g.Amount);
    g.End(*_manager);
    EXPECT_EQ(_history->UndoCount(), 1);
    EXPECT_EQ(_sync.Count(g.FinalSend), 1);
    _storage.DeselectAll(LOCAL);
    const SceneView after = View();
    // Makes sure the gesture did something; otherwise the undo check would pass on an unchanged
    // scene.
    EXPECT_NE(after, before);
    // Selecting a figure after the edit must not add a step of its own, or the single undo in
    // ExpectUndoRedo would not reach `before`.
    _manager->HandleTap(ScreenOf(a));
    ExpectUndoRedo(before, after);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, PivotGestureTest,
    ::testing::Values(GestureCase{"Rotate", [](FiguresManager& m) { m.HandleBeginRotate(); },
                                  [](FiguresManager& m, float degrees) { m.HandleRotateUpdated(degrees); },
                                  [](FiguresManager& m) { m.HandleEndRotate(); }, 20.0f, "RotationRootOfFigures(last)"},
                      GestureCase{"Scale", [](FiguresManager& m) { m.HandleBeginScale(); },
                                  [](FiguresManager& m, float factor) { m.HandleScaleUpdated(factor); },
                                  [](FiguresManager& m) { m.HandleEndScale(); }, 1.2f, "ScaleRootOfFigures(last)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ManipulationTest, ScaleStepOutOfRangeIsIgnored) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    // World scale, because a held figure hangs under a pivot, and scaling the pivot would not show
    // in the figure's local scale.
    const Vector3 scale = a.GetTransform().LossyScale();
    _manager->HandleBeginScale();
    // A factor of 6 in one update is dropped entirely, not cut down to a limit: the scale has to
    // stay as it was.
    _manager->HandleScaleUpdated(6.0f);
    _manager->HandleEndScale();
    EXPECT_NEAR(glm::distance(a.GetTransform().LossyScale(), scale), 0.0f, 1e-5f);
}

TEST_F(ManipulationTest, LiftRecordsNothingAndUndoDoesNotLowerIt) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    const float y = a.GetTransform().Position().y;
    _manager->HandleLift(0.1f);
    EXPECT_NEAR(a.GetTransform().Position().y, y + 0.1f, 1e-5f);
    EXPECT_EQ(_history->UndoCount(), 0);
    // With nothing on the history this has no effect, so the figure keeps the 0.1 it gained.
    _manager->Undo();
    EXPECT_NEAR(a.GetTransform().Position().y, y + 0.1f, 1e-5f);
}

TEST_F(ManipulationTest, LiftIsReportedOnceAndItsEndReturnsToTransform) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    TakeActions();
    _manager->HandleLift(0.05f);
    _manager->HandleLift(0.05f);
    _manager->HandleEndLift();
    // A second end with no lift running must not report TransformMode again.
    _manager->HandleEndLift();
    EXPECT_EQ(TakeActions(), (std::vector<FiguresActionType>{FiguresActionType::Lifting, FiguresActionType::TransformMode}));
}

TEST_F(ManipulationTest, TheEndOfALiftSendsTheFinalHeightOnce) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    _manager->HandleLift(0.05f);
    _manager->HandleLift(0.05f);
    // While the lift runs, no final position has been sent; the first end sends it and the
    // repeated one does not.
    EXPECT_EQ(_sync.Count("LocationRootOfFigures(last)"), 0);
    _manager->HandleEndLift();
    _manager->HandleEndLift();
    EXPECT_EQ(_sync.Count("LocationRootOfFigures(last)"), 1);
}

TEST_F(ManipulationTest, BoxSelectsTheFiguresInsideAndSkipsOnesDestroyedMeanwhile) {
    LookAtFloor();
    auto& a = Place({-0.3f, 0, 0.6f});
    auto& b = Place({0, 0, 0.6f});
    auto& c = Place({0.35f, 0, 0.6f});
    const Vector3 pa = ScreenOf(a), pb = ScreenOf(b);
    // The corner lies 80 px to the left of the leftmost figure and 200 px beyond both in y, on
    // empty floor, so the drag opens a box and does not pick up a figure. The opposite corner lies
    // past both figures on the other side.
    const Vector3 start(std::min(pa.x, pb.x) - 80, std::max(pa.y, pb.y) + 200, 0);
    const Vector3 end(std::max(pa.x, pb.x) + 60, std::min(pa.y, pb.y) - 200, 0);
    _manager->HandleBeginDrag(start);
    ASSERT_TRUE(_manager->IsSelectionBox());
    // Deleted while the box is open, and a frame is run so that the figure is really gone. The
    // updates below must cope with one figure fewer than there were at the start.
    _storage.Delete(c.Id);
    Frames(1);
    _manager->HandleDragUpdated(glm::mix(start, end, 0.5f));
    _manager->HandleDragUpdated(end);
    _manager->HandleEndDrag(end);
    EXPECT_FALSE(_manager->IsSelectionBox());
    EXPECT_TRUE(a.Selected());
    EXPECT_TRUE(b.Selected());
    // One report for the whole box, though it was updated twice.
    EXPECT_THAT(TakeActions(), ElementsAre(A::MultipleSelection));
    EXPECT_FALSE(_box->IsSelecting());
}

TEST_F(ManipulationTest, RelocationMovesTheWholeSceneRecordsNothingAndEndsOnce) {
    auto& a = Place({0, 0, 0.6f});
    int relocations = 0;
    auto sub = _manager->OnRelocate.SubscribeScoped([&] { ++relocations; });
    // Relocation needs both buttons: the left held long and the right down.
    TouchJoystick::SetLeftButtonLongHold(true);
    TouchJoystick::SetRightButtonDown(true);
    Frames(30);
    EXPECT_TRUE(_manager->IsDraggingAllFigures());
    // The two buttons are released one after the other, with frames in between. The first release
    // or the second may end the relocation, but OnRelocate has to fire once in total.
    TouchJoystick::SetRightButtonDown(false);
    Frames(2);
    TouchJoystick::SetLeftButtonLongHold(false);
    Frames(2);
    EXPECT_FALSE(_manager->IsDraggingAllFigures());
    EXPECT_EQ(relocations, 1);
    EXPECT_EQ(_history->UndoCount(), 0);
    EXPECT_EQ(a.GetTransform().Parent(), nullptr) << "figures are let go where they now stand";
}

TEST_F(ManipulationTest, RelocationReportsTheDeselectionItMadeOnlyWhenItEnds) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    TakeActions();
    TouchJoystick::SetLeftButtonLongHold(true);
    TouchJoystick::SetRightButtonDown(true);
    Frames(30);
    ASSERT_TRUE(_manager->IsDraggingAllFigures());
    // The selection is already gone while the scene moves, but the report of it is held back until
    // a button is released.
    EXPECT_FALSE(_manager->HasSelectedFigures());
    EXPECT_THAT(TakeActions(), ::testing::Not(::testing::Contains(FiguresActionType::Deselection)))
        << "the joystick must stay up while its buttons hold the relocation";
    TouchJoystick::SetLeftButtonLongHold(false);
    Frames(2);
    EXPECT_THAT(TakeActions(), ::testing::Contains(FiguresActionType::Deselection));
}

// ---- in a Team ----------------------------------------------------------------------------

// Actor numbers of a room; the local player is not the 0 of a Designer outside a Team.
constexpr int ME = 1;
constexpr int OTHER = 2;

TEST_F(ManipulationTest, InATeamTheBoxLetsGoOfWhatItLeavesAndNeverTakesAnotherPlayersFigure) {
    _manager->SetLocalPlayerId(ME);
    LookAtFloor();
    auto& a = Place({-0.3f, 0, 0.6f});
    auto& b = Place({0, 0, 0.6f});
    // Held by the other player before the box is drawn, so b lies inside the box but is not free
    // to take.
    b.SetSelection(true, OTHER);
    const Vector3 pa = ScreenOf(a), pb = ScreenOf(b);
    const Vector3 start(std::min(pa.x, pb.x) - 80, std::max(pa.y, pb.y) + 200, 0);
    const Vector3 end(std::max(pa.x, pb.x) + 60, std::min(pa.y, pb.y) - 200, 0);
    _manager->HandleBeginDrag(start);
    ASSERT_TRUE(_manager->IsSelectionBox());
    _manager->HandleDragUpdated(end);
    EXPECT_EQ(a.SelectedByPlayerId, ME);
    EXPECT_EQ(b.SelectedByPlayerId, OTHER);
    // Back to where it began: the box holds nothing any more.
    _manager->HandleDragUpdated(start + Vector3(5, -5, 0));
    _manager->HandleEndDrag(start + Vector3(5, -5, 0));
    EXPECT_FALSE(a.Selected()) << "the box let go of it";
    EXPECT_EQ(b.SelectedByPlayerId, OTHER);
    EXPECT_FALSE(_manager->HasSelectedFigures());
}

TEST_F(ManipulationTest, InATeamTakingAGroupLeavesAMemberAnotherPlayerHolds) {
    _manager->SetLocalPlayerId(ME);
    LookAtFloor();
    auto& a = Place({-0.2f, 0, 0.6f});
    auto& b = Place({0.2f, 0, 0.6f});
    a.SetSelection(true, ME);
    b.SetSelection(true, ME);
    _storage.GroupAllSelected(ME);
    _storage.DeselectAll(ME);
    // The other player takes one member of the group directly, which splits its holders while both
    // figures keep their group.
    b.SetSelection(true, OTHER);
    _manager->HandleTap(ScreenOf(a));
    EXPECT_EQ(a.SelectedByPlayerId, ME);
    EXPECT_EQ(b.SelectedByPlayerId, OTHER);
    EXPECT_NE(b.Object().Parent(), _storage.GetContainer(ME).RootObject());
    // Checked before back(), which is undefined on an empty vector.
    ASSERT_FALSE(_sync.SelectedIds.empty());
    EXPECT_THAT(_sync.SelectedIds.back(), ElementsAre(a.Id));
}

TEST_F(ManipulationTest, InATeamRelocationLeavesOtherPlayersFiguresUnderTheirPivot) {
    _manager->SetLocalPlayerId(ME);
    LookAtFloor();
    auto& a = Place({-0.2f, 0, 0.6f});
    auto& b = Place({0.2f, 0, 0.6f});
    b.SetSelection(true, OTHER);
    // Puts b under the other player's pivot. Relocation gathers the scene under a parent of its
    // own and must not take b from there.
    _storage.SetRootForSelected(OTHER, false);
    Platform::SceneObject* theirs = _storage.GetContainer(OTHER).RootObject();
    ASSERT_EQ(b.Object().Parent(), theirs);
    const Vector3 aStart = a.GetTransform().Position(), bStart = b.GetTransform().Position();
    TouchJoystick::SetLeftButtonLongHold(true);
    TouchJoystick::SetRightButtonDown(true);
    Frames(30);
    ASSERT_TRUE(_manager->IsDraggingAllFigures());
    EXPECT_EQ(b.Object().Parent(), theirs);
    // Releasing the left button alone is enough to end the relocation.
    TouchJoystick::SetLeftButtonLongHold(false);
    Frames(2);
    ASSERT_FALSE(_manager->IsDraggingAllFigures());
    EXPECT_GT(glm::distance(a.GetTransform().Position(), aStart), 0.01f) << "the scene was relocated";
    EXPECT_EQ(a.Object().Parent(), nullptr);
    EXPECT_EQ(b.Object().Parent(), theirs) << "their next move must still carry it";
    EXPECT_NEAR(glm::distance(b.GetTransform().Position(), bStart), 0.0f, 1e-5f);
    EXPECT_EQ(b.SelectedByPlayerId, OTHER);
}

// The working plane a duplicate starts on is whatever the last raycast left (an earlier drag, a
// tap elsewhere); the copies still keep their sources' height and follow the finger.
TEST_F(ManipulationTest, ADuplicateOnAnEarlierPlaneKeepsItsSourcesHeight) {
    LookAtFloor();
    auto& a = Place({0, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    const Vector3 source = a.GetTransform().Position();
    // Raises the working plane 0.3 above the figure, as an earlier drag at another height could
    // have left it.
    Raycaster::SetPlane(Platform::VECTOR_UP, source + Vector3(0, 0.3f, 0));
    TouchJoystick::SetLeftButtonDown(true);
    const Vector3 grab = ScreenOf(a);
    _manager->HandleBeginDrag(grab);
    TouchJoystick::SetLeftButtonDown(false);
    ASSERT_TRUE(_manager->IsDraggingSelectedFigures());
    for (int k = 1; k <= 5; ++k) _manager->HandleDragUpdated(grab + Vector3(30.0f * k, 0, 0));
    _manager->HandleEndDrag(grab + Vector3(150, 0, 0));
    const auto copies = _storage.GetSelected(LOCAL);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0], &a);
    // A copy dragged on the raised plane would come out at the wrong height; it has to keep that
    // of its source within 0.0001.
    EXPECT_NEAR(copies[0]->GetTransform().Position().y, source.y, 1e-4f);
    EXPECT_GT(copies[0]->GetTransform().Position().x, source.x + 0.02f);
    // The source itself stays where it was, so it was the copy that followed the finger.
    EXPECT_NEAR(glm::distance(a.GetTransform().Position(), source), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace Kelvo3D::Designer::Testing
