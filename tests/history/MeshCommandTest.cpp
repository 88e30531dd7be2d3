/*
 * Tests undo and redo of mesh edits, made through the figures' own drag calls with a scripted
 * raycaster instead of a pointer. A test aims the next hit, begins a drag, sets the plane point
 * and ends the drag, and the figure then records the edit itself. The replays must restore
 * vertices, triangles and collider and send the result, for general meshes as vertices and for a
 * torus as its tube radius.
 */
#include "history/MeshCommand.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "figures/PrimitiveShapes.h"
#include "tests/history/HistoryTestSupport.h"

namespace Kelvo3D::History {
namespace {

using Document::KelvoPrimitiveType;
using Platform::Vector3;
using ::testing::ElementsAre;

class MeshCommandTest : public Testing::HistoryFixture {
protected:
    // Sets the hit that the next BeginDrag will get, so it has to be called before the drag
    // starts.
    void Aim(Figures::FigureActor& figure, int triangle, const Vector3& point, const Vector3& normal) {
        Platform::RaycastHit hit;
        hit.Collider = figure.Collider();
        hit.TriangleIndex = triangle;
        hit.Point = point;
        hit.Normal = normal;
        Raycaster.NextHit = hit;
    }

    // Pulls the cube's top face from 0.1 up to `height` with the figure's own face edit, which
    // records the edit in the history.
    void PullTop(Figures::FigureActor& cube, float height) {
        const auto& mesh = *cube.GetMesh();
        const auto triangles = mesh.AllTriangles();
        int top = -1;
        // Three indices make one triangle, so t moves in threes and t / 3 is the triangle's
        // number: indices 6 to 8 are triangle 2. The loop stops at the first match.
        for (std::size_t t = 0; t + 2 < triangles.size() && top < 0; t += 3) {
            bool up = true;
            // All three corners must lie at height 0.1; a side triangle has at least one corner
            // lower down.
            for (int k = 0; k < 3; ++k) up = up && std::abs(mesh.Vertices()[triangles[t + k]].y - 0.1f) < 1e-5f;
            if (up) top = static_cast<int>(t / 3);
        }
        // A failed ASSERT leaves only this helper and the calling test runs on, so the tests' own
        // checks still matter.
        ASSERT_GE(top, 0);
        Aim(cube, top, {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f});
        cube.BeginDrag({0, 0});
        ASSERT_TRUE(cube.IsDragging());
        // The hit was at height 0.1, so the drag moves the face by height - 0.1.
        Raycaster.NextPlanePoint = Vector3(0.0f, height, 0.0f);
        cube.UpdateDrag({0, 0});
        cube.EndDrag({0, 0});
        // One whole drag must make exactly one history step, or a single Undo would not take back
        // the edit.
        ASSERT_EQ(Stack->UndoCount(), 1);
    }

    // Where a ray straight down through the cube meets what the collider has baked.
    static float PickHeight(const Figures::FigureActor& figure) {
        auto hit = figure.Collider()->Raycast(Platform::Ray({0.01f, 1.0f, 0.01f}, {0.0f, -1.0f, 0.0f}), 10.0f);
        // A miss gives -1, far from any height the tests expect, so it fails the comparison.
        return hit ? hit->Point.y : -1.0f;
    }
};

TEST_F(MeshCommandTest, UndoAndRedoRestoreTheMeshVertexForVertexAndTheColliderWithIt) {
    auto& cube = Place(KelvoPrimitiveType::Cube, {0, 0, 0});
    // auto makes copies here, so these vertices stay as they were while the figure's mesh changes.
    const auto before = cube.GetMesh()->Vertices();
    const auto beforeTriangles = cube.GetMesh()->AllTriangles();
    PullTop(cube, 0.13f);
    const auto after = cube.GetMesh()->Vertices();
    // Without a real change, the undo and redo checks below would prove nothing.
    ASSERT_NE(before, after);
    ASSERT_NEAR(PickHeight(cube), 0.13f, 1e-4f);
    Sync.Reset();

    Stack->Undo();
    EXPECT_EQ(cube.GetMesh()->Vertices(), before);
    EXPECT_EQ(cube.GetMesh()->AllTriangles(), beforeTriangles);
    // The collider has its own baked triangles, so restoring the mesh alone would leave picks
    // hitting the old face at 0.13.
    EXPECT_NEAR(PickHeight(cube), 0.1f, 1e-4f) << "a face pick must see the restored triangles";
    EXPECT_TRUE(cube.Selected());
    EXPECT_THAT(Sync.Calls, ElementsAre("DeselectAllFigures", "UpdateFigureMesh " + cube.Id + " last", "SelectFigures"));
    ASSERT_EQ(Sync.MeshUpdates.size(), 1u);
    EXPECT_EQ(Sync.MeshUpdates[0].second, before);

    Stack->Redo();
    EXPECT_EQ(cube.GetMesh()->Vertices(), after);
    EXPECT_NEAR(PickHeight(cube), 0.13f, 1e-4f);
    EXPECT_EQ(Sync.MeshUpdates.back().second, after);
}

// The command has to own its copies of both meshes. If it shared the live mesh or read
// PreviousMesh at replay time, the scrambled or missing data would show up in the redo or the
// second undo.
TEST_F(MeshCommandTest, StoredCopiesSurviveLaterChangesOfTheFigure) {
    auto& cube = Place(KelvoPrimitiveType::Cube, {0, 0, 0});
    const auto before = cube.GetMesh()->Vertices();
    PullTop(cube, 0.15f);
    const auto after = cube.GetMesh()->Vertices();

    Stack->Undo();
    // Something else edits the live mesh in place (another player's update).
    auto scrambled = cube.GetMesh()->Vertices();
    for (auto& v : scrambled) v *= 3.0f;
    cube.UpdateMeshRemotely(scrambled);
    // Takes away the figure's own memory of the old mesh, so only the command can supply it.
    cube.PreviousMesh.reset();

    Stack->Redo();
    EXPECT_EQ(cube.GetMesh()->Vertices(), after);
    Stack->Undo();
    EXPECT_EQ(cube.GetMesh()->Vertices(), before);
}

TEST_F(MeshCommandTest, AFigureRebuiltUnderItsIdGetsTheMeshBack) {
    auto& cube = Place(KelvoPrimitiveType::Cube, {0, 0, 0});
    const auto before = cube.GetMesh()->Vertices();
    PullTop(cube, 0.14f);
    // Taken after the pull, so the rebuilt cube starts with the edited mesh. From the Delete on,
    // only the rebuilt pointer may be used.
    const auto record = cube.GetData({}, {}, false);
    Storage.Delete(record.Id);
    Figures::PrimitiveActor* rebuilt = Creator->CreatePrimitive(record, false);
    ASSERT_NE(rebuilt, nullptr);

    // The command was recorded for the deleted object, so it must find its figure by id; a stored
    // pointer would dangle.
    Stack->Undo();
    EXPECT_EQ(rebuilt->GetMesh()->Vertices(), before);
    EXPECT_NEAR(PickHeight(*rebuilt), 0.1f, 1e-4f);
}

TEST_F(MeshCommandTest, TorusReplaysBringBackTheTubeRadiusAndSendIt) {
    // The cast holds because a figure placed as Torus is a TorusActor; Place returns only the base
    // type.
    auto& torus = static_cast<Figures::TorusActor&>(Place(KelvoPrimitiveType::Torus, {0, 0, 0}));
    const auto before = torus.GetMesh()->Vertices();
    // The tube's outer equator at x = 0.06 and pivot height 0.01; pulling to 6 × r asks for r.
    Aim(torus, 0, {0.06f, 0.01f, 0.0f}, {1.0f, 0.0f, 0.0f});
    torus.BeginDrag({0, 0});
    ASSERT_TRUE(torus.IsDragging());
    // The plane point is at x = 0.12, and 0.12 / 6 gives the radius of 0.02 checked below.
    Raycaster.NextPlanePoint = Vector3(6.0f * 0.02f, 0.01f, 0.0f);
    torus.UpdateDrag({0, 0});
    torus.EndDrag({0, 0});
    ASSERT_NEAR(torus.Radius(), 0.02f, 1e-6f);
    const auto after = torus.GetMesh()->Vertices();
    Sync.Reset();

    Stack->Undo();
    EXPECT_NEAR(torus.Radius(), Figures::TorusActor::DEFAULT_RADIUS_2, 1e-6f);
    EXPECT_EQ(torus.GetMesh()->Vertices(), before);
    // The torus has its own message with the radius, so no vertex update may go out beside it.
    EXPECT_THAT(Sync.Calls, ElementsAre("DeselectAllFigures", "UpdateTorusMesh " + torus.Id + " last", "SelectFigures"));
    ASSERT_EQ(Sync.TorusUpdates.size(), 1u);
    EXPECT_NEAR(Sync.TorusUpdates[0].second, Figures::TorusActor::DEFAULT_RADIUS_2, 1e-6f);
    EXPECT_TRUE(Sync.MeshUpdates.empty());

    Stack->Redo();
    EXPECT_NEAR(torus.Radius(), 0.02f, 1e-6f);
    EXPECT_EQ(torus.GetMesh()->Vertices(), after);
    EXPECT_NEAR(Sync.TorusUpdates.back().second, 0.02f, 1e-6f);
}

// No edit means no PreviousMesh, so the recorded command has nothing to put back: undo must keep
// the vertices and send no mesh.
TEST_F(MeshCommandTest, AFigureWithoutAnEditIsLeftAlone) {
    auto& cube = Place(KelvoPrimitiveType::Cube, {0, 0, 0});
    ASSERT_EQ(cube.PreviousMesh, nullptr);
    const auto before = cube.GetMesh()->Vertices();
    Stack->RecordMeshEdit({&cube});
    Stack->Undo();
    EXPECT_EQ(cube.GetMesh()->Vertices(), before);
    EXPECT_TRUE(Sync.MeshUpdates.empty());
}

}  // namespace
}  // namespace Kelvo3D::History
