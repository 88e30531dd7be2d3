/*
 * Lets figure tests run without a window, pointer or network by replacing the creator's three
 * collaborators with scripted or recording ones. A test sets what the next raycast finds, drives
 * figures through Storage and Creator, then reads what reached Sync, History and Log.
 * FigureFixture wires these together around a live host, and FlatRecord supplies minimal records
 * to load.
 */
#pragma once
// A headless host with a camera, a programmable raycaster and a recording sync sink.

#include <optional>
#include <string>
#include <vector>

#include "figures/FigureActor.h"
#include "figures/FigureCreator.h"
#include "figures/FigureHistory.h"
#include "figures/FigureSync.h"
#include "figures/FiguresStorage.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Figures::Testing {

// A free one-triangle record of any mesh kind; with `withUvsAndNormals` its mesh is also whole
// for the record check, which wants one uv and one normal a vertex.
template <typename Record>
Record FlatRecord(const std::string& id, bool withUvsAndNormals = false) {
    Record record;
    record.Id = id;
    record.MaterialType = Document::KelvoMaterialType::Color3;
    record.SelectedByPlayerId = NO_PLAYER;
    record.Transform.LocalScale = {1, 1, 1};
    record.Renderer.Mesh.Vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The order 0, 2, 1 makes the face point up: (0,0,1) cross (1,0,0) is (0,1,0), which agrees
    // with the normals below.
    record.Renderer.Mesh.Triangles = {{{0, 2, 1}}};
    if (withUvsAndNormals) {
        record.Renderer.Mesh.Uvs = {0, 0, 1, 0, 0, 1};
        record.Renderer.Mesh.Normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    }
    return record;
}

// Answers exactly what a test tells it to.
class ScriptedRaycaster : public FigureRaycaster {
public:
    Platform::Camera* CameraObject = nullptr;
    // An answer stays in place until a test changes it, and the screen point asked about plays no
    // part. Left empty, it reads as a miss.
    std::optional<Platform::RaycastHit> NextHit;
    std::optional<Platform::Vector3> NextPlanePoint;
    std::optional<Platform::Plane> LastPlane;

    Platform::Camera* GetCamera() override { return CameraObject; }
    std::optional<Platform::RaycastHit> RaycastCollider(const Platform::Vector2&) override { return NextHit; }
    std::optional<Platform::Vector3> RaycastPlane(const Platform::Vector2&) override { return NextPlanePoint; }
    // Only records the plane. RaycastPlane does not compute from it, so a test must set
    // NextPlanePoint itself.
    void SetPlane(const Platform::Vector3& normal, const Platform::Vector3& point) override {
        LastPlane = Platform::Plane::FromNormalAndPoint(normal, point);
    }
};

class RecordingSync : public FigureSync {
public:
    struct MeshUpdate {
        std::string Id;
        // The count is kept instead of the vertices, so tests can tell that a mesh was sent and
        // how large it was, not its shape.
        std::size_t VertexCount;
        bool IsLast;
    };
    std::vector<MeshUpdate> MeshUpdates;
    std::vector<std::pair<float, bool>> TorusUpdates;

    void UpdateFigureMesh(const std::string& id, const std::vector<Platform::Vector3>& vertices, bool isLast) override {
        MeshUpdates.push_back({id, vertices.size(), isLast});
    }
    void UpdateTorusMesh(const std::string&, float radius2, bool isLast) override {
        TorusUpdates.emplace_back(radius2, isLast);
    }
};

class RecordingHistory : public FigureHistory {
public:
    std::vector<std::string> MeshEdits;
    std::vector<std::string> Creations;
    void RecordMeshEdit(const std::vector<FigureActor*>& figures) override {
        // Ids are copied rather than pointers kept, so the entries stay readable after a figure is
        // destroyed.
        for (auto* f : figures) MeshEdits.push_back(f->Id);
    }
    void RecordCreation(const std::vector<FigureActor*>& figures) override {
        for (auto* f : figures) Creations.push_back(f->Id);
    }
};

class FigureFixture {
public:
    FigureFixture() : Creator(Storage, FigureContext{&Raycaster, &Sync, &History}) {
        Platform::Log::SetConsoleEnabled(false);
        auto& cameraObject = Platform::SceneObject::Create("Main Camera");
        // The raycaster only borrows the camera; the component belongs to the scene object created
        // in the host.
        Raycaster.CameraObject = &cameraObject.AddComponent<Platform::Camera>();
        Raycaster.CameraObject->IsMain = true;
        cameraObject.GetTransform().SetPosition({0.0f, 0.5f, -1.0f});
    }

    // The index of the first triangle of `figure` whose three vertices satisfy `where`.
    template <typename Where>
    static int FindTriangle(const FigureActor& figure, Where where) {
        // AllTriangles is a flat index list with three entries a triangle, so a match at t = 6 is
        // triangle 2. Returns -1 when no triangle has all three vertices accepted.
        const auto& mesh = *figure.GetMesh();
        const auto triangles = mesh.AllTriangles();
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
            if (where(mesh.Vertices()[triangles[t]]) && where(mesh.Vertices()[triangles[t + 1]]) &&
                where(mesh.Vertices()[triangles[t + 2]]))
                return static_cast<int>(t / 3);
        return -1;
    }

    // Aims the scripted raycaster at triangle `triangle` of `figure` with a world normal.
    void AimAt(FigureActor& figure, int triangle, const Platform::Vector3& worldPoint,
               const Platform::Vector3& worldNormal) {
        Platform::RaycastHit hit;
        hit.Collider = figure.Collider();
        hit.TriangleIndex = triangle;
        hit.Point = worldPoint;
        hit.Normal = worldNormal;
        Raycaster.NextHit = hit;
    }

    // The declaration order matters. Members are built from top to bottom and destroyed in
    // reverse: the log sink and the host exist before any figure, and Creator comes last because
    // its constructor takes Storage and the addresses of the three doubles.
    Platform::CapturingLogSink Log;
    Platform::Host HostInstance;
    ScriptedRaycaster Raycaster;
    RecordingSync Sync;
    RecordingHistory History;
    FiguresStorage Storage;
    FigureCreator Creator;
};

}  // namespace Kelvo3D::Figures::Testing
