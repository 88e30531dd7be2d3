#pragma once
// The figures of the open scene by id, in the order they were added, with their groups and the
// per-player grouping roots. Player-scoped operations act on figures that are selected and held
// by that player.

#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/KelvoScene.h"
#include "figures/FigureActor.h"
#include "figures/FiguresContainer.h"
#include "platform/host/Ref.h"

namespace Kelvo3D::Figures {

class FiguresStorage {
public:
    FiguresStorage() = default;
    ~FiguresStorage();
    FiguresStorage(const FiguresStorage&) = delete;
    FiguresStorage& operator=(const FiguresStorage&) = delete;

    // Throws std::invalid_argument when a figure with that id is already stored.
    void Add(FigureActor& figure);
    bool TryGetFigureById(const std::string& id, FigureActor*& figure) const;
    FigureActor* GetFigure(const std::string& id) const;
    std::vector<FigureActor*> GetFigures() const;
    std::size_t Count() const;
    bool HasAnyFigure() const { return Count() > 0; }

    std::vector<FigureActor*> GetSelected(int playerId) const;
    std::vector<std::string> GetSelectedIds(int playerId) const;
    bool HasSelected(int playerId) const;
    bool HasAnyUngroupedInSelected(int playerId) const;
    void SetSelectedHard(int playerId, const std::vector<std::string>& figuresIds);
    void DeselectAll(int playerId);
    void DeselectGroup(const std::string& groupId);

    bool CanDelete(const FigureActor& figure) const;
    void Delete(const std::string& id);
    void DeleteByIds(int playerId, const std::vector<std::string>& ids);
    void DeleteSelected(int playerId);
    void DeleteAll();
    std::vector<FigureActor*> GetDeleteSelected(int playerId) const;

    void GroupAllSelected(int playerId, const std::string& groupId);
    std::string GroupAllSelected(int playerId);
    static std::vector<std::string> GetGroupsIds(const std::vector<FigureActor*>& figures);
    void UngroupSelectedGroups(int playerId);

    // The whole scene under the player's pivot: every figure but those other players hold.
    void SetRoot(int playerId);
    // The player's selection, with the rest of every group it touches that is free, under the
    // player's pivot.
    void SetRootForSelected(int playerId, bool moveRootToDown);
    // The player's held figures under the player's pivot placed as given, each staying where it
    // stands. A pivot the player had turned or scaled before this device saw it is not the box
    // around the figures: the player's later values are absolute and would turn or scale them
    // once more.
    void SetRootAt(int playerId, const Platform::Vector3& position, const Platform::Quaternion& rotation,
                   const Platform::Vector3& scale);
    // Lets go of every figure but those other players hold, where it stands.
    void ClearRoot(int playerId);

    // Inactive: every figure see-through (models keep their look), without its outline, and not
    // hit by raycasts; active: each in its own material, with its selection's outline, and hit.
    // One shared state: the figures that changed nothing since are not walked.
    void SetActive(bool active);
    void SetVisible(bool visible);
    void SetTransparentSelected(int playerId);
    void SetOpaqueAndOutlineSelected(int playerId);
    void RecalculateMesh();
    bool TryGetEntireBounds(Platform::Bounds& bounds) const;
    static bool IsEditable(const FigureActor& figure);
    void SetMaterial(const std::string& figureId, Document::KelvoMaterialType materialId);

    FiguresContainer& GetContainer(int playerId);
    std::vector<FiguresContainer*> GetContainersExcept(int playerId);
    const std::map<int, std::unique_ptr<FiguresContainer>>& Containers() const { return _containers; }

    Document::KelvoScene GetKelvoScene(const std::string& sceneId, const std::string& sceneName) const;
    // The figures' scene as a container for a player joining the room: packed for handing over.
    std::vector<std::uint8_t> GetKelvoSceneAsBytes() const;

    // The world bounds of a figure's mesh as its renderer shows it.
    static Platform::Bounds WorldBounds(const FigureActor& figure);

private:
    struct Entry {
        std::string Id;
        Platform::Ref<FigureActor> Figure;
    };
    // Figures whose object went away with their scene are dropped from the map on the next look.
    void Prune() const;
    void RebuildIndex() const;
    std::multiset<int> DeletableModelTypes() const;
    void Remove(const std::string& id);
    void Take(FigureActor& figure, int playerId);
    void ApplyRemoteTargets(int playerId);
    // The figures that may be selected or under a pivot, in the storage's order (all figures
    // when those are a good part of them, or when one cannot be placed).
    std::vector<FigureActor*> EngagedInOrder() const;

    mutable std::vector<Entry> _figures;
    mutable std::unordered_map<std::string, std::size_t> _index;
    std::map<int, std::unique_ptr<FiguresContainer>> _containers;
    std::shared_ptr<FigureBook> _book = std::make_shared<FigureBook>();
};

}  // namespace Kelvo3D::Figures
