/*
 * Gives a primitive figure its material and mesh, either generated or restored from a record, and
 * captures it back into a record. Both ways start in InitializePrimitive; a new shape then hands
 * its mesh to UseGeneratedMesh, while a saved one goes through ConstructFromRecord and
 * OnRestoredFromRecord. The default Construct here makes no mesh itself, which is left to the
 * shapes' overrides.
 */
#include "figures/PrimitiveActor.h"

#include "figures/FigureMaterials.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

namespace {

// Figures need a material even where the catalogue was never loaded (tools, tests).
std::shared_ptr<Platform::Material> OwnDefaultMaterial() {
    // The clone keeps a later change to this figure's material from reaching the catalogue's
    // default.
    if (auto catalogue = FigureMaterials::DefaultMaterial()) return catalogue->Clone();
    auto fallback = std::make_shared<Platform::Material>();
    fallback->Name = "default";
    fallback->Color = {0.8f, 0.8f, 0.8f, 1.0f};
    return fallback;
}

}  // namespace

void PrimitiveActor::InitializePrimitive(const std::string& id, const FigureContext& context) {
    InitializeFigure(id, context, OwnDefaultMaterial());
}

void PrimitiveActor::Construct(const std::string& id, const FigureContext& context) {
    InitializePrimitive(id, context);
}

void PrimitiveActor::UseGeneratedMesh(std::shared_ptr<Platform::Mesh> mesh, bool lift) {
    mesh->RecalculateBounds();
    if (lift) {
        // For a shape centred on its origin, half the height is the distance down to its lowest
        // point: a 0.1 cube spans -0.05 to 0.05 and moves to 0 to 0.1.
        const float halfHeight = mesh->GetBounds().Extents.y;
        std::vector<Platform::Vector3> lifted = mesh->Vertices();
        for (auto& v : lifted) v.y += halfHeight;
        mesh->SetVertices(std::move(lifted));
        mesh->RecalculateBounds();
    }
    mesh->MarkDynamic();
    MeshContainer()->SetSharedMesh(mesh);
    RefreshCollider();
    AddOutline();
}

void PrimitiveActor::Construct(const Document::KelvoPrimitiveObject& record, const FigureContext& context) {
    InitializePrimitive(record.Id, context);
    PrimitiveType = record.KelvoPrimitiveType;
    ConstructFromRecord(record);
    GetMesh()->MarkDynamic();
    // Runs last because an override may read the restored mesh, as the torus does for its tube
    // radius.
    OnRestoredFromRecord();
}

Document::KelvoPrimitiveObject PrimitiveActor::GetData(const std::string& id, const std::string& groupId,
                                                       bool usePreviousPosition) const {
    Document::KelvoPrimitiveObject record;
    FillRecord(record, id, groupId, usePreviousPosition);
    record.KelvoPrimitiveType = PrimitiveType;
    return record;
}

void PrimitiveActor::AppendRecord(Document::KelvoScene& scene, const std::string& id,
                                  const std::string& groupId, bool usePreviousPosition) const {
    scene.KelvoPrimitives.push_back(GetData(id, groupId, usePreviousPosition));
}

}  // namespace Kelvo3D::Figures
