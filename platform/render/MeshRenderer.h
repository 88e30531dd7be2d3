#pragma once
// Draws the mesh of the object's MeshFilter with one material per sub-mesh (the last material
// repeats for extra sub-meshes).

#include <memory>
#include <vector>

#include "platform/host/Component.h"
#include "platform/render/Material.h"

namespace Kelvo3D::Platform {

class MeshRenderer : public Component {
public:
    const std::vector<std::shared_ptr<Material>>& Materials() const { return _materials; }
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { _materials = std::move(materials); }
    std::shared_ptr<Material> GetMaterial() const { return _materials.empty() ? nullptr : _materials.front(); }
    void SetMaterial(std::shared_ptr<Material> material) { _materials.assign(1, std::move(material)); }
    // Puts one material in every slot, keeping the number of slots (one when there are none).
    void FillMaterials(const std::shared_ptr<Material>& material) {
        if (_materials.empty()) _materials.resize(1);
        for (auto& slot : _materials) slot = material;
    }

    // Whether the mesh darkens what lies behind it from the key light. The room's walls, floor
    // and ceiling only receive: the light is inside the room.
    bool CastShadows = true;

private:
    std::vector<std::shared_ptr<Material>> _materials;
};

}  // namespace Kelvo3D::Platform
