#pragma once
// The base of the five primitive figures: a generated default shape, or a shape restored from a
// record exactly as saved, and its capture back into a record.

#include <memory>
#include <string>

#include "document/KelvoAssetObject.h"
#include "figures/FigureActor.h"

namespace Kelvo3D::Figures {

class PrimitiveActor : public FigureActor {
public:
    // A new default shape of this kind.
    virtual void Construct(const std::string& id, const FigureContext& context);
    // Rebuild from a record. Throws Document::DocumentError when its mesh cannot become one.
    void Construct(const Document::KelvoPrimitiveObject& record, const FigureContext& context);
    Document::KelvoPrimitiveObject GetData(const std::string& id, const std::string& groupId,
                                           bool usePreviousPosition) const;
    void AppendRecord(Document::KelvoScene& scene, const std::string& id, const std::string& groupId,
                      bool usePreviousPosition) const override;

protected:
    void InitializePrimitive(const std::string& id, const FigureContext& context);
    // Gives collider and mesh holder `mesh`, lifted so that its lowest point is at the pivot
    // when `lift` is set, flagged as frequently updated, and adds the outline.
    void UseGeneratedMesh(std::shared_ptr<Platform::Mesh> mesh, bool lift);
    // After a record restored the mesh; shapes derive their own state from it.
    virtual void OnRestoredFromRecord() {}
};

// Makes primitives of one kind.
class PrimitiveCreator {
public:
    virtual ~PrimitiveCreator() = default;
    virtual PrimitiveActor& CreateDefault(const std::string& id, const FigureContext& context) = 0;
    virtual PrimitiveActor& Create(const Document::KelvoPrimitiveObject& record, const FigureContext& context) = 0;
};

}  // namespace Kelvo3D::Figures
