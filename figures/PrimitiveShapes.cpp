/*
 * Builds the five default primitives, carries out their face drags and picks the creator for a
 * primitive type. During a drag each screen point is projected onto the raycaster's plane, applied
 * to the mesh and sent to the peers, and the end of the drag sends a final state. Cube, cylinder
 * and cone send their selected vertices, while the torus rebuilds its whole mesh and sends only
 * the tube radius. A torus can be dragged only while that radius is positive, so a new one starts
 * with a default and a restored one measures its mesh.
 */
#include "figures/PrimitiveShapes.h"

#include <cmath>
#include <stdexcept>

#include "figures/FigureSync.h"
#include "figures/FigureObject.h"
#include "figures/MeshUtility.h"
#include "figures/Primitives.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/PrimitiveMeshes.h"

namespace Kelvo3D::Figures {

using Platform::Vector2;
using Platform::Vector3;

// ---- default shapes ----------------------------------------------------------------------

void CubeActor::Construct(const std::string& id, const FigureContext& context) {
    InitializePrimitive(id, context);
    PrimitiveType = Document::KelvoPrimitiveType::Cube;
    UseGeneratedMesh(Platform::PrimitiveMeshes::Cube(SIZE), true);
}

void SphereActor::Construct(const std::string& id, const FigureContext& context) {
    InitializePrimitive(id, context);
    PrimitiveType = Document::KelvoPrimitiveType::Sphere;
    UseGeneratedMesh(Platform::PrimitiveMeshes::Sphere(RADIUS, SEGMENTS, SEGMENTS), true);
}

void CylinderActor::Construct(const std::string& id, const FigureContext& context) {
    InitializePrimitive(id, context);
    PrimitiveType = Document::KelvoPrimitiveType::Cylinder;
    UseGeneratedMesh(Platform::PrimitiveMeshes::Cylinder(RADIUS, HEIGHT, SEGMENTS), true);
}

void ConeActor::Construct(const std::string& id, const FigureContext& context) {
    InitializePrimitive(id, context);
    PrimitiveType = Document::KelvoPrimitiveType::Cone;
    // Generated with its base at the pivot already.
    UseGeneratedMesh(Platform::PrimitiveMeshes::Cone(RADIUS, HEIGHT, SIDES), false);
}

void TorusActor::Construct(const std::string& id, const FigureContext& context) {
    InitializePrimitive(id, context);
    PrimitiveType = Document::KelvoPrimitiveType::Torus;
    // Set before the mesh is generated from it; BeginDrag later divides by the same value, so
    // field and mesh have to agree.
    _radius2 = DEFAULT_RADIUS_2;
    auto mesh = std::make_shared<Platform::Mesh>();
    Primitives::Torus(*mesh, RADIUS_1, _radius2, RADIAL_SEGMENTS, SIDES);
    UseGeneratedMesh(mesh, true);
}

// ---- face edits --------------------------------------------------------------------------

namespace {

// Shared guard of the face drags: `move` runs only while the actor is dragging, a raycaster exists
// and the screen ray meets its plane. Otherwise the mesh stays as it was and nothing is sent.
template <typename Move>
void DragFace(FigureActor& actor, const FigureContext& context, const Vector2& screenPoint, Move move) {
    if (!actor.IsDragging() || !context.Raycaster) return;
    if (auto point = context.Raycaster->RaycastPlane(screenPoint)) move(*point);
}

}  // namespace

void CubeActor::UpdateDrag(const Vector2& screenPoint) {
    DragFace(*this, Context(), screenPoint, [this](const Vector3& p) {
        MovePolygonAlongVector(p);
        // The false marks an intermediate state; EndDrag sends the same vertices with true.
        Sync().UpdateFigureMesh(Id, _selectedVertices, false);
    });
}

void CylinderActor::UpdateDrag(const Vector2& screenPoint) {
    DragFace(*this, Context(), screenPoint, [this](const Vector3& p) {
        // The direction comes from the selected face and decides between a straight move and a
        // radial one.
        if (_direction == FigureSelectionType::VerticalSurface)
            MovePolygonAlongVector(p);
        else
            MovePolygonInCircle(p);
        Sync().UpdateFigureMesh(Id, _selectedVertices, false);
    });
}

void ConeActor::UpdateDrag(const Vector2& screenPoint) {
    DragFace(*this, Context(), screenPoint, [this](const Vector3& p) {
        MovePolygonInCircle(p);
        Sync().UpdateFigureMesh(Id, _selectedVertices, false);
    });
}

namespace {

// The final mesh goes to the peers only when there is one: an edit that never moved (or never
// began) has no vertices to send, and an empty list would wipe their copy.
void SendFinalMesh(FigureActor& actor, FigureSync& sync, const std::vector<Vector3>& moved) {
    if (actor.IsDragging() && !moved.empty()) sync.UpdateFigureMesh(actor.Id, moved, true);
}

}  // namespace

void CubeActor::EndDrag(const Vector2& screenPoint) {
    // The send depends on IsDragging(), so it has to come before the base class handles the end of
    // the drag.
    SendFinalMesh(*this, Sync(), _selectedVertices);
    FigureActor::EndDrag(screenPoint);
}

void CylinderActor::EndDrag(const Vector2& screenPoint) {
    SendFinalMesh(*this, Sync(), _selectedVertices);
    FigureActor::EndDrag(screenPoint);
}

void ConeActor::EndDrag(const Vector2& screenPoint) {
    SendFinalMesh(*this, Sync(), _selectedVertices);
    FigureActor::EndDrag(screenPoint);
}

// ---- torus tube ----------------------------------------------------------------------------

void TorusActor::OnRestoredFromRecord() {
    // Records carry no tube radius; the tube's half height is exactly it (the ring lies flat),
    // so a restored torus stays editable instead of dividing by zero.
    const float fromMesh = GetMesh() ? GetMesh()->GetBounds().Extents.y : 0.0f;
    // A missing, flat or non-finite mesh leaves 0, which BeginDrag refuses, so the division there
    // is never reached with it.
    _radius2 = std::isfinite(fromMesh) && fromMesh > 0.0f ? fromMesh : 0.0f;
    _delta = 0.0f;
}

void TorusActor::BeginDrag(const Vector2& screenPoint) {
    FigureRaycaster* raycaster = Context().Raycaster;
    // Written as a negated comparison so that a NaN radius is turned away along with zero and
    // negative ones.
    if (!raycaster || !(_radius2 > 0.0f)) return;
    auto hit = raycaster->RaycastCollider(screenPoint);
    // The ray may meet another figure first; only a hit on this object's own collider starts the
    // edit.
    if (!hit || !hit->Collider || &hit->Collider->Object() != &Object()) return;
    const auto& mesh = GetMesh();
    // The copy is taken before SelectPolygon below, which splits the mesh, so it holds the state
    // from before the edit.
    PreviousMesh = MeshExtension::Clone(mesh.get());
    _vertices = mesh->Vertices();
    _triangles = mesh->AllTriangles();

    const auto& transform = GetTransform();
    const Vector3 up = transform.Up();
    raycaster->SetPlane(up, hit->Point);
    const Platform::Plane dragPlane = Platform::Plane::FromNormalAndPoint(up, hit->Point);
    // The pivot projected onto the drag plane, so that distances from it run purely outward, with
    // no part along the torus axis.
    _startDragWorldPoint = dragPlane.ClosestPointOnPlane(transform.Position());
    const Vector3 outward = hit->Point - _startDragWorldPoint;
    const float distance = glm::length(outward);
    if (!(distance > 0.0f)) return;  // a hit on the axis has no outward direction to pull along
    // Ratio between the pull distance and the tube radius, fixed for the whole drag so that the
    // first move does not jump. A hit 0.06 from the axis on a 0.01 tube gives 6; dragging to 0.09
    // then gives 0.09 / 6 = 0.015.
    _delta = distance / _radius2;
    // This plane passes through the pivot and faces the hit. UpdateDrag ignores points behind it,
    // since their distance would make the tube grow again once the finger crosses the centre.
    _restrictionPlane = Platform::Plane::FromNormalAndPoint(outward / distance, transform.Position());
    SelectPolygon(*hit);
    _canDrag = true;
}

void TorusActor::UpdateDrag(const Vector2& screenPoint) {
    if (!_canDrag || !Context().Raycaster) return;
    auto point = Context().Raycaster->RaycastPlane(screenPoint);
    if (!point) return;
    if (_restrictionPlane && !_restrictionPlane->GetSide(*point)) return;
    const float candidate = glm::length(*point - _startDragWorldPoint) / _delta;
    // A radius out of range is skipped, not clamped, so the tube keeps the last accepted size. The
    // negated test drops NaN as well.
    if (!(candidate >= MIN_RADIUS && candidate <= MAX_RADIUS)) return;
    _radius2 = candidate;
    Primitives::Torus(*GetMesh(), RADIUS_1, _radius2, RADIAL_SEGMENTS, SIDES);
    SendMeshDuringEdit(false);
}

void TorusActor::EndDrag(const Vector2& screenPoint) {
    // Without a started edit the mesh was not touched by this drag, so there is nothing to rebuild
    // or announce.
    if (_canDrag) {
        // The others rebuild the tube from the radius alone; picking the face split the mesh,
        // and a finger that never moved it would leave this copy laid out unlike theirs.
        Primitives::Torus(*GetMesh(), RADIUS_1, _radius2, RADIAL_SEGMENTS, SIDES);
        SendMeshDuringEdit(true);
    }
    FigureActor::EndDrag(screenPoint);
}

void TorusActor::SendMeshDuringEdit(bool isLast) { Sync().UpdateTorusMesh(Id, _radius2, isLast); }

// Rebuilds with the same ring radius and segment counts as the sender, so the radius alone is
// enough to reproduce its vertex layout. The collider is refreshed to follow the new tube.
void TorusActor::UpdateTorusRemotely(float radius2) {
    if (!std::isfinite(radius2) || radius2 <= 0.0f) return;  // a degenerate tube from a peer is refused
    _radius2 = radius2;
    Primitives::Torus(*GetMesh(), RADIUS_1, _radius2, RADIAL_SEGMENTS, SIDES);
    RefreshCollider();
}

// ---- creators ----------------------------------------------------------------------------

template <typename Actor>
PrimitiveActor& ShapeCreator<Actor>::CreateDefault(const std::string& id, const FigureContext& context) {
    auto& actor = Platform::SceneObject::Create(id).AddComponent<Actor>();
    actor.Construct(id, context);
    return actor;
}

template <typename Actor>
PrimitiveActor& ShapeCreator<Actor>::Create(const Document::KelvoPrimitiveObject& record, const FigureContext& context) {
    // The component is added and constructed inside the callback, so an exception from a bad
    // record passes through BuildFigureObject.
    return BuildFigureObject(record.Id, [&](Platform::SceneObject& object) -> PrimitiveActor& {
        auto& actor = object.AddComponent<Actor>();
        actor.Construct(record, context);
        return actor;
    });
}

// The member templates are defined in this source file, so each shape has to be instantiated here
// for other sources to link against its creator.
template class ShapeCreator<CubeActor>;
template class ShapeCreator<SphereActor>;
template class ShapeCreator<CylinderActor>;
template class ShapeCreator<ConeActor>;
template class ShapeCreator<TorusActor>;

std::unique_ptr<PrimitiveCreator> GetPrimitiveCreator(Document::KelvoPrimitiveType type) {
    switch (type) {
        case Document::KelvoPrimitiveType::Cube: return std::make_unique<CubeCreator>();
        case Document::KelvoPrimitiveType::Sphere: return std::make_unique<SphereCreator>();
        case Document::KelvoPrimitiveType::Cylinder: return std::make_unique<CylinderCreator>();
        case Document::KelvoPrimitiveType::Cone: return std::make_unique<ConeCreator>();
        case Document::KelvoPrimitiveType::Torus: return std::make_unique<TorusCreator>();
    }
    // Reached when an integer outside the enumeration was cast to the type; the switch has no
    // default, which lets compilers warn about an unhandled enumerator.
    throw std::out_of_range("type: " + std::to_string(static_cast<int>(type)) + " is not a primitive type");
}

}  // namespace Kelvo3D::Figures
