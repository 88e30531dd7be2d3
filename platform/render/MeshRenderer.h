#pragma once
// Draws the mesh of the object's MeshFilter with one material per sub-mesh (the last material
// repeats for extra sub-meshes). While it stands by (Standby), every sub-mesh is drawn in the
// stand-by material instead, and its own materials are kept for when the group is off again.

#include <memory>
#include <vector>

#include "platform/host/Component.h"
#include "platform/host/Standby.h"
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

    // Follows group: while it is on, every slot draws `material` (at least one slot, as
    // FillMaterials would make). A null group stops following.
    void SetStandby(std::shared_ptr<const StandbyGroup> group, std::shared_ptr<Material> material) {
        if (group) {
            _standby.Follow(std::move(group));
        } else {
            _standby.Leave();
        }
        _standbyMaterial = std::move(material);
    }
    bool StandsBy() const { return _standby.Applies(); }
    // What the renderer draws: the number of slots and the material of each.
    std::size_t DrawnSlots() const {
        return StandsBy() && _materials.empty() ? 1 : _materials.size();
    }
    const Material* DrawnMaterial(std::size_t slot) const {
        return StandsBy() ? _standbyMaterial.get() : _materials[slot].get();
    }

    // Whether the mesh darkens what lies behind it from the key light. The room's walls, floor
    // and ceiling only receive: the light is inside the room.
    bool CastShadows = true;

private:
    std::vector<std::shared_ptr<Material>> _materials;
    StandbyLink _standby;
    std::shared_ptr<Material> _standbyMaterial;
};

}  // namespace Kelvo3D::Platform
