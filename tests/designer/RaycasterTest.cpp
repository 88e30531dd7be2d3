/*
 * Checks the designer's three kinds of ray: against figure colliders, against a mathematical
 * plane, and against the planes that the simulated AR session knows. The fixture builds that
 * session over a room and keeps plain pointers to its device, plane manager and wrapper. Tests aim
 * by posing the device and cast through the middle of the screen. Those about the working plane
 * first tick the host until a plane is detected, then hand its id to the wrapper, which takes a
 * copy, hides the detected planes and stops detection.
 */
#include "designer/Raycaster.h"
#include "designer/SimulatedArWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "designer/ARPlaneManagerWrapper.h"
#include "designer/ARRaycastManagerWrapper.h"
#include "figures/FigureCreator.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARRaycastManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/Environment.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Designer {
namespace {

using Platform::Vector2;
using Platform::Vector3;

// The AR part of a designer scene over the packaged room, the device at its start pose.
class RaycasterTest : public ::testing::Test {
protected:
    // The host comes first, in the initialiser, with the data directory, and the screen size is
    // set before the session is built. Raycaster::Initialize runs last, when the session exists
    // and one frame has passed.
    RaycasterTest() : _host(Platform::HostOptions{KELVO_SOURCE_DIR "/data", {}}) {
        Platform::Log::SetConsoleEnabled(false);
        Platform::Screen::SetSize(1080, 1920);
        const SimulatedArWorld world = SimulatedArWorld::Build(std::make_shared<Platform::Environment>(
            Platform::LoadEnvironment(Platform::EnvironmentPath("room"))));
        _device = world.Device;
        _planes = world.Planes;
        _wrapper = world.PlaneWrapper;
        _host.Tick(1.0 / 60.0);
        Raycaster::Initialize();
    }

    // Gives the tracker at most 300 frames, five simulated seconds, and stops at the first plane.
    // ASSERT_FALSE requires the return type to be void.
    void RunUntilAPlane() {
        for (int i = 0; i < 300 && _planes->Planes().empty(); ++i) _host.Tick(1.0 / 60.0);
        ASSERT_FALSE(_planes->Planes().empty());
    }

    Platform::Host _host;
    Platform::SimulatedDevice* _device = nullptr;
    Platform::ARPlaneManager* _planes = nullptr;
    ARPlaneManagerWrapper* _wrapper = nullptr;
};

TEST_F(RaycasterTest, FigureFartherThanFiveUnitsCannotBeHit) {
    Figures::FiguresStorage storage;
    Figures::FigureCreator creator(storage, {});
    auto& near = creator.CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Cube, {0, 0, 2});
    storage.DeselectAll(0);
    // The second argument is the point looked at, not a direction: from height 0.05 toward (0,
    // 0.05, 1) is a level view along +z, at the cube.
    _device->SetPose({0, 0.05f, 0}, {0, 0.05f, 1});
    const Vector2 centre = Raycaster::ScreenCenter();
    Platform::RaycastHit hit;
    ASSERT_TRUE(Raycaster::RaycastCollider(centre, hit));
    EXPECT_EQ(&hit.Collider->Object(), &near.Object());
    // The hit moved the working plane to the horizontal plane through the hit point.
    EXPECT_TRUE(Platform::VectorsEqual(Raycaster::WorkingPlane().Normal, Platform::VECTOR_UP));
    EXPECT_NEAR(Raycaster::WorkingPlane().GetDistanceToPoint(hit.Point), 0.0f, 1e-5f);

    near.GetTransform().SetPosition({0, 0, 5.2f});
    near.Collider()->SetSharedMesh(near.GetMesh());
    EXPECT_FALSE(Raycaster::RaycastCollider(centre, hit));
}

TEST_F(RaycasterTest, PlaneRaycastMissesWhenLookingParallelOrAway) {
    Raycaster::SetPlane(Platform::VECTOR_UP, {0, -1.2f, 0});
    _device->SetPose({0, 0, 0}, {0, -1, 1});
    Vector3 point;
    EXPECT_TRUE(Raycaster::RaycastPlane(Raycaster::ScreenCenter(), point));
    EXPECT_NEAR(point.y, -1.2f, 1e-4f);
    // The device is in the plane and looks along it, so there is no single crossing point. The
    // zero in point shows that a miss overwrites the earlier hit.
    _device->SetPose({0, -1.2f, 0}, {0, -1.2f, 1});
    EXPECT_FALSE(Raycaster::RaycastPlane(Raycaster::ScreenCenter(), point));
    EXPECT_EQ(point, Vector3(0.0f));
    // Looking up at 45 degrees from above the plane, the line would cross it behind the device, at
    // z = −1.2; that does not count as a hit.
    _device->SetPose({0, 0, 0}, {0, 1, 1});
    EXPECT_FALSE(Raycaster::RaycastPlane(Raycaster::ScreenCenter(), point));
}

TEST_F(RaycasterTest, AccurateOnlyRaycastNeverFallsBackToEstimatedPlanes) {
    // Before any plane is detected, only the tracker's estimate knows the table.
    Vector3 normal, point;
    // The last argument asks for accurate results alone: with true the estimate is ignored and
    // normal comes back as zero, with false the same ray finds a level surface.
    EXPECT_FALSE(ARRaycastManagerWrapper::RaycastAll(Raycaster::ScreenCenter(), normal, point, true));
    EXPECT_EQ(normal, Vector3(0.0f));
    EXPECT_TRUE(ARRaycastManagerWrapper::RaycastAll(Raycaster::ScreenCenter(), normal, point, false));
    EXPECT_TRUE(Platform::VectorsEqual(normal, Platform::VECTOR_UP));
}

TEST_F(RaycasterTest, WorkingPlaneAloneAnswersAfterPlacementAndAResetShowsThePlanesAgain) {
    RunUntilAPlane();
    Platform::ARPlane* table = _planes->Planes().front();
    const std::size_t tableVertices = table->Mesh()->Vertices().size();
    ASSERT_GT(tableVertices, 0u);
    _wrapper->TryCreateWorkingPlane(table->Object().InstanceId());
    EXPECT_FALSE(table->Object().ActiveSelf()) << "detected planes are hidden once the working plane is taken";
    EXPECT_FALSE(_wrapper->IsDetectionEnabled());

    Platform::RaycastHit hit;
    ASSERT_TRUE(ARRaycastManagerWrapper::RaycastMeshPlane(Raycaster::ScreenCenter(), hit));
    EXPECT_EQ(&hit.Collider->Object(), _wrapper->WorkingPlane());

    _wrapper->ResetPlaneDetection();
    _host.Tick(1.0 / 60.0);
    EXPECT_TRUE(_wrapper->IsDetectionEnabled());
    EXPECT_FALSE(ARRaycastManagerWrapper::RaycastMeshPlane(Raycaster::ScreenCenter(), hit))
        << "the reset cleared the working plane and the tracker starts over";
    // Tracking starts over, so the plane is looked up anew; the earlier table pointer is not used
    // after the reset.
    RunUntilAPlane();
    EXPECT_TRUE(_planes->Planes().front()->Object().ActiveSelf());
}

TEST_F(RaycasterTest, ClearingTheWorkingPlaneLeavesTheTrackedPlanesMeshAlone) {
    RunUntilAPlane();
    Platform::ARPlane* table = _planes->Planes().front();
    const std::size_t before = table->Mesh()->Vertices().size();
    _wrapper->TryCreateWorkingPlane(table->Object().InstanceId());
    // Taking another copy clears the working plane first.
    _wrapper->TryCreateWorkingPlane(table->Object().InstanceId());
    // Clearing the first copy must not empty the mesh it was copied from, so the count taken
    // before both calls still has to match.
    EXPECT_EQ(table->Mesh()->Vertices().size(), before);
}

TEST_F(RaycasterTest, UnknownPlaneIdKeepsTheOldWorkingPlaneButHidesThePlanes) {
    RunUntilAPlane();
    // No detected plane is expected to have this id and no working plane was taken before, so the
    // later ray finds none, while the detected plane is hidden all the same.
    _wrapper->TryCreateWorkingPlane(0xdeadbeef);
    EXPECT_FALSE(_planes->Planes().front()->Object().ActiveSelf());
    Platform::RaycastHit hit;
    EXPECT_FALSE(ARRaycastManagerWrapper::RaycastMeshPlane(Raycaster::ScreenCenter(), hit));
}

TEST_F(RaycasterTest, HighlightSwapsThePlaneMaterialAndBack) {
    RunUntilAPlane();
    Platform::SceneObject& plane = _planes->Planes().front()->Object();
    _wrapper->SetActivePlane(&plane);
    auto* renderer = plane.GetComponent<Platform::MeshRenderer>();
    EXPECT_EQ(renderer->GetMaterial()->Color, ARPlaneManagerWrapper::DEFAULT_ACTIVE_COLOR);
    _wrapper->ClearActivePlane();
    EXPECT_NE(renderer->GetMaterial()->Color, ARPlaneManagerWrapper::DEFAULT_ACTIVE_COLOR);
}

}  // namespace
}  // namespace Kelvo3D::Designer
