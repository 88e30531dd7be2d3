/*
 * Drives simulated AR tracking frame by frame and checks which planes are found, when, and how
 * rays hit them. A rig loads an environment, places a camera that acts as the device, adds the
 * session, plane and raycast components, and logs each plane change. Tests set a pose, run some
 * simulated seconds and compare the tracked plane ids with the expected ones. Time advances only
 * through the host's ticks, so the results do not depend on the machine's speed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARRaycastManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/Environment.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Simulated seconds per tick. Dwell checks work to this resolution: one frame short finds nothing,
// one more frame finds the plane.
constexpr double FRAME = 0.1;

// The room, a main camera that is the device, and the AR components on one session object.
struct Rig {
    // Declared first, so the host exists before the constructor creates scene objects and is
    // destroyed after all the other members.
    Host HostInstance;
    std::shared_ptr<const Environment> Room;
    // This pointer and the four below refer to components that belong to their scene objects; the
    // rig does not delete them.
    SimulatedDevice* Device = nullptr;
    Camera* View = nullptr;
    ARSession* Session = nullptr;
    ARPlaneManager* Planes = nullptr;
    ARRaycastManager* Raycasts = nullptr;
    std::vector<ARPlanesChangedArgs> Changes;
    // Declared last, so it is destroyed first. The subscription ends while the host and the list
    // its handler writes to are still alive.
    ScopedSubscription Listening;

    explicit Rig(const std::string& environment = "room") {
        Room = std::make_shared<Environment>(LoadEnvironment(std::filesystem::path(KELVO_SOURCE_DIR) /
                                                             ("data/environments/" + environment + ".json")));
        SceneObject& camera = SceneObject::Create("ARCamera");
        View = &camera.AddComponent<Camera>();
        View->IsMain = true;
        Device = &camera.AddComponent<SimulatedDevice>();
        // Puts the device at the start pose stored in the environment. Tests that set no pose of
        // their own rely on it.
        Device->MoveToStart(*Room);
        SceneObject& origin = SceneObject::Create("ARSession");
        Session = &origin.AddComponent<ARSession>();
        Session->SetEnvironment(Room);
        Planes = &origin.AddComponent<ARPlaneManager>();
        Raycasts = &origin.AddComponent<ARRaycastManager>();
        // Subscribes before any frame has run, so the very first plane change is logged.
        Listening = Planes->OnPlanesChanged.SubscribeScoped(
            [this](const ARPlanesChangedArgs& args) { Changes.push_back(args); });
    }

    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest whole frame. 0.6 / 0.1 comes out just under 6 in
        // floating point, and a bare cast would run 5 frames instead of 6.
        for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5); ++i) HostInstance.Tick(FRAME);
    }
    // Ids in the manager's own order. The tests compare whole lists, so they also check the order
    // of discovery.
    std::vector<std::string> Tracked() const {
        std::vector<std::string> ids;
        for (const ARPlane* plane : Planes->Planes()) ids.push_back(plane->PlaneId());
        return ids;
    }
};

std::vector<std::string> Ids(const std::vector<ARPlane*>& planes) {
    std::vector<std::string> ids;
    for (const ARPlane* plane : planes) ids.push_back(plane->PlaneId());
    return ids;
}

TEST(ARTrackingTest, APlaneIsTrackedOnceItHasBeenLookedAtForTheDwellTime) {
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 lookAt;
        std::vector<std::string> detected;  // after the dwell time, nothing before it
    };
    const Case cases[] = {
        {"start pose, table ahead", {0, 0, 0}, {0, -0.45f, 1.2f}, {"table"}},
        {"floor behind the device", {0, 0, 0}, {0, -1.2f, -1.0f}, {"floor"}},
        {"close to the wall", {0, 0, 1.5f}, {0, 0, 2.5f}, {"front-wall"}},
        {"ceiling", {0, 0, 0}, {0, 1, 0}, {}},
        {"under the table, looking up at it", {0, -0.9f, 1.0f}, {0, 0, 1.0f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new rig, so no viewing time or tracked plane carries over from the case
        // before.
        Rig rig;
        rig.Device->SetPose(c.position, c.lookAt);
        // Stops one frame short of the dwell time; the single frame run after the check must make
        // the difference.
        rig.Run(ARPlaneManager::DWELL_SECONDS - FRAME);
        EXPECT_THAT(rig.Tracked(), IsEmpty());
        rig.Run(FRAME);
        EXPECT_EQ(rig.Tracked(), c.detected);
        if (c.detected.empty()) {
            // Cases that expect nothing run on for 3 more seconds, to rule out a plane that is
            // merely found late.
            rig.Run(3.0);
            EXPECT_THAT(rig.Tracked(), IsEmpty()) << "not even at the edge of the view";
            EXPECT_THAT(rig.Changes, IsEmpty());
        } else {
            // Exactly one change event, naming the expected plane, shows that detection is
            // announced once and not repeated on each frame.
            ASSERT_EQ(rig.Changes.size(), 1u);
            EXPECT_EQ(Ids(rig.Changes[0].Added), c.detected);
        }
    }
}

TEST(ARTrackingTest, EveryPackagedEnvironmentShowsOnePlaneFirstFromItsStartPose) {
    const std::filesystem::path folder = std::filesystem::path(KELVO_SOURCE_DIR) / "data/environments";
    int environments = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++environments;
        // The stem is the file name without its extension, which is the form the rig's constructor
        // expects.
        Rig rig(entry.path().stem().string());
        EXPECT_FALSE(rig.Room->Geometry.empty()) << "nothing to draw as the camera picture";
        rig.Run(ARPlaneManager::DWELL_SECONDS);
        ASSERT_EQ(rig.Planes->Planes().size(), 1u);
        // The first plane is the one the start pose looks at.
        const Ray gaze(rig.Room->DevicePosition, rig.Room->DeviceLookAt - rig.Room->DevicePosition);
        // The gaze ray must pass through the outline of the plane itself, not just through its
        // endless surface.
        EXPECT_TRUE(rig.Room->FindPlane(rig.Tracked()[0])->RaycastPolygon(gaze).has_value());
    }
    // Without this check, an empty folder would let the test pass with nothing examined.
    EXPECT_GE(environments, 1);
}

TEST(ARTrackingTest, PlanesAppearOneByOneAsTheCameraTurns) {
    Rig rig;
    rig.Run(0.5);
    EXPECT_THAT(rig.Tracked(), ElementsAre("table"));

    // Seen from the edge of the view the floor and wall take longer, but they do come.
    rig.Run(1.0);
    EXPECT_THAT(rig.Tracked(), ElementsAre("table"));
    rig.Device->SetPose({0, 0, 0}, {0, -1.2f, -1.0f});
    rig.Run(0.5);
    EXPECT_THAT(rig.Tracked(), ElementsAre("table", "floor"));
    rig.Device->SetPose({0, 0, 1.5f}, {0, 0, 2.5f});
    rig.Run(0.5);
    EXPECT_THAT(rig.Tracked(), ElementsAre("table", "floor", "front-wall"));
    ASSERT_EQ(rig.Changes.size(), 3u);
    // The planes came one at a time, so each of the three events carries a single addition.
    for (const auto& change : rig.Changes) EXPECT_EQ(change.Added.size(), 1u);

    // Staying put finds nothing twice.
    rig.Run(2.0);
    EXPECT_EQ(rig.Planes->Planes().size(), 3u);
}

TEST(ARTrackingTest, PlanesAtTheEdgeOfTheViewAreFoundLaterNotAtOnce) {
    Rig rig;
    rig.Run(0.5);
    ASSERT_THAT(rig.Tracked(), ElementsAre("table"));
    // The floor and the wall are in view too, so staying on the start pose finds them after the
    // table, at the peripheral rate.
    const double peripheral = ARPlaneManager::DWELL_SECONDS / ARPlaneManager::PERIPHERAL_RATE;
    // With the 0.5 seconds already run, this brings the total to one frame below the peripheral
    // time. The next single frame then has to add the floor and the wall together.
    rig.Run(peripheral - 0.5 - FRAME);
    EXPECT_THAT(rig.Tracked(), ElementsAre("table"));
    rig.Run(FRAME);
    EXPECT_THAT(rig.Tracked(), ElementsAre("table", "floor", "front-wall"));
}

TEST(ARTrackingTest, TrackedPlaneIsAMeshOnTheSurfaceLayerThatPhysicsHits) {
    Rig rig;
    auto tint = std::make_shared<Material>();
    tint->Color = {0.1f, 0.2f, 0.3f, 0.5f};
    // Set before the first frame runs, because the plane object takes its material when it is
    // created.
    rig.Planes->SetPlaneTemplateMaterial(tint);
    rig.Run(0.5);
    ASSERT_EQ(rig.Planes->Planes().size(), 1u);
    ARPlane& plane = *rig.Planes->Planes()[0];
    SceneObject& object = plane.Object();

    EXPECT_EQ(object.Layer(), AR_PLANE_LAYER);
    EXPECT_EQ(plane.Alignment(), PlaneAlignment::HorizontalUp);
    // Vectors are compared by distance with a small tolerance, since the values come from
    // floating-point transforms.
    EXPECT_LT(glm::distance(plane.Center(), Vector3(0, -0.45f, 1.0f)), 1e-4f);
    EXPECT_LT(glm::distance(plane.Normal(), VECTOR_UP), 1e-4f);
    EXPECT_EQ(rig.Planes->FindPlane(plane.TrackableId()), &plane);
    ASSERT_TRUE(object.GetComponent<MeshFilter>() && object.GetComponent<MeshCollider>());
    EXPECT_EQ(object.GetComponent<MeshFilter>()->SharedMesh(), plane.Mesh());
    EXPECT_EQ(object.GetComponent<MeshCollider>()->SharedMesh(), plane.Mesh());
    // Six indices make two triangles, which is what a four-cornered plane needs.
    EXPECT_EQ(plane.Mesh()->Triangles().size(), 6u);
    const auto material = object.GetComponent<MeshRenderer>()->GetMaterial();
    ASSERT_TRUE(material);
    EXPECT_NE(material, tint) << "each plane gets its own copy";
    EXPECT_EQ(material->Color, tint->Color);

    // Starts at height 0 above the table, whose surface is at -0.45, so the hit distance must be
    // 0.45.
    const Ray down({0.3f, 0.0f, 1.2f}, -VECTOR_UP);
    const auto hit = Physics::Raycast(down, 5.0f, Physics::LayerMask(AR_PLANE_LAYER));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->Distance, 0.45f, 1e-4f);
    EXPECT_EQ(&hit->Collider->Object(), &object);
    // The same ray with another layer's mask finds nothing, so the plane answers on its own layer
    // alone.
    EXPECT_FALSE(Physics::Raycast(down, 5.0f, Physics::LayerMask(11)).has_value());
    // Past the table's edge the floor is not tracked yet: nothing on the surface layer.
    EXPECT_FALSE(
        Physics::Raycast(Ray({1.0f, 0.0f, 1.2f}, -VECTOR_UP), 5.0f, Physics::LayerMask(AR_PLANE_LAYER)));
}

TEST(ARTrackingTest, DetectionDisabledOrSessionStoppedFindsNothingAndKeepsWhatItHas) {
    // Runs the same steps for two ways of stopping: disabling the plane manager, and disabling the
    // whole session.
    for (const bool stopSession : {false, true}) {
        SCOPED_TRACE(stopSession ? "session disabled" : "detection disabled");
        Rig rig;
        auto stop = [&](bool stopped) {
            if (stopSession) {
                rig.Session->SetEnabled(!stopped);
            } else {
                rig.Planes->SetEnabled(!stopped);
            }
        };
        stop(true);
        rig.Run(3.0);
        EXPECT_THAT(rig.Tracked(), IsEmpty());
        // Switching off plane detection leaves the session tracking; switching off the session
        // does not.
        EXPECT_EQ(rig.Session->IsTracking(), !stopSession);

        stop(false);
        rig.Run(0.6);
        ASSERT_THAT(rig.Tracked(), ElementsAre("table"));
        stop(true);
        // Turns to a pose that finds the floor within the dwell time elsewhere, so 3 seconds
        // without it shows that detection really is stopped.
        rig.Device->SetPose({0, 0, 0}, {0, -1.2f, -1.0f});
        rig.Run(3.0);
        EXPECT_THAT(rig.Tracked(), ElementsAre("table")) << "the table stays, the floor is not found";
        EXPECT_TRUE(rig.Planes->Planes()[0]->Object().ActiveSelf());
    }
}

TEST(ARTrackingTest, ResetDestroysThePlanesAndStartsDetectionOver) {
    Rig rig;
    rig.Run(0.5);
    ASSERT_EQ(rig.Planes->Planes().size(), 1u);
    // A Ref tests false once its object is destroyed, so the check after the tick needs no
    // dangling pointer.
    Ref<SceneObject> table = &rig.Planes->Planes()[0]->Object();
    const std::uint64_t firstId = rig.Planes->Planes()[0]->TrackableId();
    // Forgets the event of the first detection, so the reset's own event is the only one left to
    // check.
    rig.Changes.clear();

    rig.Session->Reset();
    EXPECT_THAT(rig.Planes->Planes(), IsEmpty());
    EXPECT_FALSE(rig.Session->IsTracking());
    ASSERT_EQ(rig.Changes.size(), 1u);
    EXPECT_THAT(rig.Changes[0].Added, IsEmpty());
    ASSERT_EQ(rig.Changes[0].Removed.size(), 1u);
    // The removed plane can still be read here: its object is marked as being destroyed but goes
    // away only with the next frame.
    EXPECT_EQ(rig.Changes[0].Removed[0]->TrackableId(), firstId);
    EXPECT_TRUE(rig.Changes[0].Removed[0]->Object().IsDestroying());
    rig.HostInstance.Tick(FRAME);
    EXPECT_FALSE(table) << "the plane's object is gone after the frame";
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 1}, -VECTOR_UP), 5.0f, Physics::LayerMask(AR_PLANE_LAYER)));

    // The seen time starts from zero again: the frame above was the first of a full dwell time.
    rig.Run(ARPlaneManager::DWELL_SECONDS - 2 * FRAME);
    EXPECT_THAT(rig.Tracked(), IsEmpty());
    rig.Run(FRAME);
    ASSERT_THAT(rig.Tracked(), ElementsAre("table"));
    // The same table comes back as a new trackable, so an id kept from before the reset no longer
    // finds it.
    EXPECT_NE(rig.Planes->Planes()[0]->TrackableId(), firstId);
}

TEST(ARTrackingTest, DetectionModeLimitsWhichAlignmentsAreFound) {
    Rig rig;
    rig.Planes->RequestedDetectionMode = PlaneDetectionMode::Vertical;
    // Long enough for the start pose to find the table, floor and wall in the default mode; here
    // just the vertical wall may appear.
    rig.Run(ARPlaneManager::DWELL_SECONDS / ARPlaneManager::PERIPHERAL_RATE);
    EXPECT_THAT(rig.Tracked(), ElementsAre("front-wall"));
}

TEST(ARTrackingTest, EstimatedPlaneRaycastsHitTheInfinitePlanesFromTheirFront) {
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        std::vector<std::string> planes;  // nearest first
        Vector3 firstPoint;
        Vector3 firstUp;
    };
    // Hits come nearest first, and a plane answers only from its front, which is why looking up
    // from under the table gives none. In the grazing case the ray drops 0.04 per unit, so it
    // reaches even the table's height of -0.45 only after 11.25 units, beyond the 10 m limit.
    const Case cases[] = {
        {"down onto the table", {0, 0, 1}, {0, -1, 0}, {"table", "floor"}, {0, -0.45f, 1}, VECTOR_UP},
        // An estimate is coarse: beside the table its plane still answers first.
        {"down beside the table", {1.5f, 0, 1}, {0, -1, 0}, {"table", "floor"}, {1.5f, -0.45f, 1}, VECTOR_UP},
        {"ahead at the wall", {0, 0, 0}, {0, 0, 1}, {"front-wall"}, {0, 0, 2.5f}, -VECTOR_FORWARD},
        {"at the sky", {0, 0, 0}, {0, 1, 0}, {}, {}, {}},
        {"up from under the table", {0, -0.8f, 1}, {0, 1, 0}, {}, {}, {}},
        {"grazing the floor beyond 10 m", {0, 0, 0}, {1, -0.04f, 0}, {}, {}, {}},
    };
    Rig rig;
    // A single frame starts the session tracking but is too short to detect a plane, which
    // separates estimates from tracked planes.
    rig.Run(FRAME);
    ASSERT_THAT(rig.Tracked(), IsEmpty()) << "estimates do not wait for detection";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = rig.Raycasts->Raycast(Ray(c.origin, c.direction), TrackableType::PlaneEstimated);
        std::vector<std::string> ids;
        for (const auto& hit : hits) ids.push_back(hit.PlaneId);
        EXPECT_EQ(ids, c.planes);
        // The cases without hits end here, since the checks below read the first hit.
        if (hits.empty()) continue;
        EXPECT_LT(glm::distance(hits[0].HitPose.Position, c.firstPoint), 1e-4f);
        EXPECT_LT(glm::distance(hits[0].HitPose.Up(), c.firstUp), 1e-4f);
        // The distance is measured from the ray's origin to the hit point in scene units.
        EXPECT_NEAR(hits[0].Distance, glm::distance(c.origin, c.firstPoint), 1e-4f);
        EXPECT_EQ(hits[0].HitType, TrackableType::PlaneEstimated);
    }
}

TEST(ARTrackingTest, ScreenRaycastsUseTheMainCameraAndNeedATrackingSession) {
    Rig rig;
    // The centre of the screen looks straight along the camera's axis, so its ray ends at the
    // point the device faces.
    const Vector2 middle(static_cast<float>(rig.View->PixelWidth()) * 0.5f,
                         static_cast<float>(rig.View->PixelHeight()) * 0.5f);
    EXPECT_THAT(rig.Raycasts->Raycast(middle), IsEmpty()) << "no frame has run: not tracking yet";
    rig.Run(0.5);
    auto hits = rig.Raycasts->Raycast(middle);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].PlaneId, "table");
    EXPECT_NEAR(hits[0].HitPose.Position.y, -0.45f, 1e-4f);
    EXPECT_NEAR(hits[0].HitPose.Position.z, 1.2f, 1e-3f) << "the start pose looks at (0, -0.45, 1.2)";

    // Limits the hits to the outlines of tracked planes. After 0.5 seconds that is the table
    // alone.
    hits = rig.Raycasts->Raycast(middle, TrackableType::PlaneWithinPolygon);
    ASSERT_EQ(hits.size(), 1u) << "only the tracked table, not the untracked floor";
    EXPECT_EQ(hits[0].TrackableId, rig.Planes->Planes()[0]->TrackableId());

    // A stopped session blocks every type of hit, even for the table that was already tracked.
    rig.Session->SetEnabled(false);
    EXPECT_THAT(rig.Raycasts->Raycast(middle, TrackableType::AllPlanes), IsEmpty());
}

TEST(ARTrackingTest, DeviceLooksWhereItIsToldWithTheScreenTopUp) {
    struct Case {
        const char* name;
        Vector3 direction;
        Vector3 up;  // expected screen top
    };
    // The expected top is the part of world up at right angles to the view: for (1, -1, 0) it is
    // (1, 1, 0) normalised. Straight up and down have no such part, so a fixed forward or backward
    // top is expected.
    const Case cases[] = {
        {"ahead", {0, 0, 1}, VECTOR_UP},
        {"right and down", {1, -1, 0}, glm::normalize(Vector3(1, 1, 0))},
        {"straight down", {0, -1, 0}, VECTOR_FORWARD},
        {"straight up", {0, 1, 0}, -VECTOR_FORWARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion rotation = SimulatedDevice::LookRotation(c.direction);
        // The given direction need not have unit length, so it is normalised before the
        // comparison.
        EXPECT_LT(glm::distance(rotation * VECTOR_FORWARD, glm::normalize(c.direction)), 1e-5f);
        EXPECT_LT(glm::distance(rotation * VECTOR_UP, c.up), 1e-5f);
        // Left-handed: right = up × forward.
        EXPECT_LT(glm::distance(rotation * VECTOR_RIGHT, glm::cross(c.up, glm::normalize(c.direction))),
                  1e-5f);
    }
}

}  // namespace
}  // namespace Kelvo3D::Platform
