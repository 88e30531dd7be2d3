// Raycasts into a room of 200 figures (about 100k triangles), the way taps and drags query the
// scene: our Physics::Raycast (a hierarchy of the colliders' world boxes, then each collider's
// BVH; also right after a figure moves, when the boxes are rebuilt first) against
// brute force over the same world-space triangles, our BVH over all triangles as one mesh, and,
// when it is installed, Embree over the same triangles with the same front-face rule.
//
// Every variant's answers are checked against brute force before timing starts. Also the main
// camera lookup among the same objects, against the walk over every object it replaces.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Transform.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/physics/Bvh.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

#ifdef KELVO_BENCH_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

using namespace Kelvo3D::Platform;

constexpr int FIGURES = 200;
constexpr int RAYS = 4096;
constexpr float MAX_DISTANCE = 10.0f;

struct WorldTriangle {
    Vector3 A, EdgeB, EdgeC;
};

// Front faces only, as the colliders do: det > 0 when the ray comes at the face normal.
std::optional<float> BruteForce(const std::vector<WorldTriangle>& triangles, const Ray& ray, float maxDistance) {
    float best = maxDistance;
    bool found = false;
    for (const WorldTriangle& t : triangles) {
        const Vector3 p = glm::cross(ray.Direction, t.EdgeC);
        const float det = glm::dot(t.EdgeB, p);
        if (!(det > 0.0f)) continue;
        const Vector3 s = ray.Origin - t.A;
        const float u = glm::dot(s, p);
        if (u < 0.0f || u > det) continue;
        const Vector3 q = glm::cross(s, t.EdgeB);
        const float v = glm::dot(ray.Direction, q);
        if (v < 0.0f || u + v > det) continue;
        const float distance = glm::dot(t.EdgeC, q) / det;
        if (distance >= 0.0f && distance <= best) {
            best = distance;
            found = true;
        }
    }
    return found ? std::optional<float>(best) : std::nullopt;
}

#ifdef KELVO_BENCH_EMBREE
// Embree's geometric normal points the same way as ours; a hit on a back face is refused.
void CullBackFaces(const RTCFilterFunctionNArguments* args) {
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0) continue;
        const float facing = RTCRayN_dir_x(args->ray, args->N, i) * RTCHitN_Ng_x(args->hit, args->N, i) +
                             RTCRayN_dir_y(args->ray, args->N, i) * RTCHitN_Ng_y(args->hit, args->N, i) +
                             RTCRayN_dir_z(args->ray, args->N, i) * RTCHitN_Ng_z(args->hit, args->N, i);
        if (facing >= 0.0f) args->valid[i] = 0;
    }
}
#endif

struct Room {
    Host host;
    Transform* dragged = nullptr;  // a figure that the drag benchmark moves
    std::vector<Ray> rays;
    std::vector<WorldTriangle> triangles;
    std::unique_ptr<Bvh> flat;
    std::size_t triangleCount = 0;
#ifdef KELVO_BENCH_EMBREE
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
#endif

    Room() {
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> x(-3.0f, 3.0f), y(0.0f, 2.4f), z(-3.0f, 3.0f), size(0.15f, 0.4f),
            angle(0.0f, 360.0f);
        // About 500 triangles per figure: spheres 480, cylinders and pyramids 500.
        const std::shared_ptr<Mesh> shapes[] = {PrimitiveMeshes::Sphere(0.5f, 16, 16),
                                                PrimitiveMeshes::Cylinder(0.5f, 1.0f, 125),
                                                PrimitiveMeshes::Cone(0.5f, 1.0f, 250)};
        std::vector<Vector3> allVertices;
        std::vector<int> allIndices;
        for (int f = 0; f < FIGURES; ++f) {
            SceneObject& object = SceneObject::Create("figure");
            object.SetLayer(11);
            auto& transform = object.GetTransform();
            transform.SetLocalPosition(Vector3(x(random), y(random), z(random)));
            transform.SetLocalEulerAngles(Vector3(angle(random), angle(random), angle(random)));
            transform.SetLocalScale(Vector3(size(random)));
            auto& collider = object.AddComponent<MeshCollider>();
            if (f == 0) dragged = &transform;
            const auto& mesh = shapes[f % 3];
            collider.SetSharedMesh(mesh);
            const Matrix4 toWorld = transform.LocalToWorldMatrix();
            const auto indices = mesh->AllTriangles();
            const int base = static_cast<int>(allVertices.size());
            for (const Vector3& v : mesh->Vertices()) allVertices.emplace_back(toWorld * Vector4(v, 1.0f));
            for (int index : indices) allIndices.push_back(base + index);
        }
        triangleCount = allIndices.size() / 3;
        for (std::size_t t = 0; t < allIndices.size(); t += 3) {
            const Vector3 a = allVertices[allIndices[t]];
            triangles.push_back({a, allVertices[allIndices[t + 1]] - a, allVertices[allIndices[t + 2]] - a});
        }
        flat = std::make_unique<Bvh>(allVertices, allIndices);

        // A camera in a corner of the room looking at its centre, tapping random pixels.
        SceneObject& cameraObject = SceneObject::Create("camera");
        cameraObject.GetTransform().SetLocalPosition(Vector3(0.0f, 1.5f, -4.0f));
        cameraObject.GetTransform().SetLocalEulerAngles(Vector3(10.0f, 0.0f, 0.0f));
        Camera& camera = cameraObject.AddComponent<Camera>();
        camera.IsMain = true;
        camera.SetTargetSize(std::pair{1080, 1920});
        std::uniform_real_distribution<float> px(0.0f, 1080.0f), py(0.0f, 1920.0f);
        for (int r = 0; r < RAYS; ++r) rays.push_back(camera.ScreenPointToRay(Vector3(px(random), py(random), 0.0f)));

#ifdef KELVO_BENCH_EMBREE
        device = rtcNewDevice(nullptr);
        scene = rtcNewScene(device);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                               3 * sizeof(float), allVertices.size()));
        for (std::size_t i = 0; i < allVertices.size(); ++i)
            for (int c = 0; c < 3; ++c) vb[3 * i + c] = allVertices[i][c];
        auto* ib = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                  3 * sizeof(unsigned), triangleCount));
        for (std::size_t i = 0; i < allIndices.size(); ++i) ib[i] = static_cast<unsigned>(allIndices[i]);
        rtcSetGeometryIntersectFilterFunction(geometry, CullBackFaces);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
#endif
        Verify();
    }

    ~Room() {
#ifdef KELVO_BENCH_EMBREE
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
#endif
    }

#ifdef KELVO_BENCH_EMBREE
    std::optional<float> Embree(const Ray& ray) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rayHit{};
        rayHit.ray.org_x = ray.Origin.x;
        rayHit.ray.org_y = ray.Origin.y;
        rayHit.ray.org_z = ray.Origin.z;
        rayHit.ray.dir_x = ray.Direction.x;
        rayHit.ray.dir_y = ray.Direction.y;
        rayHit.ray.dir_z = ray.Direction.z;
        rayHit.ray.tnear = 0.0f;
        rayHit.ray.tfar = MAX_DISTANCE;
        rayHit.ray.mask = ~0u;
        rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rayHit);
        if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return std::nullopt;
        return rayHit.ray.tfar;
    }
#endif

    // A benchmark of wrong answers measures nothing: every variant must agree with brute force.
    void Verify() const {
        int hits = 0, mismatches = 0;
        int byVariant[3] = {0, 0, 0};
        for (const Ray& ray : rays) {
            const auto expected = BruteForce(triangles, ray, MAX_DISTANCE);
            hits += expected.has_value();
            auto same = [&](std::optional<float> actual) {
                if (actual.has_value() != expected.has_value()) return false;
                // Colliders test in each figure's own space; grazing rays turn that rounding
                // into distance differences of a few parts in 10^5.
                return !actual || std::abs(*actual - *expected) <= 1e-4f * *expected + 1e-5f;
            };
            const auto physics = Physics::Raycast(ray, MAX_DISTANCE);
            byVariant[0] += !same(physics ? std::optional<float>(physics->Distance) : std::nullopt);
            const auto flatHit = flat->Raycast(ray.Origin, ray.Direction, MAX_DISTANCE);
            byVariant[1] += !same(flatHit ? std::optional<float>(flatHit->Distance) : std::nullopt);
#ifdef KELVO_BENCH_EMBREE
            byVariant[2] += !same(Embree(ray));
#endif
        }
        mismatches = byVariant[0] + byVariant[1] + byVariant[2];
        std::fprintf(stderr,
                     "room: %d figures, %zu triangles, %d of %d rays hit; mismatches: physics %d, one BVH %d, "
                     "Embree %d\n",
                     FIGURES, triangleCount, hits, RAYS, byVariant[0], byVariant[1], byVariant[2]);
        if (mismatches > 0) std::abort();
    }
};

Room& TheRoom() {
    static Room room;
    return room;
}

void BM_BruteForce(benchmark::State& state) {
    Room& room = TheRoom();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BruteForce(room.triangles, room.rays[i++ % RAYS], MAX_DISTANCE));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BruteForce);

void BM_PhysicsRaycast(benchmark::State& state) {
    Room& room = TheRoom();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Physics::Raycast(room.rays[i++ % RAYS], MAX_DISTANCE));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PhysicsRaycast);

// A drag step: one figure moves, so the next raycast rebuilds the colliders' boxes first.
void BM_PhysicsRaycastAfterAMove(benchmark::State& state) {
    Room& room = TheRoom();
    const Vector3 home = room.dragged->LocalPosition();
    std::size_t i = 0;
    for (auto _ : state) {
        room.dragged->SetLocalPosition(home + Vector3(0.001f * static_cast<float>(i % 2), 0.0f, 0.0f));
        benchmark::DoNotOptimize(Physics::Raycast(room.rays[i++ % RAYS], MAX_DISTANCE));
    }
    room.dragged->SetLocalPosition(home);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PhysicsRaycastAfterAMove);

// The main camera among the 200 figures: the walk over every object that Camera::Main once
// made each call (the baseline), against Camera::Main.
void BM_MainCameraByWalkingTheScene(benchmark::State& state) {
    Room& room = TheRoom();
    for (auto _ : state) {
        Camera* found = nullptr;
        for (Camera* camera : room.host.FindObjectsOfType<Camera>())
            if (camera->IsMain && camera->IsActiveAndEnabled()) {
                found = camera;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MainCameraByWalkingTheScene);

void BM_CameraMain(benchmark::State& state) {
    TheRoom();
    for (auto _ : state) benchmark::DoNotOptimize(Camera::Main());
}
BENCHMARK(BM_CameraMain);

void BM_OneBvhOverAllTriangles(benchmark::State& state) {
    Room& room = TheRoom();
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& ray = room.rays[i++ % RAYS];
        benchmark::DoNotOptimize(room.flat->Raycast(ray.Origin, ray.Direction, MAX_DISTANCE));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_OneBvhOverAllTriangles);

#ifdef KELVO_BENCH_EMBREE
void BM_Embree(benchmark::State& state) {
    Room& room = TheRoom();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(room.Embree(room.rays[i++ % RAYS]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Embree);
#endif

// Baking cost: what a face edit pays every time it gives the collider the mesh again.
void BM_BakeFigureMesh(benchmark::State& state) {
    const auto mesh = PrimitiveMeshes::Cylinder(0.5f, 1.0f, 125);
    const auto indices = mesh->AllTriangles();
    for (auto _ : state) {
        Bvh bvh(mesh->Vertices(), indices);
        benchmark::DoNotOptimize(bvh.NodeCount());
    }
}
BENCHMARK(BM_BakeFigureMesh);

}  // namespace

BENCHMARK_MAIN();
