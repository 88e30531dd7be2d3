#pragma once
// A figure made from a drawn closed shape: a flat polygon extruded into a slab whose top face
// can be pulled up. This part rebuilds and captures sketches from records; drawing new ones
// comes with the contour capture.

#include "document/KelvoAssetObject.h"
#include "figures/FigureActor.h"

namespace Kelvo3D::Figures {

class SketchActor : public FigureActor {
public:
    void Construct(const Document::KelvoSketchObject& record, const FigureContext& context);
    Document::KelvoSketchObject GetData(const std::string& id, const std::string& groupId,
                                        bool usePreviousPosition) const;
    // Only the top face moves; sides and bottom stay.
    void UpdateDrag(const Platform::Vector2& screenPoint) override;
    void EndDrag(const Platform::Vector2& screenPoint) override;
};

class SketchActorCreator {
public:
    static constexpr float EXTRUSION_VALUE = 0.01f;
    // Throws Document::DocumentError when the record's mesh cannot become one (nothing is left behind).
    static SketchActor& Create(const Document::KelvoSketchObject& record, const FigureContext& context);
};

}  // namespace Kelvo3D::Figures
