#pragma once
// The five primitive shapes and their creators. Face edits: the cube moves a face along its
// normal, the cone radially, the cylinder radially on its side and along the axis on its top,
// the torus changes its tube radius; a sphere's drag highlights and records but moves nothing.

#include <memory>

#include "document/KelvoPrimitiveType.h"
#include "figures/PrimitiveActor.h"

namespace Kelvo3D::Figures {

class CubeActor : public PrimitiveActor {
public:
    static constexpr float SIZE = 0.1f;
    void Construct(const std::string& id, const FigureContext& context) override;
    using PrimitiveActor::Construct;
    void UpdateDrag(const Platform::Vector2& screenPoint) override;
    void EndDrag(const Platform::Vector2& screenPoint) override;
};

class SphereActor : public PrimitiveActor {
public:
    static constexpr float RADIUS = 0.05f;
    static constexpr int SEGMENTS = 16;
    void Construct(const std::string& id, const FigureContext& context) override;
    using PrimitiveActor::Construct;
};

class CylinderActor : public PrimitiveActor {
public:
    static constexpr float RADIUS = 0.05f;
    static constexpr float HEIGHT = 0.1f;
    static constexpr int SEGMENTS = 32;
    void Construct(const std::string& id, const FigureContext& context) override;
    using PrimitiveActor::Construct;
    void UpdateDrag(const Platform::Vector2& screenPoint) override;
    void EndDrag(const Platform::Vector2& screenPoint) override;
};

class ConeActor : public PrimitiveActor {
public:
    static constexpr float RADIUS = 0.05f;
    static constexpr float HEIGHT = 0.1f;
    static constexpr int SIDES = 32;
    void Construct(const std::string& id, const FigureContext& context) override;
    using PrimitiveActor::Construct;
    void UpdateDrag(const Platform::Vector2& screenPoint) override;
    void EndDrag(const Platform::Vector2& screenPoint) override;
};

class TorusActor : public PrimitiveActor {
public:
    static constexpr float RADIUS_1 = 0.05f;
    static constexpr float DEFAULT_RADIUS_2 = 0.01f;
    static constexpr float MIN_RADIUS = 0.003f;
    static constexpr float MAX_RADIUS = 0.03f;
    static constexpr int RADIAL_SEGMENTS = 24;
    static constexpr int SIDES = 18;

    void Construct(const std::string& id, const FigureContext& context) override;
    using PrimitiveActor::Construct;
    void BeginDrag(const Platform::Vector2& screenPoint) override;
    void UpdateDrag(const Platform::Vector2& screenPoint) override;
    void EndDrag(const Platform::Vector2& screenPoint) override;
    // Another player's tube edit.
    void UpdateTorusRemotely(float radius2);
    float Radius() const { return _radius2; }

protected:
    void OnRestoredFromRecord() override;

private:
    void SendMeshDuringEdit(bool isLast);
    float _radius2 = 0.0f;
    float _delta = 0.0f;
    Platform::Vector3 _startDragWorldPoint{0.0f};
};

template <typename Actor>
class ShapeCreator final : public PrimitiveCreator {
public:
    PrimitiveActor& CreateDefault(const std::string& id, const FigureContext& context) override;
    PrimitiveActor& Create(const Document::KelvoPrimitiveObject& record, const FigureContext& context) override;
};

using CubeCreator = ShapeCreator<CubeActor>;
using SphereCreator = ShapeCreator<SphereActor>;
using CylinderCreator = ShapeCreator<CylinderActor>;
using ConeCreator = ShapeCreator<ConeActor>;
using TorusCreator = ShapeCreator<TorusActor>;

// The creator of a primitive type; throws std::out_of_range naming "type" for values outside 0–4.
std::unique_ptr<PrimitiveCreator> GetPrimitiveCreator(Document::KelvoPrimitiveType type);

}  // namespace Kelvo3D::Figures
