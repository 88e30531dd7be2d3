#pragma once
// A figure: a solid of the open scene with its own id, mesh, collider, renderer and outline,
// held by at most one player at a time, optionally in a group, and editable by pushing and
// pulling one of its faces.
//
// Sections of FigureActor.cpp: selection, materials and looks, transform snapshots, the face
// edit (BeginDrag → SelectPolygon → Move… → EndDrag).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/KelvoAssetObject.h"
#include "document/KelvoScene.h"
#include "figures/FigureActorOutline.h"
#include "figures/FigureRaycaster.h"
#include "figures/FigureBook.h"
#include "platform/host/Component.h"
#include "platform/math/Geometry.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Figures {

enum class FigureSelectionType : std::int32_t { HorizontalSurface = 0, VerticalSurface = 1, Edge = 2 };

struct FigureDefines {
    static constexpr float MIN_SCALE = 0.25f;
    static constexpr float MAX_SCALE = 5.0f;
};

inline constexpr int FIGURES_LAYER = 11;
inline constexpr int NO_PLAYER = -1;

class FigureActor : public Platform::Component {
public:
    static constexpr float MIN_VALUE = 0.005f;

    // Identity and state.
    std::string Id;
    Document::KelvoMaterialType MaterialType = Document::KelvoMaterialType::Color8;
    Document::KelvoPrimitiveType PrimitiveType = Document::KelvoPrimitiveType::Cube;
    std::string GroupId;
    int SelectedByPlayerId = NO_PLAYER;
    Platform::Vector3 PreviousPosition{0.0f};
    Platform::Quaternion PreviousRotation = Platform::IdentityQuaternion();
    Platform::Vector3 PreviousScale{1.0f};
    Document::KelvoMaterialType PreviousMaterial = Document::KelvoMaterialType::Color8;
    std::shared_ptr<Platform::Mesh> PreviousMesh;

    bool Grouped() const { return !GroupId.empty(); }
    bool Selected() const { return _selected; }
    // True selects (outline in the holder's colour), false releases (holder -1, sub-meshes merged).
    void SetSelected(bool selected);
    void SetSelection(bool isSelect, int playerId);
    bool CanSelect() const { return SelectedByPlayerId == NO_PLAYER || SelectedByPlayerId == 0; }

    Platform::MeshCollider* Collider() const { return _collider; }
    Platform::MeshRenderer* Renderer() const { return _renderer; }
    Platform::MeshFilter* MeshContainer() const { return _meshFilter; }
    const std::shared_ptr<Platform::Mesh>& GetMesh() const;
    FigureActorOutline* Outline() const { return _outline; }

    // Looks.
    void SetEditMode();
    void SetMaterial(Document::KelvoMaterialType materialType, std::shared_ptr<Platform::Material> material);
    void SetMaterial(Document::KelvoMaterialType materialType);
    void SetInactive();
    void SetActive();
    void SetOpaqueAndOutline();
    void SetGroupOutline();
    virtual void SetTransparent();
    virtual void SetOpaque();
    // Whether setting the figures aside draws this one see-through (models keep their look).
    virtual bool SeeThroughWhenAside() const { return true; }
    const std::shared_ptr<Platform::Material>& CurrentMaterial() const { return _currentMaterial; }

    // Transform.
    void SetBasisPosition(const Platform::Vector3& point);
    void CacheTransform();
    void SetTransform(const Platform::Vector3& position, const Platform::Quaternion& rotation,
                      const Platform::Vector3& scale);
    // Another player's edit: same vertex count and order. A list of another length is refused
    // (logged) instead of tearing the mesh apart.
    void UpdateMeshRemotely(const std::vector<Platform::Vector3>& vertices);
    // Bounds, normals and tangents of the mesh, when it changed since they were last taken: a
    // recalculation touches the mesh, which makes its renderer upload it and its collider bake
    // it again.
    void RecalculateMesh();

    // The face edit, driven by the figures manager with screen points in pixels.
    virtual void BeginDrag(const Platform::Vector2& screenPoint);
    virtual void UpdateDrag(const Platform::Vector2& screenPoint);
    virtual void EndDrag(const Platform::Vector2& screenPoint);
    bool IsDragging() const { return _canDrag; }

    // The record of this figure (the capture contract of scene documents); empty `id` or
    // `groupId` keep the figure's own.
    void FillRecord(Document::KelvoAssetObject& record, const std::string& id, const std::string& groupId,
                    bool usePreviousPosition) const;
    // Adds this figure's record (as FillRecord) to the list of its kind in `scene`.
    virtual void AppendRecord(Document::KelvoScene& scene, const std::string& id, const std::string& groupId,
                              bool usePreviousPosition) const = 0;

protected:
    void OnStart() override;

    // The shared set-up of every figure: components, default material, layer, context.
    void InitializeFigure(const std::string& id, const FigureContext& context,
                          std::shared_ptr<Platform::Material> material);
    // Rebuilds mesh, transform, material, group and selection from a record (primitives,
    // sketches and models alike). Throws Document::DocumentError for a mesh record that
    // cannot become a mesh.
    void ConstructFromRecord(const Document::KelvoAssetObject& record);
    void AddOutline();
    void CombineSubMeshes();
    void SelectPolygon(const Platform::RaycastHit& hit);
    void MovePolygonAlongVector(const Platform::Vector3& hitPoint);
    void MovePolygonInCircle(const Platform::Vector3& hitPoint);
    // How far to move the picked polygon for a point on the drag plane; none when the point is
    // behind the restriction plane or no polygon is picked.
    std::optional<float> PolygonPull(const Platform::Vector3& hitPoint) const;
    void ApplySelectedVertices();
    void FillMaterialSlots(const std::shared_ptr<Platform::Material>& material);
    // Gives the collider the current mesh again, so raycasts see the edit.
    void RefreshCollider();
    void ShowSelectionOutline();
    FigureSync& Sync() const;
    FigureHistory* History() const { return _context.History; }
    const FigureContext& Context() const { return _context; }

    FigureContext _context;
    std::shared_ptr<Platform::Material> _currentMaterial;
    std::shared_ptr<Platform::Material> _matDefault;
    FigureSelectionType _direction = FigureSelectionType::HorizontalSurface;
    Platform::Vector3 _startDragPoint{0.0f};
    std::vector<int> _triangles;
    std::vector<Platform::Vector3> _vertices;
    std::optional<Platform::Plane> _restrictionPlane;
    bool _canDrag = false;
    std::vector<Platform::Vector3> _selectedVertices;
    std::vector<int> _selectedVertexIndices;
    Platform::Vector3 _cachedLocalHitNormal{0.0f};

    // Before any change of the material slots, the outline or the collider's switch.
    void NoteLooksChange() {
        if (_book) _book->LooksChange(*this);
    }

private:
    friend class FigureBook;
    // Links the renderer, outline and collider to group (null: each keeps its own settings).
    void FollowStandby(std::shared_ptr<const Platform::StandbyGroup> group);
    bool FollowsStandby() const { return _followsStandby; }

    std::shared_ptr<FigureBook> _book;
    bool _standbyNoted = false;
    bool _engaged = false;
    bool _followsStandby = false;
    bool _selected = false;
    Platform::MeshCollider* _collider = nullptr;
    Platform::MeshRenderer* _renderer = nullptr;
    Platform::MeshFilter* _meshFilter = nullptr;
    FigureActorOutline* _outline = nullptr;
    // The mesh version (unique across meshes) left by the last recalculation; 0 names none.
    std::uint64_t _recalculatedVersion = 0;
};

}  // namespace Kelvo3D::Figures
