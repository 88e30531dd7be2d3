/*
 * Casts rays into small scenes and compares each hit's distance, normal, point, collider and
 * triangle data with values worked out by hand or found by asking colliders one at a time. A test
 * first makes a Host, which becomes the current one that new colliders join and raycasts search,
 * then adds cubes, changes them and casts. Table entries carry their change as a function, because
 * the scene it acts on does not exist until the entry runs in a Host of its own. The cache tests
 * cast before and after a change within one host, so that anything wrongly kept from the first
 * cast shows in the second.
 */
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Standby.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/physics/MeshCollider.h"

namespace Kelvo3D::Platform {
namespace {

// The numbers only have to differ, so that a mask made for one layer leaves out objects on the
// other.
constexpr int FIGURES = 11;
constexpr int SURFACES = 10;

// position is local to parent, so the parent's turn and scale apply to the cube as well; without a
// parent it is the world position. The reference belongs to the scene object and must not be used
// once a frame has freed that object.
MeshCollider& AddCube(const std::string& name, const Vector3& position, SceneObject* parent = nullptr) {
    SceneObject& object = SceneObject::Create(name, parent);
    object.SetLayer(FIGURES);
    object.GetTransform().SetLocalPosition(position);
    auto& collider = object.AddComponent<MeshCollider>();
    collider.SetSharedMesh(PrimitiveMeshes::Cube(1.0f));
    return collider;
}

// Makes collider follow a stand-by group that is on; the collider's link keeps the group alive.
std::shared_ptr<StandbyGroup> StandBy(MeshCollider& collider) {
    auto group = std::make_shared<StandbyGroup>();
    group->Set(true);
    collider.Standby.Follow(group);
    // Returned so that a case can switch the group off later. A case that drops the result still
    // has a group that is on, through the collider's link.
    return group;
}

// Every case starts from one unit cube centred at (0, 0, 3) on the figures layer, so a ray from
// the origin along +z meets its -z face at distance 2.5 with normal (0, 0, -1).
struct Scenery {
    // Not owned. The test sets it before Arrange runs, and it dangles once a frame has freed the
    // object.
    MeshCollider* Cube = nullptr;
};

// Holds no hit point, because the test derives that from the ray and Distance.
struct Expected {
    float Distance;
    Vector3 Normal;
    std::string Object;
};

struct RaycastCase {
    std::string Name;
    std::function<void(Scenery&)> Arrange;
    // An entry that writes {} in this place gets a default-constructed Ray, not this initialiser.
    // The table therefore relies on Ray's own default starting at the origin and looking along +z.
    Ray CastRay{Vector3(0.0f), VECTOR_FORWARD};
    float MaxDistance = 5.0f;
    int LayerMask = Physics::ALL_LAYERS;
    // Empty where the ray must miss.
    std::optional<Expected> Hit;
};

// The table is built before any Host exists, so entries must not create or capture scene objects
// here. Their functions reach the scene through Scenery and the host current when they run.
std::vector<RaycastCase> Cases() {
    // The limits 2.4 and 2.51 in the table lie on either side of this 2.5. Neither equals it,
    // since rounding would then decide the outcome.
    const Expected cubeFront{2.5f, {0, 0, -1}, "cube"};
    return {
        {"hit", [](Scenery&) {}, {}, 5.0f, Physics::ALL_LAYERS, cubeFront},
        {"miss", [](Scenery&) {}, Ray(Vector3(0.0f), VECTOR_RIGHT), 5.0f, Physics::ALL_LAYERS, std::nullopt},
        {"beyond the maximum distance", [](Scenery&) {}, {}, 2.4f, Physics::ALL_LAYERS, std::nullopt},
        {"just within the maximum distance", [](Scenery&) {}, {}, 2.51f, Physics::ALL_LAYERS, cubeFront},
        {"layer not in the mask", [](Scenery&) {}, {}, 5.0f, Physics::LayerMask(SURFACES), std::nullopt},
        {"layer in the mask", [](Scenery&) {}, {}, 5.0f, Physics::LayerMask(SURFACES) | Physics::LayerMask(FIGURES),
         cubeFront},
        {"inactive object", [](Scenery& s) { s.Cube->Object().SetActive(false); }, {}, 5.0f, Physics::ALL_LAYERS,
         std::nullopt},
        {"inactive parent",
         [](Scenery& s) {
             SceneObject& parent = SceneObject::Create("parent");
             s.Cube->Object().SetParent(&parent);
             // Switched off after the cube has joined it, so the change must reach a child already
             // in place. The cube's own flag stays on.
             parent.SetActive(false);
         },
         {}, 5.0f, Physics::ALL_LAYERS, std::nullopt},
        {"disabled collider", [](Scenery& s) { s.Cube->SetEnabled(false); }, {}, 5.0f, Physics::ALL_LAYERS,
         std::nullopt},
        {"collider enabled again",
         [](Scenery& s) {
             s.Cube->SetEnabled(false);
             s.Cube->SetEnabled(true);
         },
         {}, 5.0f, Physics::ALL_LAYERS, cubeFront},
        {"collider standing by", [](Scenery& s) { (void)StandBy(*s.Cube); }, {}, 5.0f, Physics::ALL_LAYERS,
         std::nullopt},
        {"its stand-by group off again",
         [](Scenery& s) {
             auto group = StandBy(*s.Cube);
             // Shows that the group really held the collider back. Without this, the final hit
             // would also pass if standing by had no effect.
             EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 5.0f).has_value());
             group->Set(false);
         },
         {}, 5.0f, Physics::ALL_LAYERS, cubeFront},
        {"no longer following a group that is on",
         [](Scenery& s) {
             auto group = StandBy(*s.Cube);
             // The group is still on and still held here, so the hit can return only because the
             // link was cut.
             s.Cube->Standby.Leave();
         },
         {}, 5.0f, Physics::ALL_LAYERS, cubeFront},
        {"destroyed object (before the end of the frame)", [](Scenery& s) { SceneObject::Destroy(s.Cube->Object()); },
         {}, 5.0f, Physics::ALL_LAYERS, std::nullopt},
        {"destroyed object (after the frame freed it)",
         [](Scenery& s) {
             SceneObject::Destroy(s.Cube->Object());
             // The tick ends the frame, which frees the destroyed object; s.Cube must not be
             // touched after it.
             Host::Current().Tick(1.0 / 60.0);
         },
         {}, 5.0f, Physics::ALL_LAYERS, std::nullopt},
        // Parent at (0, 0, 4), turned 90° about y (its +x points along world -z) and stretched 2×
        // along its own x. The child cube sits at parent-local (0.5, 0, 0): parent-local x in
        // [0, 1], stretched to [0, 2], lands on world z in [2, 4]. Its +x face (child-local)
        // meets the ray at world distance 2, facing -z.
        {"rotated and scaled parent",
         [](Scenery& s) {
             // Raycasts ignore a destroyed object at once, so the child added below is the only
             // thing left to hit.
             SceneObject::Destroy(s.Cube->Object());
             SceneObject& parent = SceneObject::Create("parent");
             parent.GetTransform().SetLocalPosition(Vector3(0, 0, 4));
             parent.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), VECTOR_UP));
             parent.GetTransform().SetLocalScale(Vector3(2, 1, 1));
             AddCube("child", Vector3(0.5f, 0, 0), &parent);
         },
         {}, 5.0f, Physics::ALL_LAYERS, Expected{2.0f, {0, 0, -1}, "child"}},
        {"edited mesh not given again is stale",
         [](Scenery& s) {
             auto vertices = s.Cube->SharedMesh()->Vertices();
             for (auto& v : vertices) v.z += 1.0f;
             // The collider goes on using the shape it took when the mesh was given, so the face
             // is still met at 2.5 although the vertices now lie 1 farther away.
             s.Cube->SharedMesh()->SetVertices(vertices);
         },
         {}, 5.0f, Physics::ALL_LAYERS, cubeFront},
        {"edited mesh given again is baked anew",
         [](Scenery& s) {
             auto vertices = s.Cube->SharedMesh()->Vertices();
             for (auto& v : vertices) v.z += 1.0f;
             s.Cube->SharedMesh()->SetVertices(vertices);
             // Giving the same pointer again must not be skipped as no change: this call is what
             // makes the collider take in the edited vertices, moving the hit from 2.5 to 3.5.
             s.Cube->SetSharedMesh(s.Cube->SharedMesh());
         },
         {}, 5.0f, Physics::ALL_LAYERS, Expected{3.5f, {0, 0, -1}, "cube"}},
        {"empty mesh", [](Scenery& s) { s.Cube->SetSharedMesh(std::make_shared<Mesh>()); }, {}, 5.0f,
         Physics::ALL_LAYERS, std::nullopt},
        {"no mesh", [](Scenery& s) { s.Cube->SetSharedMesh(nullptr); }, {}, 5.0f, Physics::ALL_LAYERS, std::nullopt},
        {"ray from inside", [](Scenery&) {}, Ray(Vector3(0, 0, 3), VECTOR_FORWARD), 5.0f, Physics::ALL_LAYERS,
         std::nullopt},
        {"nearest of two, the nearer registered last",
         [](Scenery&) { AddCube("near", Vector3(0, 0, 1.5f)); }, {}, 5.0f, Physics::ALL_LAYERS,
         Expected{1.0f, {0, 0, -1}, "near"}},
        {"nearer one masked out",
         [](Scenery&) { AddCube("near", Vector3(0, 0, 1.5f)).Object().SetLayer(SURFACES); }, {}, 5.0f,
         Physics::LayerMask(FIGURES), cubeFront},
    };
}

TEST(PhysicsTest, RaycastCases) {
    for (const RaycastCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // A new host for each case, so nothing one case leaves behind can be hit in the next.
        Host host;
        Scenery scenery;
        scenery.Cube = &AddCube("cube", Vector3(0, 0, 3));
        c.Arrange(scenery);
        const auto hit = Physics::Raycast(c.CastRay, c.MaxDistance, c.LayerMask);
        // Both sides must agree before either is dereferenced. A mismatch ends the whole test, so
        // the cases after it do not run.
        ASSERT_EQ(hit.has_value(), c.Hit.has_value());
        if (!hit) continue;
        EXPECT_NEAR(hit->Distance, c.Hit->Distance, 1e-5f);
        EXPECT_LT(glm::length(hit->Normal - c.Hit->Normal), 1e-5f);
        EXPECT_LT(glm::length(hit->Point - c.CastRay.GetPoint(c.Hit->Distance)), 1e-5f);
        ASSERT_NE(hit->Collider, nullptr);
        // Compared by name because some cases expect an object that Arrange created, to which the
        // table can hold no pointer.
        EXPECT_EQ(hit->Collider->Object().Name(), c.Hit->Object);
    }
}

// An AR plane or the working plane: a ray from the camera above meets it, one from beneath
// passes through.
TEST(PhysicsTest, UpFacingQuadIsHitFromAboveOnly) {
    Host host;
    SceneObject& plane = SceneObject::Create("plane");
    plane.SetLayer(SURFACES);
    plane.GetTransform().SetLocalPosition(Vector3(0, -1, 0));
    plane.AddComponent<MeshCollider>().SetSharedMesh(PrimitiveMeshes::Quad(4.0f, 4.0f));

    // Falling 1 from y = 0 to the plane at y = -1 carries the ray 0.2 along z, from 0.5 to 0.7.
    // Normalising the direction does not change where it lands.
    const auto above = Physics::Raycast(Ray(Vector3(0.5f, 0, 0.5f), Vector3(0, -1, 0.2f)), 5.0f,
                                        Physics::LayerMask(SURFACES));
    ASSERT_TRUE(above.has_value());
    EXPECT_NEAR(above->Point.y, -1.0f, 1e-6f);
    EXPECT_NEAR(above->Point.z, 0.7f, 1e-6f);
    EXPECT_EQ(above->Normal, VECTOR_UP);
    // Starts 1 below the plane, well within the limit and with no mask, so only the quad's facing
    // can explain the miss.
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, -2, 0), VECTOR_UP), 5.0f).has_value());
}

// Face edits take the triangle and the weights of a hit back into the mesh: they must describe
// the world point, and the normal must be that triangle's face, also through a skewing parent.
TEST(PhysicsTest, TriangleIndexBarycentricAndNormalDescribeTheHitFace) {
    Host host;
    SceneObject& parent = SceneObject::Create("parent");
    parent.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3(10, 30, 0)));
    parent.GetTransform().SetLocalScale(Vector3(1.5f, 0.5f, 2.0f));
    MeshCollider& collider = AddCube("child", Vector3(0.2f, 0.1f, 0.0f), &parent);
    // Turning the child inside an unevenly scaled parent shears the cube in world space. A normal
    // transformed like an ordinary direction would then no longer be perpendicular to its face.
    collider.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3(0, 0, 25)));
    // A copy of the matrix, so it has to be taken after the last transform change above.
    const Matrix4 toWorld = collider.GetTransform().LocalToWorldMatrix();
    const auto& mesh = *collider.SharedMesh();
    const auto triangles = mesh.AllTriangles();

    int hits = 0;
    for (const Vector3& direction : {Vector3(0, 0, 1), Vector3(0.3f, -0.2f, 1), Vector3(-1, 0.1f, 0.2f), Vector3(0, 1, 0)}) {
        const Vector3 target = collider.GetTransform().Position();
        // Starts 4 from the cube's centre and aims at it. With scales of at most 2, no corner is
        // farther than 2 × 0.87 = 1.74 from the centre, so the ray begins outside and must cross a
        // face within the limit of 5.
        const Ray ray(target - glm::normalize(direction) * 4.0f, direction);
        const auto hit = Physics::Raycast(ray, 5.0f);
        ASSERT_TRUE(hit.has_value());
        ++hits;
        ASSERT_GE(hit->TriangleIndex, 0);
        Vector3 corners[3];
        // The index list holds three entries per triangle: triangle 5 uses entries 15, 16 and 17.
        // The weights x, y and z belong to these corners in the same order. The fourth component 1
        // lets the matrix's translation apply.
        for (int c = 0; c < 3; ++c)
            corners[c] = Vector3(toWorld * Vector4(mesh.Vertices()[triangles[3 * hit->TriangleIndex + c]], 1.0f));
        const Vector3 rebuilt =
            hit->Barycentric.x * corners[0] + hit->Barycentric.y * corners[1] + hit->Barycentric.z * corners[2];
        EXPECT_LT(glm::length(rebuilt - hit->Point), 1e-5f);
        // The scales above are all positive, so the winding survives the trip to world space and
        // this cross product keeps pointing out of the cube.
        const Vector3 face = glm::normalize(glm::cross(corners[1] - corners[0], corners[2] - corners[0]));
        EXPECT_LT(glm::length(hit->Normal - face), 1e-5f);
        EXPECT_LT(glm::dot(hit->Normal, ray.Direction), 0.0f);
        // The Ray constructor normalised the direction, so Distance must be a length in world
        // units even though the collider itself is scaled.
        EXPECT_NEAR(hit->Distance, glm::length(hit->Point - ray.Origin), 1e-5f);
    }
    EXPECT_EQ(hits, 4);
}

TEST(PhysicsTest, RaycastsSeeOnlyTheCurrentHostsColliders) {
    Host first;
    AddCube("cube", Vector3(0, 0, 3));
    {
        // Creating this host makes it current, and the end of the block makes the first one
        // current again with its collider still listed.
        Host second;
        EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 5.0f).has_value());
    }
    EXPECT_TRUE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 5.0f).has_value());
}

// The collider joins the host current when it is enabled, and may outlive that host.
TEST(PhysicsTest, AColliderEnabledUnderAHostNowGoneLeavesItsListSafely) {
    Host first;
    MeshCollider& cube = AddCube("cube", Vector3(0, 0, 3));
    cube.Object().SetActive(false);
    {
        Host second;
        // Activating enables the collider while the second host is current, so it joins that
        // host's list and not the first one's. That host is then destroyed with the collider still
        // active.
        cube.Object().SetActive(true);
    }
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 5.0f).has_value());
    // Leaving must cope with the list's host being gone. Activating afterwards joins the first
    // host, which is current again, and only then does its raycast find the cube.
    cube.Object().SetActive(false);
    cube.Object().SetActive(true);
    EXPECT_TRUE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 5.0f).has_value());
}

TEST(PhysicsTest, UnnormalisedOrDegenerateRays) {
    Host host;
    AddCube("cube", Vector3(0, 0, 3));
    Ray longRay;
    longRay.Direction = Vector3(0, 0, 10);  // set directly, bypassing the normalising constructor
    const auto hit = Physics::Raycast(longRay, 5.0f);
    ASSERT_TRUE(hit.has_value());
    // Physics answers in world units whatever the direction's length. In units of the direction,
    // as Bvh reports distances, this would be 2.5 / 10 = 0.25.
    EXPECT_FLOAT_EQ(hit->Distance, 2.5f);

    Ray zero;
    // Has no length to divide by, so normalising it would give NaN; the cast must report a miss
    // instead.
    zero.Direction = Vector3(0.0f);
    EXPECT_FALSE(Physics::Raycast(zero, 5.0f).has_value());
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), -1.0f).has_value());
    // Every ordered comparison with NaN is false, so a check that only rejects distances greater
    // than the limit would let every hit through.
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), std::nanf("")).has_value());
}

TEST(MeshColliderTest, WorldBoundsFollowTheTransform) {
    Host host;
    MeshCollider& collider = AddCube("cube", Vector3(1, 2, 3));
    collider.GetTransform().SetLocalScale(Vector3(2, 1, 1));
    collider.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), VECTOR_UP));
    const Bounds bounds = collider.WorldBounds();
    EXPECT_LT(glm::length(bounds.Center - Vector3(1, 2, 3)), 1e-5f);
    // The stretched cube measures (2, 1, 1), and a quarter turn about y swaps x and z, giving (1,
    // 1, 2). The centre stays put because the mesh is centred on its own origin.
    EXPECT_LT(glm::length(bounds.Size() - Vector3(1, 1, 2)), 1e-5f);

    collider.SetSharedMesh(nullptr);
    EXPECT_EQ(collider.WorldBounds().Size(), Vector3(0.0f));
    // Runs straight through the space the cube filled a moment ago, so a shape kept after the mesh
    // was cleared would show as a hit.
    EXPECT_FALSE(collider.Raycast(Ray(Vector3(1, 2, 0), VECTOR_FORWARD), 5.0f).has_value());
}

// Raycasts keep the colliders' world boxes and matrices between calls: after each change below,
// the very next raycast must see the scene as it is now, never as the previous raycast found it.
struct CacheCase {
    std::string Name;
    std::function<void(MeshCollider& cube, SceneObject& holder)> Change;
    std::optional<float> Distance;  // along +z from the origin, after the change
};

TEST(PhysicsCacheTest, TheNextRaycastSeesEveryChange) {
    // Each distance is that of the cube's new front: at z = 5 it is 5 - 0.5 = 4.5, and scaled by 3
    // it is 3 - 1.5 = 1.5. Turned by 45° the cube meets the ray with an edge, half a diagonal or
    // √0.5 ≈ 0.707 before the centre, so about 2.293. Reparenting with false keeps the local
    // position, so under the holder the front is at 2 + 3 - 0.5 = 4.5.
    const std::vector<CacheCase> cases = {
        {"moved along the ray", [](MeshCollider& c, SceneObject&) { c.GetTransform().SetLocalPosition({0, 0, 5}); }, 4.5f},
        {"moved off the ray", [](MeshCollider& c, SceneObject&) { c.GetTransform().SetLocalPosition({3, 0, 3}); },
         std::nullopt},
        {"world position set", [](MeshCollider& c, SceneObject&) { c.GetTransform().SetPosition({0, 0, 4}); }, 3.5f},
        {"scaled", [](MeshCollider& c, SceneObject&) { c.GetTransform().SetLocalScale(Vector3(3.0f)); }, 1.5f},
        {"scaled to nothing", [](MeshCollider& c, SceneObject&) { c.GetTransform().SetLocalScale({1, 1, 0}); },
         std::nullopt},
        {"turned", [](MeshCollider& c, SceneObject&) { c.GetTransform().SetLocalEulerAngles({0, 45, 0}); },
         3.0f - std::sqrt(0.5f)},
        {"parent moved",
         [](MeshCollider& c, SceneObject&) { c.Object().Parent()->GetTransform().SetLocalPosition({0, 0, 1}); }, 3.5f},
        {"reparented", [](MeshCollider& c, SceneObject& h) { c.Object().SetParent(&h, false); }, 4.5f},
        {"new mesh", [](MeshCollider& c, SceneObject&) { c.SetSharedMesh(PrimitiveMeshes::Cube(2.0f)); }, 2.0f},
        {"no mesh", [](MeshCollider& c, SceneObject&) { c.SetSharedMesh(nullptr); }, std::nullopt},
        {"disabled", [](MeshCollider& c, SceneObject&) { c.SetEnabled(false); }, std::nullopt},
        {"object inactive", [](MeshCollider& c, SceneObject&) { c.Object().SetActive(false); }, std::nullopt},
        {"other layer", [](MeshCollider& c, SceneObject&) { c.Object().SetLayer(SURFACES); }, std::nullopt},
        {"destroyed", [](MeshCollider& c, SceneObject&) { SceneObject::Destroy(c.Object()); }, std::nullopt},
    };
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Host host;
        // The cube hangs under a parent at the origin; `holder` is another parent, two units on.
        SceneObject& parent = SceneObject::Create("parent");
        SceneObject& holder = SceneObject::Create("holder");
        holder.GetTransform().SetLocalPosition({0, 0, 2});
        MeshCollider& cube = AddCube("cube", {0, 0, 3}, &parent);
        // Never on the ray, so it is never the answer, but it leaves a collider in the scene when
        // the cube drops out.
        AddCube("aside", {5, 0, 3});
        // This first cast makes Physics store its boxes and matrices; without it there would be
        // nothing outdated for the second cast to use. The mask is what turns the layer change
        // into a miss.
        const auto before = Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 10.0f, Physics::LayerMask(FIGURES));
        ASSERT_TRUE(before.has_value());
        EXPECT_NEAR(before->Distance, 2.5f, 1e-4f);
        c.Change(cube, holder);
        const auto after = Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 10.0f, Physics::LayerMask(FIGURES));
        ASSERT_EQ(after.has_value(), c.Distance.has_value());
        if (after) {
            EXPECT_NEAR(after->Distance, *c.Distance, 1e-4f);
            EXPECT_EQ(after->Collider, &cube);
        }
    }
}

TEST(PhysicsCacheTest, ANewColliderIsHitAndEachHostSeesItsOwn) {
    Host host;
    AddCube("far", {0, 0, 6});
    // Cast before the nearer cube exists, so the state kept from it knows only the far one, whose
    // face is at 6 - 0.5 = 5.5.
    EXPECT_NEAR(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 10.0f)->Distance, 5.5f, 1e-4f);
    MeshCollider& near = AddCube("near", {0, 0, 3});
    const auto hit = Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 10.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Collider, &near);
    {
        Host other;
        EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 10.0f).has_value());
        AddCube("other", {0, 0, 8});
        EXPECT_NEAR(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 10.0f)->Distance, 7.5f, 1e-4f);
    }
    // The casts under the other host must not have replaced what this host's raycast searches.
    EXPECT_EQ(Physics::Raycast(Ray(Vector3(0.0f), VECTOR_FORWARD), 10.0f)->Collider, &near);
}

// Many colliders in the hierarchy of boxes: every answer as one collider at a time would give.
TEST(PhysicsCacheTest, ManyCollidersAgreeWithEachColliderAlone) {
    Host host;
    std::vector<MeshCollider*> colliders;
    // Ten columns, six rows and five layers: cube 299 lands at (5.4, 3.0, 10.8). Steps of 1.2 and
    // 1.7 leave gaps between the unit cubes, so rays can slip through to the layers behind.
    for (int i = 0; i < 300; ++i)
        colliders.push_back(&AddCube("cube" + std::to_string(i),
                                     {static_cast<float>(i % 10) * 1.2f - 5.4f, static_cast<float>((i / 10) % 6) * 1.2f - 3.0f,
                                      4.0f + static_cast<float>(i / 60) * 1.7f}));
    // Round 0 casts at the grid as built, round 1 after every cube has shifted, and round 2 after
    // the last cube has come to the front.
    for (int round = 0; round < 3; ++round) {
        for (int r = 0; r < 200; ++r) {
            // Sine and cosine at unrelated rates spread the rays without a random generator. z
            // stays 1, so each one heads towards the grid.
            const Vector3 direction(std::sin(r * 0.37f) * 0.6f, std::cos(r * 0.53f) * 0.45f, 1.0f);
            const Ray ray(Vector3(0.0f), direction);
            std::optional<RaycastHit> expected;
            for (MeshCollider* collider : colliders)
                if (auto hit = collider->Raycast(ray, 20.0f))
                    if (!expected || hit->Distance < expected->Distance) expected = hit;
            const auto got = Physics::Raycast(ray, 20.0f);
            ASSERT_EQ(got.has_value(), expected.has_value()) << "ray " << r;
            if (got) {
                EXPECT_FLOAT_EQ(got->Distance, expected->Distance) << "ray " << r;
                // Equal distances on one ray mean the same point, and the cubes never touch, so
                // there is one nearest collider and pointers can be compared.
                EXPECT_EQ(got->Collider, expected->Collider) << "ray " << r;
            }
        }
        // Then every cube moves, and the same must hold against the new places; then one cube
        // moves from the far back to the front, away from where the hierarchy first put it.
        if (round == 0)
            for (MeshCollider* collider : colliders)
                collider->GetTransform().SetLocalPosition(collider->GetTransform().LocalPosition() + Vector3(0.35f, -0.2f, 0.5f));
        else
            colliders.back()->GetTransform().SetLocalPosition({0.2f, 0.1f, 2.0f});
    }
}

}  // namespace
}  // namespace Kelvo3D::Platform
