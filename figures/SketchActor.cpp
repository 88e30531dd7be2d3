#include "figures/SketchActor.h"

#include "figures/FigureMaterials.h"
#include "figures/FigureSync.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

void SketchActor::Construct(const Document::KelvoSketchObject& record, const FigureContext& context) {
    // Sketches share the catalogue's default material itself rather than a copy.
    auto material = FigureMaterials::DefaultMaterial();
    if (!material) {
        material = std::make_shared<Platform::Material>();
        material->Name = "default";
    }
    InitializeFigure(record.Id, context, material);
    ConstructFromRecord(record);
    GetMesh()->MarkDynamic();
}

Document::KelvoSketchObject SketchActor::GetData(const std::string& id, const std::string& groupId,
                                                 bool usePreviousPosition) const {
    Document::KelvoSketchObject record;
    FillRecord(record, id, groupId, usePreviousPosition);
    return record;
}

void SketchActor::UpdateDrag(const Platform::Vector2& screenPoint) {
    if (!_canDrag || !Context().Raycaster || _direction != FigureSelectionType::VerticalSurface) return;
    auto point = Context().Raycaster->RaycastPlane(screenPoint);
    if (!point) return;
    MovePolygonAlongVector(*point);
    Sync().UpdateFigureMesh(Id, _selectedVertices, false);
}

void SketchActor::EndDrag(const Platform::Vector2& screenPoint) {
    if (_canDrag && !_selectedVertices.empty()) Sync().UpdateFigureMesh(Id, _selectedVertices, true);
    FigureActor::EndDrag(screenPoint);
}

SketchActor& SketchActorCreator::Create(const Document::KelvoSketchObject& record, const FigureContext& context) {
    auto& object = Platform::SceneObject::Create(record.Id);
    object.AddComponent<Platform::MeshRenderer>();
    object.AddComponent<Platform::MeshFilter>();
    object.AddComponent<Platform::MeshCollider>();
    auto& actor = object.AddComponent<SketchActor>();
    try {
        actor.Construct(record, context);
    } catch (...) {
        Platform::SceneObject::DestroyImmediate(object);
        throw;
    }
    return actor;
}

}  // namespace Kelvo3D::Figures
