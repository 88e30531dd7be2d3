#pragma once
// A figure made from a drawn closed shape: a flat polygon extruded into a slab whose top face
// can be pulled up. Made from a recognised outline (SketchActorCreator::Create with points) or
// rebuilt from a record; captured back into a record like every figure.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/KelvoAssetObject.h"
#include "figures/FigureActor.h"

namespace Kelvo3D::Figures {

class SketchActor : public FigureActor {
public:
    // A new sketch on the object's current mesh (the creator has given it one).
    void Construct(const std::string& id, const FigureContext& context);
    void Construct(const Document::KelvoSketchObject& record, const FigureContext& context);
    Document::KelvoSketchObject GetData(const std::string& id, const std::string& groupId,
                                        bool usePreviousPosition) const;
    void AppendRecord(Document::KelvoScene& scene, const std::string& id, const std::string& groupId,
                      bool usePreviousPosition) const override;
    // Only the top face moves; sides and bottom stay.
    void UpdateDrag(const Platform::Vector2& screenPoint) override;
    void EndDrag(const Platform::Vector2& screenPoint) override;
};

class SketchActorCreator {
public:
    static constexpr float EXTRUSION_VALUE = 0.01f;

    // A new sketch from an outline of world points on a surface with normal `inNormal`, named
    // `idOthers` or a new random id. The object stands at the centre of the outline's bounding
    // box with its up axis along the normal; the outline is filled in that plane, so surfaces of
    // any slope work. Null, with an error in the log and nothing left in the scene, when the
    // outline cannot be filled (fewer than three points, a zero normal, a self-crossing outline):
    // a figure without faces would be saved and sent for nothing.
    static SketchActor* Create(const std::vector<Platform::Vector3>& points, const Platform::Vector3& inNormal,
                               const FigureContext& context, const std::optional<std::string>& idOthers = std::nullopt);
    // Throws Document::DocumentError when the record's mesh cannot become one (nothing is left behind).
    static SketchActor& Create(const Document::KelvoSketchObject& record, const FigureContext& context);

    // The filled outline in the object's local plane y = 0, facing up (local +y); null with
    // `error` when it cannot be filled. `rotation` and `center` are the object's pose.
    static std::shared_ptr<Platform::Mesh> BuildFlatMesh(const std::vector<Platform::Vector3>& points,
                                                         const Platform::Vector3& inNormal,
                                                         Platform::Quaternion& rotation, Platform::Vector3& center,
                                                         std::string& error);
    // The slab over a flat mesh: its reversed copy as the bottom, one quad per outline edge as
    // the sides, a copy EXTRUSION_VALUE up as the top, in that order; uv0 = local (x, z).
    static std::shared_ptr<Platform::Mesh> Extrude(const Platform::Mesh& flat);
};

}  // namespace Kelvo3D::Figures
