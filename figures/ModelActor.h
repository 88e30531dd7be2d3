#pragma once
// A ready-made model restored from a scene document: moved, rotated, scaled, grouped and
// duplicated like other figures, but never face-edited, never see-through, and the last copy of
// its kind cannot be deleted.

#include "document/KelvoAssetObject.h"
#include "figures/FigureActor.h"

namespace Kelvo3D::Figures {

class ModelActor final : public FigureActor {
public:
    int ModelType = 0;

    void Construct(const Document::KelvoModelObject& record, const FigureContext& context);
    Document::KelvoModelObject GetData(const std::string& id, const std::string& groupId,
                                       bool usePreviousPosition) const;
    void AppendRecord(Document::KelvoScene& scene, const std::string& id, const std::string& groupId,
                      bool usePreviousPosition) const override;
    void SetTransparent() override;
    void SetOpaque() override;
    bool SeeThroughWhenAside() const override { return false; }

private:
    Document::KelvoMaterialType _kelvoMaterialType = Document::KelvoMaterialType::Color8;
};

class ModelActorCreator {
public:
    // Throws Document::DocumentError when the record's mesh cannot become one (nothing is left behind).
    static ModelActor& Create(const Document::KelvoModelObject& record, const FigureContext& context);
};

}  // namespace Kelvo3D::Figures
