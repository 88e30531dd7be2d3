/*
 * Checks that undoing and redoing a drag restores whole poses, selection and parenting, and sends
 * the right calls. The fixture places two figures, drags them by moving their shared root and
 * records the drag; the tests then replay it and compare with the poses noted before and after.
 * Further cases replay in edit mode, with one figure deleted, and with one rebuilt under its old
 * id.
 */
#include "history/TransformCommand.h"

#include <array>
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/history/HistoryTestSupport.h"

namespace Kelvo3D::History {
namespace {

using Document::KelvoPrimitiveType;
using Platform::Quaternion;
using Platform::Vector3;
using ::testing::ElementsAre;

struct Pose {
    Vector3 Position;
    Quaternion Rotation;
    Vector3 Scale;
};

// Reads the pose through the transform's global values, so results stay comparable whether a
// figure hangs under the selection root or has been released.
Pose PoseOf(const Figures::FigureActor& figure) {
    const auto& t = figure.GetTransform();
    return {t.Position(), t.Rotation(), t.LossyScale()};
}

void ExpectPose(const Figures::FigureActor& figure, const Pose& expected) {
    const Pose actual = PoseOf(figure);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(actual.Position[axis], expected.Position[axis], 1e-5f) << figure.Id << " position " << axis;
        EXPECT_NEAR(actual.Scale[axis], expected.Scale[axis], 1e-5f) << figure.Id << " scale " << axis;
    }
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1. Without abs, a correct rotation with flipped sign would give -1 and fail.
    EXPECT_NEAR(std::abs(glm::dot(actual.Rotation, expected.Rotation)), 1.0f, 1e-5f) << figure.Id << " rotation";
}

class TransformCommandTest : public Testing::HistoryFixture {
protected:
    // Two cubes dragged together the way gestures do it: held under the local root, snapshot at
    // the start, then the root moved, turned and scaled.
    void DragBoth() {
        Storage.SetSelectedHard(LOCAL, {A->Id, B->Id});
        // Both snapshots are taken after the figures are held and before the root moves; they are
        // the state an undo goes back to.
        A->CacheTransform();
        B->CacheTransform();
        Start = {PoseOf(*A), PoseOf(*B)};
        auto& root = *Storage.GetContainer(LOCAL).Root();
        root.SetPosition(root.Position() + Vector3(0.4f, 0.1f, -0.2f));
        root.SetRotation(Platform::EulerToQuaternion({0.0f, 90.0f, 0.0f}));
        root.SetLocalScale(Vector3(2.0f));
        // The figures themselves were not touched; their end poses follow from the root. The
        // command is recorded last, when the final poses are in place.
        End = {PoseOf(*A), PoseOf(*B)};
        Stack->RecordTransform({});
    }

    // These initialisers run after the base fixture is constructed, so Place can already use its
    // members. A is placed before B, and Start and End use the same order.
    Figures::FigureActor* A = &Place(KelvoPrimitiveType::Cube, {0.0f, 0.0f, 0.0f});
    Figures::FigureActor* B = &Place(KelvoPrimitiveType::Sphere, {0.3f, 0.0f, 0.5f});
    std::array<Pose, 2> Start{};
    std::array<Pose, 2> End{};
};

TEST_F(TransformCommandTest, UndoingADragOfTwoPutsBothBackSelectedAndSendsEachOnce) {
    DragBoth();
    Sync.Reset();

    Stack->Undo();
    ExpectPose(*A, Start[0]);
    ExpectPose(*B, Start[1]);
    for (auto* figure : {A, B}) {
        EXPECT_TRUE(figure->Selected());
        EXPECT_EQ(figure->SelectedByPlayerId, LOCAL);
        EXPECT_EQ(figure->Object().Parent(), Storage.GetContainer(LOCAL).RootObject()) << "hung under the root again";
    }
    EXPECT_THAT(Sync.Calls,
                ElementsAre("DeselectAllFigures", "TransformFigure " + A->Id, "TransformFigure " + B->Id, "SelectFigures"));
    EXPECT_THAT(Sync.Selections, ElementsAre(ElementsAre(A->Id, B->Id)));
    ASSERT_EQ(Sync.Transforms.size(), 2u);
    // Entry 1 belongs to B, because the transforms are sent in selection order.
    EXPECT_NEAR(glm::distance(Sync.Transforms[1].Position, Start[1].Position), 0.0f, 1e-5f);

    Stack->Redo();
    ExpectPose(*A, End[0]);
    ExpectPose(*B, End[1]);
    // The last transform sent is B's from the redo, and it carries the root's scale of 2.
    EXPECT_NEAR(Sync.Transforms.back().Scale.x, 2.0f, 1e-5f);
}

TEST_F(TransformCommandTest, InEditModeTheReplayLeavesFiguresReleased) {
    DragBoth();
    Manager->SetMode(Designer::FigureBehaviourMode::Edit);
    Stack->Undo();
    ExpectPose(*A, Start[0]);
    EXPECT_FALSE(A->Selected());
    EXPECT_FALSE(B->Selected());
    // Released also means detached: the figure has no parent, yet its pose matches the recorded
    // start.
    EXPECT_EQ(A->Object().Parent(), nullptr);
}

TEST_F(TransformCommandTest, AGoneFigureIsSkippedButStillNamedInTheSelection) {
    DragBoth();
    // The id is copied first, because B points to a deleted figure after the next line.
    const std::string gone = B->Id;
    Storage.Delete(gone);
    Sync.Reset();

    Stack->Undo();
    ExpectPose(*A, Start[0]);
    EXPECT_THAT(Sync.Calls, ElementsAre("DeselectAllFigures", "TransformFigure " + A->Id, "SelectFigures"));
    EXPECT_THAT(Sync.Selections, ElementsAre(ElementsAre(A->Id, gone)));
}

TEST_F(TransformCommandTest, AFigureRebuiltUnderItsIdIsFoundAgain) {
    DragBoth();
    auto record = static_cast<Figures::PrimitiveActor*>(A)->GetData({}, {}, false);
    const std::string id = A->Id;
    Storage.Delete(id);
    Figures::FigureActor* rebuilt = Creator->CreatePrimitive(record, false);
    ASSERT_NE(rebuilt, nullptr);

    Stack->Undo();
    // The command was recorded with the old object, so reaching the rebuilt one shows that the
    // replay looks figures up by id.
    ExpectPose(*rebuilt, Start[0]);
}

}  // namespace
}  // namespace Kelvo3D::History
