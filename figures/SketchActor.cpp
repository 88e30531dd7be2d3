/*
 * Makes sketch figures from outlines or records and handles dragging them. For an outline,
 * BuildFlatMesh finds the pose and fills the polygon in local coordinates, Extrude turns that into
 * a thin slab, and Create puts the slab on a scene object before SketchActor::Construct runs,
 * since that needs a mesh in place. For a record, the object starts without a mesh and
 * ConstructFromRecord has to supply it. During a drag, mesh updates go to Sync() with false as the
 * last argument, and EndDrag sends one with true.
 */
#include "figures/SketchActor.h"

#include <cmath>

#include "document/Guid.h"
#include "figures/EdgeUtility.h"
#include "figures/FigureMaterials.h"
#include "figures/FigureObject.h"
#include "figures/FigureSync.h"
#include "figures/Triangulator.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshBuilder.h"

namespace Kelvo3D::Figures {

namespace {

// Sketches share the catalogue's default material itself rather than a copy.
std::shared_ptr<Platform::Material> SketchMaterial() {
    // Without a catalogue default, each call makes its own plain material, so those sketches share
    // nothing.
    auto material = FigureMaterials::DefaultMaterial();
    if (!material) {
        material = std::make_shared<Platform::Material>();
        material->Name = "default";
    }
    return material;
}

// The shortest rotation taking the world up axis to `normal` (unit length).
Platform::Quaternion UpTo(const Platform::Vector3& normal) {
    // The quaternion (1 + d, cross product) has the direction of the half-angle rotation, so
    // normalising it is enough. For the normal (1, 0, 0), d is 0 and the cross product (0, 0, -1),
    // a quarter turn about z that takes up to +x. Near straight down both parts approach zero and
    // can't be normalised, so a half turn about the right axis is used instead.
    const float d = glm::dot(Platform::VECTOR_UP, normal);
    if (d < -0.999999f) return glm::angleAxis(glm::pi<float>(), Platform::VECTOR_RIGHT);
    const Platform::Vector3 axis = glm::cross(Platform::VECTOR_UP, normal);
    return glm::normalize(Platform::Quaternion(1.0f + d, axis.x, axis.y, axis.z));
}

Platform::Vector2 PlanarUv(const Platform::Vector3& p) { return {p.x, p.z}; }

}  // namespace

void SketchActor::Construct(const std::string& id, const FigureContext& context) {
    InitializeFigure(id, context, SketchMaterial());
    RefreshCollider();
    GetMesh()->MarkDynamic();
    AddOutline();
}

// ConstructFromRecord must come before GetMesh(), because the creator adds the mesh filter empty.
void SketchActor::Construct(const Document::KelvoSketchObject& record, const FigureContext& context) {
    InitializeFigure(record.Id, context, SketchMaterial());
    ConstructFromRecord(record);
    GetMesh()->MarkDynamic();
}

Document::KelvoSketchObject SketchActor::GetData(const std::string& id, const std::string& groupId,
                                                 bool usePreviousPosition) const {
    Document::KelvoSketchObject record;
    FillRecord(record, id, groupId, usePreviousPosition);
    return record;
}

void SketchActor::AppendRecord(Document::KelvoScene& scene, const std::string& id, const std::string& groupId,
                               bool usePreviousPosition) const {
    scene.KelvoSketches.push_back(GetData(id, groupId, usePreviousPosition));
}

void SketchActor::UpdateDrag(const Platform::Vector2& screenPoint) {
    // Nothing moves unless the drag is along VerticalSurface and the ray through the screen point
    // meets the drag plane; a miss leaves the mesh as the previous move left it.
    if (!_canDrag || !Context().Raycaster || _direction != FigureSelectionType::VerticalSurface) return;
    auto point = Context().Raycaster->RaycastPlane(screenPoint);
    if (!point) return;
    MovePolygonAlongVector(*point);
    Sync().UpdateFigureMesh(Id, _selectedVertices, false);
}

void SketchActor::EndDrag(const Platform::Vector2& screenPoint) {
    // Sent before the base class ends the drag, while _canDrag and _selectedVertices still
    // describe it.
    if (_canDrag && !_selectedVertices.empty()) Sync().UpdateFigureMesh(Id, _selectedVertices, true);
    FigureActor::EndDrag(screenPoint);
}

// ---- creation from an outline -------------------------------------------------------------

std::shared_ptr<Platform::Mesh> SketchActorCreator::BuildFlatMesh(const std::vector<Platform::Vector3>& points,
                                                                  const Platform::Vector3& inNormal,
                                                                  Platform::Quaternion& rotation,
                                                                  Platform::Vector3& center, std::string& error) {
    const float length = glm::length(inNormal);
    // A NaN length would pass the "less than" test, so finiteness is checked separately. Both
    // guard the division by length below.
    if (!std::isfinite(length) || length < 1e-6f) {
        error = "the surface normal has no direction";
        return nullptr;
    }
    if (points.empty()) {
        error = "the outline has no points";
        return nullptr;
    }
    Platform::Vector3 min = points.front();
    Platform::Vector3 max = points.front();
    for (const auto& p : points) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    // Both outputs are written before triangulation can still fail, so callers may use them only
    // when a mesh is returned. An outline spanning x 0 to 4 and z 2 to 6 at y = 1 has its centre
    // at (2, 1, 4); with an upward normal the corner (0, 1, 2) becomes local (-2, 0, -2).
    rotation = UpTo(inNormal / length);
    center = (min + max) * 0.5f;

    // Filled in the surface's own plane: on a level surface that is the world's x and z, and a
    // wall or a slope does not collapse its outline into a line.
    const Platform::Quaternion toLocal = glm::inverse(rotation);
    std::vector<Platform::Vector3> local;
    std::vector<Platform::Vector2> outline;
    local.reserve(points.size());
    outline.reserve(points.size());
    // The two lists stay in step, so the triangulator's indices into outline are valid for local
    // without remapping. Only x and z are triangulated; each vertex keeps its own local y.
    for (const auto& p : points) {
        local.push_back(toLocal * (p - center));
        outline.emplace_back(local.back().x, local.back().z);
    }
    const auto triangulation = Triangulator::Triangulate(outline);
    if (!triangulation.Ok()) {
        error = triangulation.Error;
        return nullptr;
    }
    // Counter-clockwise in (x, z) faces down with the host's winding; reversed it faces up.
    std::vector<int> triangles;
    triangles.reserve(triangulation.Triangles.size() * 3);
    for (const auto& [a, b, c] : triangulation.Triangles) triangles.insert(triangles.end(), {c, b, a});

    auto mesh = std::make_shared<Platform::Mesh>();
    mesh->SetVertices(std::move(local));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<Platform::Mesh> SketchActorCreator::Extrude(const Platform::Mesh& flat) {
    const auto& vertices = flat.Vertices();
    const auto& normals = flat.Normals();
    const auto triangles = flat.AllTriangles();
    const auto normalOf = [&](std::size_t i) { return i < normals.size() ? normals[i] : Platform::VECTOR_UP; };
    const Platform::Vector3 lift(0.0f, EXTRUSION_VALUE, 0.0f);

    Platform::MeshBuilder builder;
    // The bottom goes in first, so its vertices keep their flat-mesh indices and the triangles
    // need no offset. Swapping the first and third corner turns the faces downward.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        builder.AddVertex(vertices[i], -normalOf(i), PlanarUv(vertices[i]));
    // Written as t + 2 < size() because size() - 2 would wrap around for an empty list.
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        builder.AddTriangle(triangles[t + 2], triangles[t + 1], triangles[t]);

    const auto boundary = EdgeUtility::SortEdges(EdgeUtility::FindBoundaryEdges(EdgeUtility::GetEdges(triangles)));
    // Each quad runs from V2 up, across to V1 and down again. The corner order decides which way
    // the side faces, so V1 and V2 can't be swapped freely. The lift changes only y, so a lower
    // corner and the one above it share a uv.
    for (const auto& edge : boundary) {
        const Platform::Vector3 a = vertices[edge.V2()];
        const Platform::Vector3 b = vertices[edge.V2()] + lift;
        const Platform::Vector3 c = vertices[edge.V1()] + lift;
        const Platform::Vector3 d = vertices[edge.V1()];
        builder.AddQuad(a, b, c, d, {PlanarUv(a), PlanarUv(b), PlanarUv(c), PlanarUv(d)});
    }

    // Read only after the sides are in: it is the offset from a flat-mesh index to its copy in the
    // top face.
    const int top = builder.VertexCount();
    for (std::size_t i = 0; i < vertices.size(); ++i)
        builder.AddVertex(vertices[i] + lift, normalOf(i), PlanarUv(vertices[i] + lift));
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        builder.AddTriangle(top + triangles[t], top + triangles[t + 1], top + triangles[t + 2]);

    auto mesh = builder.Build();
    // Tangents depend on normals and uvs, so they are computed after the normals.
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    return mesh;
}

SketchActor* SketchActorCreator::Create(const std::vector<Platform::Vector3>& points, const Platform::Vector3& inNormal,
                                        const FigureContext& context, const std::optional<std::string>& idOthers) {
    const std::string id = idOthers ? *idOthers : Document::NewGuid();
    Platform::Quaternion rotation = Platform::IdentityQuaternion();
    Platform::Vector3 center(0.0f);
    std::string error;
    // The outline is filled before any scene object exists, so a refusal has nothing to remove.
    const auto flat = BuildFlatMesh(points, inNormal, rotation, center, error);
    if (!flat) {
        Platform::Log::Error("Sketch " + id + " was not made: its outline cannot be triangulated: " + error);
        return nullptr;
    }

    auto& object = Platform::SceneObject::Create(id);
    object.SetLayer(FIGURES_LAYER);
    object.GetTransform().SetRotation(rotation);
    object.GetTransform().SetPosition(center);
    object.AddComponent<Platform::MeshRenderer>();
    // The vertices are relative to center and rotation, so the mesh fits only the pose set above.
    // It must be in the filter before Construct, which refreshes the collider and marks the mesh
    // dynamic.
    object.AddComponent<Platform::MeshFilter>().SetSharedMesh(Extrude(*flat));
    object.AddComponent<Platform::MeshCollider>();
    auto& actor = object.AddComponent<SketchActor>();
    actor.Construct(id, context);
    return &actor;
}

SketchActor& SketchActorCreator::Create(const Document::KelvoSketchObject& record, const FigureContext& context) {
    // The renderer, filter and collider are added before the actor is constructed, as in the
    // outline version, but no pose or mesh is set here.
    return BuildFigureObject(record.Id, [&](Platform::SceneObject& object) -> SketchActor& {
        object.AddComponent<Platform::MeshRenderer>();
        object.AddComponent<Platform::MeshFilter>();
        object.AddComponent<Platform::MeshCollider>();
        auto& actor = object.AddComponent<SketchActor>();
        actor.Construct(record, context);
        return actor;
    });
}

}  // namespace Kelvo3D::Figures
