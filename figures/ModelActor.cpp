#include "figures/ModelActor.h"

#include "figures/FigureObject.h"

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

void ModelActor::Construct(const Document::KelvoModelObject& record, const FigureContext& context) {
    // A model keeps the plain look a new renderer has until the catalogue gives it its type's.
    auto hostDefault = std::make_shared<Platform::Material>();
    hostDefault->Name = "model default";
    InitializeFigure(record.Id, context, hostDefault);
    ConstructFromRecord(record);
    // The record's type stands even when the catalogue has no material for it, so that the
    // next save writes it back unchanged.
    MaterialType = record.MaterialType;
    _kelvoMaterialType = record.MaterialType;
    ModelType = record.ModelType;
}

Document::KelvoModelObject ModelActor::GetData(const std::string& id, const std::string& groupId,
                                               bool usePreviousPosition) const {
    Document::KelvoModelObject record;
    FillRecord(record, id, groupId, usePreviousPosition);
    record.ModelType = ModelType;
    return record;
}

void ModelActor::AppendRecord(Document::KelvoScene& scene, const std::string& id, const std::string& groupId,
                              bool usePreviousPosition) const {
    scene.KelvoModels.push_back(GetData(id, groupId, usePreviousPosition));
}

void ModelActor::SetTransparent() {
    NoteLooksChange();
    if (Outline()) Outline()->SetActiveOutline(false, NO_PLAYER, false);
}

void ModelActor::SetOpaque() {
    NoteLooksChange();
    if (Outline()) Outline()->SetActiveOutline(false, NO_PLAYER, false);
}

ModelActor& ModelActorCreator::Create(const Document::KelvoModelObject& record, const FigureContext& context) {
    return BuildFigureObject(record.Id, [&](Platform::SceneObject& object) -> ModelActor& {
        auto& actor = object.AddComponent<ModelActor>();
        object.AddComponent<Platform::MeshRenderer>();
        object.AddComponent<Platform::MeshFilter>();
        object.AddComponent<Platform::MeshCollider>();
        actor.Construct(record, context);
        return actor;
    });
}

}  // namespace Kelvo3D::Figures
