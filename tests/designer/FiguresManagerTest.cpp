/*
 * Drives a whole figures manager with taps, drags, pinches and opened scenes, and reads the result
 * from the storage, the undo history, the recorded sync calls and the raised actions. Figures come
 * from `Place`, which leaves them released with an empty history, or from `CreatePrimitive`, which
 * needs a detected plane and goes straight into an edit. Saved scenes are built with the creator,
 * captured and wiped before the manager opens them. Opening takes two waits, some frames before
 * the figures are built and a time after a plane is found before they are shown, so the tests step
 * the host by frames.
 */
#include "designer/FiguresManager.h"

#include "platform/input/Input.h"
#include "tests/designer/FiguresManagerTestFixture.h"

namespace Kelvo3D::Designer::Testing {
namespace {

using ::testing::ElementsAre;
using Document::KelvoPrimitiveType;
using A = FiguresActionType;

class FiguresManagerTest : public ManagerFixture {};

TEST_F(FiguresManagerTest, TapsAddToTheSelectionAndAGroupMemberReleasesItsGroup) {
    LookAtFloor();
    auto& a = Place({-0.25f, 0, 0.6f});
    auto& b = Place({0, 0, 0.6f});
    auto& c = Place({0.25f, 0, 0.6f});
    _manager->HandleTap(ScreenOf(a));
    _manager->HandleTap(ScreenOf(b));
    // `TakeActions` empties the list it returns, so each check covers just the gestures since the
    // one before.
    EXPECT_THAT(TakeActions(), ElementsAre(A::SingleSelection, A::MultipleSelection));
    EXPECT_EQ(_manager->CurrentFigure(), &b);

    _manager->GroupAllSelected();
    EXPECT_EQ(_history->UndoCount(), 1);
    _manager->DeselectAllFigures(true);
    TakeActions();
    // One member brings its whole group; a tap on the third adds it to the held figures.
    _manager->HandleTap(ScreenOf(a));
    EXPECT_TRUE(b.Selected());
    _manager->HandleTap(ScreenOf(c));
    EXPECT_THAT(TakeActions(), ElementsAre(A::GroupSelection, A::MultipleSelection));

    // A tap on a held figure lets it go: without the third figure the group of two remains, and a
    // tap on either member then releases both.
    _manager->HandleTap(ScreenOf(c));
    _manager->HandleTap(ScreenOf(b));
    EXPECT_FALSE(a.Selected());
    EXPECT_FALSE(b.Selected());
    EXPECT_THAT(TakeActions(), ElementsAre(A::GroupSelection, A::Deselection));
    EXPECT_EQ(_manager->CurrentFigure(), nullptr);
}

TEST_F(FiguresManagerTest, FigureHeldByAnotherPlayerIgnoresTapsDoubleTapsAndDrags) {
    LookAtFloor();
    auto& f = Place({0, 0, 0.6f});
    // Player 7 holds the figure, while the manager acts for `LOCAL`, which is 0. The calls are
    // cleared afterwards so that the empty check below speaks of the gestures alone.
    f.SetSelection(true, 7);
    _sync.Calls.clear();
    _manager->HandleTap(ScreenOf(f));
    _manager->HandleDoubleTap(ScreenOf(f));
    _manager->HandleBeginDrag(ScreenOf(f));
    EXPECT_EQ(f.SelectedByPlayerId, 7);
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Transform);
    EXPECT_FALSE(_manager->IsDraggingSelectedFigures());
    EXPECT_TRUE(_sync.Calls.empty());
    EXPECT_TRUE(TakeActions().empty());
}

TEST_F(FiguresManagerTest, PrimitiveNeedsASurfaceThenLandsOnTheWorkingPlaneInEditMode) {
    EXPECT_FALSE(_manager->CreatePrimitive(KelvoPrimitiveType::Sphere));
    EXPECT_EQ(_storage.Count(), 0u);
    RunUntilAPlane();
    TakeActions();
    // One successful call does all that is checked next: it stores the figure, enters the edit,
    // records one step, sends one sync call and leaves AR raycasting off.
    ASSERT_TRUE(_manager->CreatePrimitive(KelvoPrimitiveType::Sphere));
    EXPECT_EQ(_storage.Count(), 1u);
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Edit);
    EXPECT_THAT(TakeActions(), ElementsAre(A::EditMode));
    EXPECT_EQ(_history->UndoCount(), 1);
    EXPECT_EQ(_sync.Count("CreatePrimitive"), 1);
    EXPECT_FALSE(_manager->UsesArRaycasting());
    EXPECT_FALSE(_manager->IsProcessArPlaneRaycasting());

    _manager->SetTransformMode();
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Transform);
    EXPECT_TRUE(TakeActions().empty()) << "applying an edit raises nothing";
    // Looking up, away from the working plane: nothing is made.
    _device->SetPose({0, 1, 0}, {0, 3, 1});
    Frames(1);
    EXPECT_FALSE(_manager->CreatePrimitive(KelvoPrimitiveType::Cube));
    EXPECT_EQ(_storage.Count(), 1u);
}

// The action counted for a found surface is `SurfaceLosing`. Resetting the detection and finding a
// plane again must not raise it a second time.
TEST_F(FiguresManagerTest, SurfaceFoundIsReportedOnce) {
    RunUntilAPlane();
    Frames(2);
    _wrapper->ResetPlaneDetection();
    RunUntilAPlane();
    Frames(2);
    const auto actions = TakeActions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), A::SurfaceLosing), 1);
}

// Undos are tapped before redos, so a case reads as edits, then undos, then redos: 3, 2, 1 leaves
// the edit two records deep.
struct CancelCase {
    const char* Name;
    int MaterialEdits;
    int UndosInside;
    int RedosInside;
};

// The materials the edits below cycle through.
constexpr Document::KelvoMaterialType EDIT_PALETTE[] = {Document::KelvoMaterialType::Wood,
                                                        Document::KelvoMaterialType::Color3,
                                                        Document::KelvoMaterialType::Color1};

class CancelEditTest : public ManagerFixture, public ::testing::WithParamInterface<CancelCase> {
protected:
    // `count` material changes of the edited figure, each one record.
    void ChangeMaterials(int count) {
        // Neighbouring palette entries differ, so each call after the first sets another material
        // than the one before it. A failed `ASSERT` leaves only this helper, which is why callers
        // wrap it in `ASSERT_NO_FATAL_FAILURE`.
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<Platform::Material> material;
            ASSERT_TRUE(Figures::FigureMaterials::TryGetMaterial(EDIT_PALETTE[i % 3], material));
            _manager->SetMaterial(EDIT_PALETTE[i % 3], material);
        }
    }
    // The two- and three-finger taps of the case, inside the edit.
    void TapUndosAndRedos(const CancelCase& c) {
        for (int i = 0; i < c.UndosInside; ++i) _manager->HandleTapTwoFingers();
        for (int i = 0; i < c.RedosInside; ++i) _manager->HandleTapThreeFingers();
    }
};

// Cancelling puts the figure back as it was when the edit began, whatever undo and redo taps
// happened inside the edit; the primitive's own creation is never taken back.
TEST_P(CancelEditTest, CancelRestoresTheSceneOfTheEditStart) {
    const CancelCase c = GetParam();
    RunUntilAPlane();
    ASSERT_TRUE(_manager->CreatePrimitive(KelvoPrimitiveType::Cube));
    // Captured after the creation, which has already made one record. With 3 edits, 2 undos and 1
    // redo the count goes 1, 4, 2, 3, and the cancel must bring it back to 1.
    const SceneView atStart = View();
    const int undoAtStart = _history->UndoCount();
    ASSERT_NO_FATAL_FAILURE(ChangeMaterials(c.MaterialEdits));
    // Without a visible change here, a cancel that did nothing would pass the later comparison.
    ASSERT_NE(View(), atStart);
    TapUndosAndRedos(c);
    // Undoing even all the edits stops short of the creation, so the edited figure lives on and
    // the edit stays open.
    ASSERT_EQ(_manager->Mode(), FigureBehaviourMode::Edit);

    _manager->LoadFigureSnapshot();
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Transform);
    EXPECT_EQ(View(), atStart);
    EXPECT_EQ(_storage.Count(), 1u);
    EXPECT_EQ(_history->UndoCount(), undoAtStart);
}

INSTANTIATE_TEST_SUITE_P(Edits, CancelEditTest,
                         ::testing::Values(CancelCase{"TwoEdits", 2, 0, 0}, CancelCase{"UndoInside", 2, 1, 0},
                                           CancelCase{"UndoAllInside", 2, 2, 0},
                                           CancelCase{"UndoRedoInside", 3, 2, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A suite of its own over the same helpers: cases instantiated for `CancelEditTest` do not run
// here, nor these there.
class LongCancelEditTest : public CancelEditTest {};

// An edit longer than the history: the records from before the edit have fallen out, so the
// cancel can take back only the edits still held; the figure's creation and an earlier figure's
// move must survive it.
TEST_P(LongCancelEditTest, CancelTakesBackOnlyTheHeldEditsAndKeepsEarlierWork) {
    const CancelCase c = GetParam();
    // The limit must be passed, or no record would be dropped and the arithmetic at the end would
    // not hold.
    ASSERT_GT(c.MaterialEdits, History::UndoRedoStack::STEPS);
    RunUntilAPlane();
    LookAtFloor();
    Frames(2);
    auto& moved = Place({0.3f, 0, 0.6f});
    const Vector3 placedAt = moved.GetTransform().Position();
    _manager->HandleBeginDrag(ScreenOf(moved));
    // Each update aims 20, 40, up to 100 pixels sideways from where the figure then projects, so
    // it keeps being pulled along. All five updates between begin and end make one record.
    for (int k = 1; k <= 5; ++k) _manager->HandleDragUpdated(ScreenOf(moved) + Vector3(20.0f * k, 0, 0));
    _manager->HandleEndDrag(ScreenOf(moved));
    const Vector3 movedTo = moved.GetTransform().Position();
    ASSERT_GT(glm::distance(movedTo, placedAt), 0.01f);
    ASSERT_EQ(_history->UndoCount(), 1);

    ASSERT_TRUE(_manager->CreatePrimitive(KelvoPrimitiveType::Cube));
    ASSERT_EQ(_manager->Mode(), FigureBehaviourMode::Edit);
    ASSERT_NE(_manager->CurrentFigure(), nullptr);
    // The id is kept, not the pointer: if the cancel removed the figure, the lookup would return
    // null and the test could say so.
    const std::string editedId = _manager->CurrentFigure()->Id;
    ASSERT_NO_FATAL_FAILURE(ChangeMaterials(c.MaterialEdits));
    // The move, the creation and the edits are more records than fit, and the oldest go first, so
    // what is held now is edits alone.
    ASSERT_EQ(_history->UndoCount(), History::UndoRedoStack::STEPS);
    TapUndosAndRedos(c);
    ASSERT_EQ(_manager->Mode(), FigureBehaviourMode::Edit);

    _manager->LoadFigureSnapshot();
    Frames(1);
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Transform);
    EXPECT_EQ(_storage.Count(), 2u);
    const Figures::FigureActor* edited = _storage.GetFigure(editedId);
    ASSERT_NE(edited, nullptr) << "the creation from before the edit was undone";
    EXPECT_LT(glm::distance(moved.GetTransform().Position(), movedTo), 1e-4f)
        << "the move from before the edit was undone";
    // Every held record was an edit and all of them are taken back: the figure is as it was
    // after the oldest edit the history still remembers.
    EXPECT_EQ(_history->UndoCount(), 0);
    // With 50 records held, 55 edits lose the first five, numbered 0 to 4. Edit 4 is the newest
    // that can no longer be undone, and (55 - 50 - 1) % 3 = 1 picks `Color3`. For 56 edits it is 5
    // % 3 = 2, `Color1`.
    EXPECT_EQ(edited->MaterialType, EDIT_PALETTE[(c.MaterialEdits - History::UndoRedoStack::STEPS - 1) % 3]);
}

// Undos and redos inside the edit change how many steps are left to the cancel, not where it ends:
// from 50 held records, 7 undos and 3 redos leave 46 to take back, 50 undos and 20 redos leave 20,
// and 50 undos alone leave none.
INSTANTIATE_TEST_SUITE_P(Edits, LongCancelEditTest,
                         ::testing::Values(CancelCase{"FiftyFiveEdits", 55, 0, 0},
                                           CancelCase{"UndoRedoInside", 55, 7, 3},
                                           CancelCase{"EverythingHeldUndoneInside", 55, 50, 0},
                                           CancelCase{"UndoAllRedoSomeInside", 56, 50, 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FiguresManagerTest, UndoOfTheEditedFigureCreationLeavesEditMode) {
    RunUntilAPlane();
    ASSERT_TRUE(_manager->CreatePrimitive(KelvoPrimitiveType::Cone));
    // The history holds the creation alone, so this tap takes away the very figure being edited.
    _manager->HandleTapTwoFingers();
    Frames(1);
    EXPECT_EQ(_storage.Count(), 0u);
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Transform);
    EXPECT_EQ(_manager->CurrentFigure(), nullptr);
    // The drag handlers of the edit find no figure and do nothing.
    _manager->HandleBeginDrag(Vector3(540, 900, 0));
    _manager->HandleEndDrag(Vector3(540, 900, 0));
    // The undone creation still waits to be redone after both drag calls.
    EXPECT_EQ(_history->RedoCount(), 1);
}

TEST_F(FiguresManagerTest, FigureDestroyedUnderAnEditEndsTheEditAndTheOthersAreHittableAgain) {
    LookAtFloor();
    auto& other = Place({0.3f, 0, 0.6f});
    auto& edited = Place({-0.2f, 0, 0.6f});
    // Taken before the edit starts; neither the camera nor this figure moves until the drag, so
    // the point still hits it.
    const Vector3 otherPoint = ScreenOf(other);
    _manager->HandleDoubleTap(ScreenOf(edited));
    ASSERT_EQ(_manager->Mode(), FigureBehaviourMode::Edit);
    // Goes to the storage directly, past the manager. The reference `edited` must not be used
    // after this line.
    _storage.Delete(edited.Id);  // another player's deletion
    Frames(1);
    _manager->HandleBeginDrag(otherPoint);
    _manager->HandleDragUpdated(otherPoint + Vector3(10, 0, 0));
    _manager->HandleEndDrag(otherPoint + Vector3(10, 0, 0));
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Transform);
    // Back in Transform the other figure is hittable: the drag took and moved it.
    EXPECT_TRUE(other.Selected());
    EXPECT_EQ(_history->UndoCount(), 1);
}

TEST_F(FiguresManagerTest, DoubleTapEntersEditOnlyForEditableFreeFigures) {
    LookAtFloor();
    auto& f = Place({0, 0, 0.6f});
    _manager->HandleDoubleTap(ScreenOf(f) + Vector3(400, 0, 0));  // beside it
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Transform);
    _manager->HandleDoubleTap(ScreenOf(f));
    EXPECT_EQ(_manager->Mode(), FigureBehaviourMode::Edit);
    EXPECT_EQ(_manager->CurrentFigure(), &f);
    EXPECT_THAT(TakeActions(), ElementsAre(A::EditMode));
    // In Edit, taps and lifts are ignored.
    _manager->HandleTap(ScreenOf(f));
    _manager->HandleLift(0.2f);
    EXPECT_TRUE(f.Selected());
    EXPECT_TRUE(TakeActions().empty());
}

// A document: two cubes, one recorded as held by a player who is not in the room.
Document::KelvoScene TwoCubeDocument(Figures::FigureCreator& creator, Figures::FiguresStorage& storage,
                                     History::UndoRedoStack& history) {
    auto& a = creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Cube, {0, 0, 0.6f});
    creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Torus, {0.3f, 0, 0.6f});
    // The scene holds a cube and a torus. Player 0 releases both before the cube goes to player 7,
    // so the saved cube names 7 as its holder and the torus is free.
    storage.DeselectAll(0);
    a.SetSelection(true, 7);
    Document::KelvoScene scene = storage.GetKelvoScene("doc", "two cubes");
    // The scene is captured first; then the figures and the records of their creation are removed,
    // so a later count of 2 can come only from the opened scene.
    storage.DeleteAll();
    history.Clear();
    return scene;
}

TEST_F(FiguresManagerTest, LoadedSceneIsBuiltAfterTenFramesAndPlacedASecondAfterTheSurface) {
    const Document::KelvoScene scene = TwoCubeDocument(*_creator, _storage, *_history);
    int inits = 0;
    auto sub = _manager->OnInit.SubscribeScoped([&] { ++inits; });
    _manager->InitKelvoScene(scene);
    EXPECT_TRUE(_manager->IsLoadingScene());
    // One frame short of the delay nothing may exist yet; the next frame builds both figures at
    // once.
    Frames(FiguresManager::SCENE_BUILD_DELAY_FRAMES - 1);
    EXPECT_EQ(_storage.Count(), 0u);
    Frames(1);
    ASSERT_EQ(_storage.Count(), 2u);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(_history->UndoCount(), 0) << "opening a scene is no edit to take back";
    for (auto* figure : _storage.GetFigures()) {
        EXPECT_FALSE(figure->Object().ActiveSelf()) << "hidden until placed";
        EXPECT_NE(figure->SelectedByPlayerId, 7) << "a holder who is not in the room lets go";
    }
    // Mid-load gestures change nothing.
    _manager->HandleTapTwoFingers();
    _manager->HandleTap(Vector3(540, 960, 0));
    EXPECT_EQ(_storage.Count(), 2u);
    EXPECT_FALSE(_manager->CreatePrimitive(KelvoPrimitiveType::Cube));

    RunUntilAPlane();
    Frames(1);
    // A found plane alone does not show the figures; the placement delay has to run out as well.
    EXPECT_FALSE(_storage.GetFigures().front()->Object().ActiveSelf());
    // The host runs 60 frames a second, so seconds times 60 gives the frames to wait, and one more
    // covers what the cast rounds down.
    Frames(static_cast<int>(FiguresManager::INITIAL_PLACEMENT_DELAY_SECONDS * 60) + 1);
    EXPECT_FALSE(_manager->IsLoadingScene());
    for (auto* figure : _storage.GetFigures()) EXPECT_TRUE(figure->Object().ActiveSelf());
    Platform::RaycastHit hit;
    ASSERT_TRUE(Raycaster::RaycastArMeshPlaneFromScreenCenter(hit));
    // The local player's container must stand where the ray through the middle of the screen meets
    // the plane.
    EXPECT_NEAR(glm::distance(_storage.GetContainer(LOCAL).Position(), hit.Point), 0.0f, 1e-3f);
    // `OnInit` belongs to the building of the figures; placing them raises no second one.
    EXPECT_EQ(inits, 1);
}

// A document of a cube and a torus, the cube recorded as held by `cubeHolder`.
Document::KelvoScene CubeAndTorusDocument(Figures::FigureCreator& creator, Figures::FiguresStorage& storage,
                                          History::UndoRedoStack& history, int cubeHolder) {
    auto& cube = creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Cube, {-0.15f, 0, 0.6f});
    creator.CreateDefaultPrimitive(0, KelvoPrimitiveType::Torus, {0.25f, 0, 0.7f});
    storage.DeselectAll(0);
    // `NO_PLAYER` leaves both figures free; another id, `LOCAL` included, saves the cube as held
    // by that player.
    if (cubeHolder != Figures::NO_PLAYER) cube.SetSelection(true, cubeHolder);
    Document::KelvoScene scene = storage.GetKelvoScene("doc", "cube and torus");
    storage.DeleteAll();
    history.Clear();
    return scene;
}

class OpenedSceneTest : public FiguresManagerTest {
protected:
    // Opens `scene` and waits until it stands on the floor.
    void OpenAndPlace(const Document::KelvoScene& scene) {
        // The camera is aimed first, since the scene is placed where the middle of the screen
        // meets the plane.
        LookAtFloor();
        _manager->InitKelvoScene(scene);
        Frames(FiguresManager::SCENE_BUILD_DELAY_FRAMES);
        ASSERT_NO_FATAL_FAILURE(RunUntilAPlane());
        // At most 600 frames, ten simulated seconds; the check after the loop turns a scene that
        // does not finish into a failure.
        for (int i = 0; i < 600 && _manager->IsLoadingScene(); ++i) Frames(1);
        ASSERT_FALSE(_manager->IsLoadingScene());
        Frames(1);
    }
    Figures::FigureActor* FigureOfType(KelvoPrimitiveType type) const {
        // Returns the first match in storage order, or null. The cast skips figures that are not
        // primitives.
        for (auto* figure : _storage.GetFigures())
            if (auto* primitive = dynamic_cast<Figures::PrimitiveActor*>(figure))
                if (primitive->PrimitiveType == type) return figure;
        return nullptr;
    }
};

TEST_F(OpenedSceneTest, UndoRightAfterOpeningTakesBackNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenAndPlace(CubeAndTorusDocument(*_creator, _storage, *_history, Figures::NO_PLAYER)));
    ASSERT_EQ(_storage.Count(), 2u);
    const SceneView opened = View();
    EXPECT_EQ(_history->UndoCount(), 0);
    _manager->HandleTapTwoFingers();
    Frames(1);
    EXPECT_EQ(_storage.Count(), 2u) << "the two-finger tap deleted a saved figure";
    EXPECT_EQ(View(), opened);
    // Nothing was undone, so the redo tap must find nothing either.
    _manager->HandleTapThreeFingers();
    Frames(1);
    EXPECT_EQ(View(), opened);
}

// Plain function pointers: see the gesture table of the manipulation tests.
struct AfterOpeningCase {
    const char* Name;
    void (*Act)(FiguresManager&);
    // Set where the gesture must visibly grow the cube; for the other cases its size is not
    // checked.
    bool ScalesTheCube;
};

class AfterOpeningTest : public OpenedSceneTest, public ::testing::WithParamInterface<AfterOpeningCase> {};

// The torus was not selected in the saved scene: once the scene stands, nothing done to the
// selection or the pivot may move it.
TEST_P(AfterOpeningTest, TheUnselectedFigureStaysWhereTheSceneWasPlaced) {
    const AfterOpeningCase c = GetParam();
    // Held by `LOCAL`, the cube opens selected and the torus free, the pair that the gestures have
    // to tell apart.
    ASSERT_NO_FATAL_FAILURE(OpenAndPlace(CubeAndTorusDocument(*_creator, _storage, *_history, LOCAL)));
    Figures::FigureActor* cube = FigureOfType(KelvoPrimitiveType::Cube);
    Figures::FigureActor* torus = FigureOfType(KelvoPrimitiveType::Torus);
    ASSERT_TRUE(cube && torus);
    ASSERT_TRUE(cube->Selected());
    ASSERT_FALSE(torus->Selected());
    EXPECT_EQ(torus->Object().Parent(), nullptr) << "an unselected figure hangs under the pivot";
    // World-space values, so a change of parent alone does not count as a move, while a pivot that
    // drags the torus along does.
    const Vector3 torusPosition = torus->GetTransform().Position();
    const Vector3 torusScale = torus->GetTransform().LossyScale();
    const Vector3 cubeScale = cube->GetTransform().LossyScale();

    c.Act(*_manager);
    Frames(1);
    EXPECT_LT(glm::distance(torus->GetTransform().Position(), torusPosition), 1e-4f);
    EXPECT_LT(glm::distance(torus->GetTransform().LossyScale(), torusScale), 1e-4f);
    if (c.ScalesTheCube) {
        // A pinch of 1.2 has to show as more than 1.1 times the old size; the gap leaves room for
        // inexact scaling.
        EXPECT_GT(cube->GetTransform().LossyScale().x, cubeScale.x * 1.1f);
    }
}

// The empty-space tap lands 20 pixels from an edge of the 1920 high screen, away from both
// figures. The pinch makes the full sequence of begin, update and end.
INSTANTIATE_TEST_SUITE_P(
    Gestures, AfterOpeningTest,
    ::testing::Values(AfterOpeningCase{"DeselectAll", [](FiguresManager& m) { m.DeselectAllFigures(true); }, false},
                      AfterOpeningCase{"TapOnEmptySpace",
                                       [](FiguresManager& m) { m.HandleTap(Vector3(540, 1900, 0)); }, false},
                      AfterOpeningCase{"PinchTheSelectedCube",
                                       [](FiguresManager& m) {
                                           m.HandleBeginScale();
                                           m.HandleScaleUpdated(1.2f);
                                           m.HandleEndScale();
                                       },
                                       true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FiguresManagerTest, OpeningASceneSaysHowManyOfItsFiguresCouldNotBeOpened) {
    Document::KelvoScene scene = TwoCubeDocument(*_creator, _storage, *_history);
    // A copy of a valid record with its own id and an unknown type number, so the type alone is
    // what stops it from opening. Two good figures and this one give the `1 of the scene's 3` in
    // the warning.
    Document::KelvoPrimitiveObject unknown = scene.KelvoPrimitives[0];
    unknown.Id = "unknown-type";
    unknown.KelvoPrimitiveType = static_cast<KelvoPrimitiveType>(99);
    scene.KelvoPrimitives.push_back(unknown);
    Platform::CapturingLogSink log;
    _manager->InitKelvoScene(scene);
    Frames(FiguresManager::SCENE_BUILD_DELAY_FRAMES);
    EXPECT_EQ(_storage.Count(), 2u);
    EXPECT_THAT(log.Lines(Platform::LogLevel::Warning), ::testing::Contains("1 of the scene's 3 figures could not be opened"));
}

TEST_F(FiguresManagerTest, EmptySceneRaisesNoInit) {
    int inits = 0;
    auto sub = _manager->OnInit.SubscribeScoped([&] { ++inits; });
    // A scene without figures and no scene at all are treated alike. The twenty frames give a
    // delayed build time to show itself.
    _manager->InitKelvoScene(Document::KelvoScene{});
    _manager->InitKelvoScene(std::nullopt);
    Frames(20);
    EXPECT_EQ(inits, 0);
    EXPECT_FALSE(_manager->IsLoadingScene());
}

TEST_F(FiguresManagerTest, SceneLeftMidLoadBuildsNothingAfterwards) {
    const Document::KelvoScene scene = TwoCubeDocument(*_creator, _storage, *_history);
    _manager->InitKelvoScene(scene);
    Frames(3);
    // The build is still pending at this point and must go with the object. From here on the test
    // asks only the storage, no longer the manager.
    Platform::SceneObject::Destroy(_manager->Object());
    Frames(FiguresManager::SCENE_BUILD_DELAY_FRAMES + 5);
    EXPECT_EQ(_storage.Count(), 0u);
}

TEST_F(FiguresManagerTest, TapsWithFourFingersUndoNothingWhileTwoFingersUndo) {
    RunUntilAPlane();
    ASSERT_TRUE(_manager->CreatePrimitive(KelvoPrimitiveType::Cube));
    // Ends the edit but keeps the creation, which stays the one record to undo.
    _manager->SetTransformMode();
    // Works through raw touches, so the finger count is found by the input handling and not chosen
    // by calling a handler. Fingers land 60 pixels apart, at x = 300, 360 and so on, and stay for
    // two frames; the 30 frames after the release keep one tap from running into the next.
    auto tapWith = [&](int fingers) {
        for (int f = 0; f < fingers; ++f) Platform::Input::PressTouch(f, {300.0f + 60.0f * f, 400.0f});
        Frames(2);
        for (int f = 0; f < fingers; ++f) Platform::Input::ReleaseTouch(f);
        Frames(30);
    };
    // Four fingers come first: were they taken for a two-finger tap, the cube would vanish here.
    // In the other order there would be no cube left to lose.
    tapWith(4);
    EXPECT_EQ(_storage.Count(), 1u);
    tapWith(2);
    EXPECT_EQ(_storage.Count(), 0u);
}

}  // namespace
}  // namespace Kelvo3D::Designer::Testing
