/*
 * Runs a figure that can be shown, selected and reshaped: drawing, collision and editing share the
 * mesh in its filter, and the collider is handed that mesh again after its vertices change.
 * InitializeFigure comes first, since it stores the components and the default material.
 * Highlights and see-through looks only replace what the renderer shows; _currentMaterial keeps
 * the look to go back to. A face edit starts in BeginDrag, which copies the mesh data and picks
 * the face, goes on through the MovePolygon methods, which shift a fresh copy each time, and ends
 * in EndDrag, which joins the submeshes and records the edit.
 */
#include "figures/FigureActor.h"

// Sections: set-up and records · selection · materials and looks · transform · face edit.

#include <array>
#include <cmath>

#include "document/KelvoSceneFormatHelper.h"
#include "figures/FigureHistory.h"
#include "figures/FigureMaterials.h"
#include "figures/FigureSync.h"
#include "figures/MeshUtility.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

using Platform::Quaternion;
using Platform::Vector2;
using Platform::Vector3;

// ---- set-up and records ------------------------------------------------------------------

void FigureActor::InitializeFigure(const std::string& id, const FigureContext& context,
                                   std::shared_ptr<Platform::Material> material) {
    Id = id;
    _context = context;
    auto& object = Object();
    // Components already on the object are reused and only the absent ones are added, so running
    // this on a prepared object does not give it a second collider, renderer or filter.
    _collider = object.GetComponent<Platform::MeshCollider>();
    if (!_collider) _collider = &object.AddComponent<Platform::MeshCollider>();
    _renderer = object.GetComponent<Platform::MeshRenderer>();
    if (!_renderer) _renderer = &object.AddComponent<Platform::MeshRenderer>();
    _meshFilter = object.GetComponent<Platform::MeshFilter>();
    if (!_meshFilter) _meshFilter = &object.AddComponent<Platform::MeshFilter>();
    // An empty mesh stands in until a record or a builder fills it, while a mesh the filter
    // already has is kept.
    if (!_meshFilter->SharedMesh()) _meshFilter->SetSharedMesh(std::make_shared<Platform::Mesh>());
    _matDefault = material;
    _currentMaterial = material;
    _renderer->SetMaterial(material);
    object.SetLayer(FIGURES_LAYER);
}

// The order matters: the collider needs the mesh that was just read, and selection comes last
// because it uses the outline component, the group id and the current material set by the steps
// before it.
void FigureActor::ConstructFromRecord(const Document::KelvoAssetObject& record) {
    Document::KelvoSceneFormatHelper::SetMeshAndMaterials(record.Renderer, *_meshFilter);
    Document::KelvoSceneFormatHelper::SetTransform(record.Transform, GetTransform());
    RefreshCollider();
    MaterialType = record.MaterialType;
    std::shared_ptr<Platform::Material> material;
    if (FigureMaterials::TryGetMaterial(record.MaterialType, material)) SetMaterial(record.MaterialType, material);
    // SetMaterial has moved the old type into PreviousMaterial, or was skipped when the lookup
    // failed; either way a restored figure starts with both types equal.
    PreviousMaterial = record.MaterialType;
    AddOutline();
    GroupId = record.GroupId;
    SetSelection(record.Selected, record.SelectedByPlayerId);
}

void FigureActor::FillRecord(Document::KelvoAssetObject& record, const std::string& id, const std::string& groupId,
                             bool usePreviousPosition) const {
    using Document::KelvoSceneFormatHelper;
    // The record is made from a clone, so that clearing the name does not rename the live mesh. A
    // figure without a mesh is written with an empty one.
    auto copy = MeshExtension::Clone(GetMesh().get());
    if (!copy) copy = std::make_shared<Platform::Mesh>();
    copy->Name.clear();
    const auto& transform = GetTransform();
    record.Id = id.empty() ? Id : id;
    record.MaterialType = MaterialType;
    record.Transform = usePreviousPosition
                           ? KelvoSceneFormatHelper::GetKelvoTransform(PreviousPosition, transform.EulerAngles(),
                                                                       transform.LossyScale())
                           : KelvoSceneFormatHelper::GetKelvoTransform(transform);
    record.Renderer = KelvoSceneFormatHelper::GetKelvoRenderer(*copy);
    record.Selected = _selected;
    record.SelectedByPlayerId = SelectedByPlayerId;
    // Empty arguments mean the figure's own ids; a caller passes others to write the same figure
    // under a new identity or group.
    record.GroupId = groupId.empty() ? GroupId : groupId;
}

void FigureActor::OnStart() { PreviousPosition = GetTransform().Position(); }

void FigureActor::AddOutline() {
    if (!_outline) _outline = Object().GetComponent<FigureActorOutline>();
    if (!_outline) _outline = &Object().AddComponent<FigureActorOutline>();
    // An outline added after the figure began to follow a standby group has missed that call, so
    // the current group is passed on once more.
    if (_followsStandby) FollowStandby(_book ? _book->Group() : nullptr);
}

void FigureActor::FollowStandby(std::shared_ptr<const Platform::StandbyGroup> group) {
    _followsStandby = group != nullptr;
    if (_renderer) {
        std::shared_ptr<Platform::Material> seeThrough =
            group && SeeThroughWhenAside() ? FigureMaterials::TransparentMaterial() : nullptr;
        // The renderer gets the group only together with a see-through material; without one, both
        // are null and its look does not follow the group, though the outline and collider still
        // do.
        auto followed = seeThrough ? group : nullptr;
        _renderer->SetStandby(std::move(followed), std::move(seeThrough));
    }
    if (_outline) _outline->FollowStandby(group);
    if (_collider) {
        if (group) {
            // This is the last use of the group, so it can be moved here; the renderer and the
            // outline were given their copies above.
            _collider->Standby.Follow(std::move(group));
        } else {
            _collider->Standby.Leave();
        }
    }
}

const std::shared_ptr<Platform::Mesh>& FigureActor::GetMesh() const {
    // A lasting null pointer lets the method return a reference even before there is a filter.
    // Callers test the result for null.
    static const std::shared_ptr<Platform::Mesh> none;
    return _meshFilter ? _meshFilter->SharedMesh() : none;
}

void FigureActor::RefreshCollider() {
    if (_collider) _collider->SetSharedMesh(GetMesh());
}

FigureSync& FigureActor::Sync() const { return _context.Sync ? *_context.Sync : FigureSync::Offline(); }

// ---- selection ---------------------------------------------------------------------------

void FigureActor::SetSelection(bool isSelect, int playerId) {
    // Stored before the switch because the outline shown by SetSelected takes its player from
    // here. On deselection SetSelected replaces it with NO_PLAYER, whatever was passed in.
    SelectedByPlayerId = playerId;
    SetSelected(isSelect);
}

void FigureActor::SetSelected(bool selected) {
    NoteLooksChange();
    _selected = selected;
    if (selected && _book) _book->Engage(*this);
    Object().SetLayer(FIGURES_LAYER);
    if (selected) {
        ShowSelectionOutline();
    } else {
        SelectedByPlayerId = NO_PLAYER;
        if (_outline) _outline->SetActiveOutline(false, NO_PLAYER, false);
        CombineSubMeshes();
    }
}

void FigureActor::ShowSelectionOutline() {
    NoteLooksChange();
    if (_outline) _outline->SetActiveOutline(true, SelectedByPlayerId, Grouped());
}

void FigureActor::CombineSubMeshes() {
    NoteLooksChange();
    const auto& mesh = GetMesh();
    if (!mesh) return;
    // The triangles are taken out as a copy before the submesh count changes, so that the list put
    // into submesh 0 holds those of the former submeshes too.
    std::vector<int> all = mesh->AllTriangles();
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(std::move(all), 0);
    RecalculateMesh();
    // One submesh needs one material slot, so this also takes away the highlight that
    // SelectPolygon put on the picked face.
    if (_renderer) _renderer->SetMaterial(_currentMaterial);
}

// ---- materials and looks -----------------------------------------------------------------

void FigureActor::SetEditMode() {
    NoteLooksChange();
    if (_outline) _outline->SetActiveOutline(false, NO_PLAYER, false);
    if (_collider) _collider->SetEnabled(true);
    CombineSubMeshes();
}

void FigureActor::FillMaterialSlots(const std::shared_ptr<Platform::Material>& material) {
    NoteLooksChange();
    if (_renderer) _renderer->FillMaterials(material);
}

void FigureActor::SetMaterial(Document::KelvoMaterialType materialType, std::shared_ptr<Platform::Material> material) {
    PreviousMaterial = MaterialType;
    MaterialType = materialType;
    // A missing resource leaves the figure in its own default look.
    _currentMaterial = material ? material : _matDefault;
    FillMaterialSlots(_currentMaterial);
}

// Looks the material up itself. If that fails, the present look stays, whereas the overload that
// is given a material falls back to _matDefault on null.
void FigureActor::SetMaterial(Document::KelvoMaterialType materialType) {
    PreviousMaterial = MaterialType;
    MaterialType = materialType;
    std::shared_ptr<Platform::Material> material;
    if (!FigureMaterials::TryGetMaterial(materialType, material) || !material) return;
    _currentMaterial = material;
    FillMaterialSlots(_currentMaterial);
}

void FigureActor::SetInactive() {
    NoteLooksChange();
    SetTransparent();
    if (_collider) _collider->SetEnabled(false);
}

void FigureActor::SetActive() {
    NoteLooksChange();
    SetOpaque();
    if (_collider) _collider->SetEnabled(true);
}

void FigureActor::SetOpaqueAndOutline() {
    NoteLooksChange();
    SetOpaque();
    // SetOpaque has already shown the outline of a selected figure, so only an unselected one is
    // left to handle here.
    if (!_selected && _outline) _outline->SetActiveOutline(true, SelectedByPlayerId, Grouped());
}

void FigureActor::SetGroupOutline() {
    NoteLooksChange();
    if (_outline) _outline->SetActiveOutline(true, SelectedByPlayerId, true);
}

void FigureActor::SetTransparent() {
    NoteLooksChange();
    if (_outline) _outline->SetActiveOutline(false, NO_PLAYER, false);
    // Fills the slots without changing _currentMaterial, which is how SetOpaque can bring the
    // former look back.
    if (auto transparent = FigureMaterials::TransparentMaterial()) FillMaterialSlots(transparent);
}

void FigureActor::SetOpaque() {
    NoteLooksChange();
    FillMaterialSlots(_currentMaterial);
    if (_selected) ShowSelectionOutline();
}

// ---- transform -----------------------------------------------------------------------------

void FigureActor::SetBasisPosition(const Vector3& point) {
    GetTransform().SetPosition(point);
    // The remembered position moves along, so a record filled with usePreviousPosition gives this
    // point and not the one before it.
    PreviousPosition = point;
}

void FigureActor::CacheTransform() {
    const auto& transform = GetTransform();
    PreviousPosition = transform.Position();
    PreviousRotation = transform.Rotation();
    PreviousScale = transform.LossyScale();
}

void FigureActor::SetTransform(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    auto& transform = GetTransform();
    transform.SetPosition(position);
    transform.SetRotation(rotation);
    transform.SetLocalScale(scale);
}

void FigureActor::UpdateMeshRemotely(const std::vector<Vector3>& vertices) {
    const auto& mesh = GetMesh();
    if (!mesh) return;
    // The triangles refer to vertices by index, so the count must stay the same. Both checks run
    // before the first write, and a refused update leaves the mesh and collider as they were.
    if (vertices.size() != mesh->Vertices().size()) {
        Platform::Log::Warning("figure " + Id + ": a remote mesh update with " + std::to_string(vertices.size()) +
                               " vertices for a mesh of " + std::to_string(mesh->Vertices().size()) +
                               " was ignored");
        return;
    }
    for (const Vector3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            Platform::Log::Warning("figure " + Id + ": a remote mesh update with a non-finite vertex was ignored");
            return;
        }
    mesh->SetVertices(vertices);
    mesh->RecalculateBounds();
    RefreshCollider();
}

void FigureActor::RecalculateMesh() {
    const auto& mesh = GetMesh();
    if (!mesh || mesh->Version() == _recalculatedVersion) return;
    mesh->RecalculateBounds();
    // Tangents are built from the normals, so they come after them.
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    // Read after the recalculation, so that a version step caused by the recalculation itself does
    // not make the next call repeat the work.
    _recalculatedVersion = mesh->Version();
}

// ---- face edit ---------------------------------------------------------------------------

void FigureActor::BeginDrag(const Vector2& screenPoint) {
    FigureRaycaster* raycaster = _context.Raycaster;
    if (!raycaster) return;
    auto hit = raycaster->RaycastCollider(screenPoint);
    // The ray may hit another figure in front of this one; the drag then does not begin and
    // _canDrag stays as it was.
    if (!hit || !hit->Collider || &hit->Collider->Object() != &Object()) return;
    const auto& mesh = GetMesh();
    if (!mesh || mesh->Vertices().empty()) return;

    // PreviousMesh is the state before the edit, for the history, and outlives EndDrag. _vertices
    // and _triangles are the fixed base that the moves are worked out from.
    PreviousMesh = MeshExtension::Clone(mesh.get());
    _vertices = mesh->Vertices();
    _triangles = mesh->AllTriangles();

    // The drag plane contains the hit normal and faces the camera.
    const Vector3 n = hit->Normal;
    Vector3 planeNormal{0.0f};
    if (Platform::Camera* camera = raycaster->GetCamera()) {
        const Vector3 cameraPosition = camera->GetTransform().Position();
        // The camera's foot on the normal line; what is left from there to the camera is at right
        // angles to n. With the hit at the origin, n = (0,1,0) and the camera at (3,4,0), the foot
        // is (0,4,0) and the plane normal becomes (1,0,0).
        const Vector3 projection = hit->Point + n * glm::dot(cameraPosition - hit->Point, n);
        planeNormal = cameraPosition - projection;
        if (glm::dot(planeNormal, planeNormal) < 1e-12f) {
            // The camera looks straight along the normal: every plane through the normal line
            // contains it; take the one facing the camera's right.
            planeNormal = glm::cross(n, camera->GetTransform().Up());
            if (glm::dot(planeNormal, planeNormal) < 1e-12f) planeNormal = glm::cross(n, Platform::VECTOR_RIGHT);
        }
        planeNormal = glm::normalize(planeNormal);
    }
    raycaster->SetPlane(planeNormal, hit->Point);

    const auto& transform = GetTransform();
    _startDragPoint = transform.InverseTransformPoint(hit->Point);
    _cachedLocalHitNormal = transform.InverseTransformDirection(n);
    PreviousPosition = transform.Position();
    // Lies across the face normal, MIN_VALUE beyond the figure's position. PolygonPull refuses
    // points behind it, so a face cannot be pushed in past the figure's own origin.
    _restrictionPlane = Platform::Plane::FromNormalAndPoint(n, transform.Position() + MIN_VALUE * n);
    _direction = Platform::VectorsEqual(n, transform.Up()) ? FigureSelectionType::VerticalSurface
                                                           : FigureSelectionType::HorizontalSurface;
    SelectPolygon(*hit);
    _canDrag = true;
}

void FigureActor::SelectPolygon(const Platform::RaycastHit& hit) {
    const auto& mesh = GetMesh();
    const std::size_t base = static_cast<std::size_t>(hit.TriangleIndex) * 3;
    if (hit.TriangleIndex < 0 || base + 2 >= _triangles.size()) return;
    // The search gets its own list to work on, since _triangles is needed whole below to sort out
    // the triangles that are not in the face.
    std::vector<int> working = _triangles;
    const std::array<int, 3> picked{working[base], working[base + 1], working[base + 2]};
    std::vector<int> polygon;
    MeshUtility::GetConnectedTriangles(picked, working, _vertices, mesh->Normals(), polygon);

    _selectedVertexIndices.clear();
    std::vector<bool> chosen(_vertices.size(), false);
    for (int index : polygon)
        if (!chosen[index]) {
            chosen[index] = true;
            _selectedVertexIndices.push_back(index);
        }
    // Vertices that share a position with the polygon move with it (the rims of adjacent faces).
    const std::size_t polygonVertexCount = _selectedVertexIndices.size();
    for (std::size_t v = 0; v < _vertices.size(); ++v) {
        if (chosen[v]) continue;
        for (std::size_t k = 0; k < polygonVertexCount; ++k)
            if (Platform::VectorsEqual(_vertices[v], _vertices[_selectedVertexIndices[k]])) {
                chosen[v] = true;
                _selectedVertexIndices.push_back(static_cast<int>(v));
                break;
            }
    }

    // Uses the face's own indices and not chosen, which also holds vertices that merely share a
    // position; a neighbouring triangle made of those must stay in the rest.
    std::vector<bool> inPolygon(_vertices.size(), false);
    for (int index : polygon) inPolygon[index] = true;
    std::vector<int> rest;
    for (std::size_t t = 0; t + 2 < _triangles.size(); t += 3)
        if (!inPolygon[_triangles[t]] || !inPolygon[_triangles[t + 1]] || !inPolygon[_triangles[t + 2]])
            rest.insert(rest.end(), {_triangles[t], _triangles[t + 1], _triangles[t + 2]});

    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(std::move(polygon), 0, false);
    mesh->SetTriangles(std::move(rest), 1);
    auto select = FigureMaterials::SelectMaterial();
    NoteLooksChange();
    // The slots follow the submesh order: 0 is the picked face with the highlight, 1 the remainder
    // in its normal look.
    if (_renderer) _renderer->SetMaterials({select ? select : _currentMaterial, _currentMaterial});
}

std::optional<float> FigureActor::PolygonPull(const Vector3& hitPoint) const {
    if (_restrictionPlane && !_restrictionPlane->GetSide(hitPoint)) return std::nullopt;
    if (_selectedVertexIndices.empty()) return std::nullopt;
    const float length = glm::length(_cachedLocalHitNormal);
    if (!(length > 0.0f)) return std::nullopt;
    // How far the point on the drag plane lies past the polygon, measured along the picked
    // face's normal, both in the figure's local space.
    const Vector3 unit = _cachedLocalHitNormal / length;
    const float d1 = glm::dot(GetTransform().InverseTransformPoint(hitPoint), unit);
    // Measured from the vertices saved at BeginDrag, so the result is the whole pull since the
    // drag began and not a step since the last move. With d0 = 0.5 and d1 = 0.8 the pull is 0.3.
    const float d0 = glm::dot(_vertices[_selectedVertexIndices[0]], unit);
    return d1 - d0;
}

// Updates bounds and collider only; normals and tangents wait for EndDrag, which reaches
// RecalculateMesh through CombineSubMeshes. Callers come here only after PolygonPull has found
// selected vertices.
void FigureActor::ApplySelectedVertices() {
    const auto& mesh = GetMesh();
    mesh->SetVertices(_selectedVertices);
    mesh->RecalculateBounds();
    RefreshCollider();
}

void FigureActor::MovePolygonAlongVector(const Vector3& hitPoint) {
    const auto pull = PolygonPull(hitPoint);
    if (!pull) return;
    // The pull is already in the figure's own units, which its scale turns back into the
    // finger's travel; scaling it again would move the face scale times too far.
    const Vector3 offset = _cachedLocalHitNormal * *pull;
    // Starting again from the saved vertices keeps repeated moves from adding up.
    _selectedVertices = _vertices;
    for (int index : _selectedVertexIndices) _selectedVertices[index] += offset;
    ApplySelectedVertices();
}

void FigureActor::MovePolygonInCircle(const Vector3& hitPoint) {
    const auto pull = PolygonPull(hitPoint);
    if (!pull) return;
    _selectedVertices = _vertices;
    for (int index : _selectedVertexIndices) {
        const Vector3 horizontal(_vertices[index].x, 0.0f, _vertices[index].z);
        const float radius = glm::length(horizontal);
        // A vertex on the axis (a cone's apex, a cap's centre) has no outward direction: it stays.
        if (radius < 1e-6f) continue;
        // Each vertex moves away from the local Y axis by the same distance, its height unchanged.
        // At x = 3, z = 4 the radius is 5, so a pull of 1 adds (0.6, 0, 0.8) and the radius
        // becomes 6.
        _selectedVertices[index] += (horizontal / radius) * *pull;
    }
    ApplySelectedVertices();
}

void FigureActor::UpdateDrag(const Vector2&) {}

void FigureActor::EndDrag(const Vector2&) {
    // Read before the reset below clears it, as it decides at the end whether there is an edit to
    // record.
    const bool edited = _canDrag;
    _triangles.clear();
    _vertices.clear();
    _restrictionPlane.reset();
    _canDrag = false;
    _selectedVertexIndices.clear();
    _selectedVertices.clear();
    // Comes before the recording, so that the history meets the finished mesh in one submesh, with
    // its collider up to date, and not the split one used for the highlight.
    CombineSubMeshes();
    RefreshCollider();
    // Only an edit that began has a mesh before it: recording otherwise would capture a stale
    // or absent PreviousMesh.
    if (edited && History()) History()->RecordMeshEdit({this});
}

}  // namespace Kelvo3D::Figures
