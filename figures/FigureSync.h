#pragma once
// The edits that a Team shares: every local change to figures is also offered here, and the
// collaboration client sends it to the other players while connected to a room. Outside a room
// the operations do nothing. Figures, the figures manager and the undo history talk to this
// interface so that none of them depends on the collaboration code.

#include <optional>
#include <string>
#include <vector>

#include "document/KelvoAssetObject.h"
#include "document/KelvoMaterialType.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Figures {

class FigureSync {
public:
    virtual ~FigureSync() = default;

    virtual bool IsConnected() const { return false; }
    virtual void UpdateFigureMesh(const std::string& /*figureId*/, const std::vector<Platform::Vector3>& /*vertices*/,
                                  bool /*isLast*/) {}
    virtual void UpdateTorusMesh(const std::string& /*figureId*/, float /*radius2*/, bool /*isLast*/) {}
    virtual void DeselectAllFigures() {}
    virtual void SelectFigures(const std::vector<std::string>& /*ids*/) {}
    virtual void TransformFigure(const std::string& /*id*/, const Platform::Vector3& /*position*/,
                                 const Platform::Quaternion& /*rotation*/, const Platform::Vector3& /*scale*/) {}
    virtual void SetMaterial(const std::string& /*id*/, Document::KelvoMaterialType /*materialType*/) {}
    // Figure containers (KelvoSceneParser::Serialize(id, record)).
    virtual void CreatePrimitive(const std::vector<std::uint8_t>& /*container*/) {}
    virtual void CreateSketch(const std::vector<std::uint8_t>& /*container*/) {}
    virtual void DeleteFigures(const std::vector<std::string>& /*ids*/) {}
    // None dissolves the group.
    virtual void GroupFigures(const std::optional<std::string>& /*groupId*/) {}
    virtual void LocationRootOfFigures(const Platform::Vector3& /*position*/, bool /*isLast*/) {}
    virtual void RotationRootOfFigures(const Platform::Quaternion& /*rotation*/, bool /*isLast*/) {}
    virtual void ScaleRootOfFigures(const Platform::Vector3& /*scale*/, bool /*isLast*/) {}
    virtual void DuplicateFigures(const std::vector<Document::KelvoPrimitiveObject>& /*primitives*/,
                                  const std::vector<Document::KelvoSketchObject>& /*sketches*/) {}

    // The sink that sends nothing, for scenes outside any room and for tools.
    static FigureSync& Offline();
};

}  // namespace Kelvo3D::Figures
