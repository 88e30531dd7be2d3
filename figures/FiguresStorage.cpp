/*
 * Keeps the scene's figures in the order they were added, with an index from id to list position,
 * and runs selection, groups, deletion and per-player roots on top. Entries read as null once
 * their figure is gone; full walks drop them and rebuild the index. Who holds a figure is stored
 * on the figure, while a container per player supplies the scene object its held figures hang
 * under. Because a root carries its children along, figures are detached before it is moved and
 * attached again afterwards. The book is told which figures join and leave, and supplies the
 * engaged ones for shorter walks.
 */
#include "figures/FiguresStorage.h"

// Sections: registry · selection · deletion · groups · roots · looks and bounds · capture.

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "document/Guid.h"
#include "document/KelvoSceneParser.h"
#include "figures/ModelActor.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

using Platform::Bounds;
using Platform::Vector3;

namespace {

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool HeldBy(const FigureActor& figure, int playerId) {
    return figure.Selected() && figure.SelectedByPlayerId == playerId;
}

// Free, or already this player's: what taking a group, or the whole scene, may reach. A figure
// held by someone else stays under their pivot.
bool OpenTo(const FigureActor& figure, int playerId) {
    return figure.CanSelect() || HeldBy(figure, playerId);
}

void Detach(FigureActor& figure) {
    // The passes below call this on figures that may hang nowhere; those are left alone.
    if (figure.Object().Parent()) figure.Object().SetParent(nullptr, true);
}

}  // namespace

// ---- registry ----------------------------------------------------------------------------

void FiguresStorage::Prune() const {
    // With nothing gone the positions still hold, so the index needs no rebuild.
    if (std::all_of(_figures.begin(), _figures.end(), [](const Entry& e) { return static_cast<bool>(e.Figure); }))
        return;
    // Erasing moves later entries forward, which leaves their indexed positions wrong until the
    // rebuild.
    std::erase_if(_figures, [](const Entry& e) { return !e.Figure; });
    RebuildIndex();
}

void FiguresStorage::RebuildIndex() const {
    _index.clear();
    for (std::size_t i = 0; i < _figures.size(); ++i) _index[_figures[i].Id] = i;
}

void FiguresStorage::Add(FigureActor& figure) {
    // A gone figure under the same id makes way; other gone ones wait for the next full walk.
    if (auto it = _index.find(figure.Id); it != _index.end() && !_figures[it->second].Figure) Prune();
    if (_index.count(figure.Id)) throw std::invalid_argument("FiguresStorage::Add(): a figure with id '" + figure.Id +
                                                             "' is already stored");
    // The size before the push is the new entry's position: with three entries stored, the fourth
    // gets index 3.
    _index[figure.Id] = _figures.size();
    _figures.push_back({figure.Id, &figure});
    // Joins after the duplicate test, so a refused figure never reaches the book.
    _book->Join(figure);
}

FiguresStorage::~FiguresStorage() {
    // Figures that outlive their storage keep the look they have now and stop reporting to it.
    for (const Entry& entry : _figures)
        if (FigureActor* figure = entry.Figure.Get()) _book->Leave(*figure);
}

bool FiguresStorage::TryGetFigureById(const std::string& id, FigureActor*& figure) const {
    figure = GetFigure(id);
    return figure != nullptr;
}

FigureActor* FiguresStorage::GetFigure(const std::string& id) const {
    // Only the entry asked for is checked: a gone figure reads as absent whether or not the
    // list has been pruned since.
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : _figures[it->second].Figure.Get();
}

std::vector<FigureActor*> FiguresStorage::GetFigures() const {
    // One pass: every creation walks the figures several times, so the check for gone ones
    // rides along with the copy instead of walking them again.
    std::vector<FigureActor*> figures;
    figures.reserve(_figures.size());
    for (const auto& entry : _figures)
        if (FigureActor* figure = entry.Figure.Get()) figures.push_back(figure);
    // A shorter copy means some entries were gone. The copy holds plain pointers, so pruning the
    // list does not disturb it.
    if (figures.size() != _figures.size()) Prune();
    return figures;
}

std::size_t FiguresStorage::Count() const {
    const std::size_t live = static_cast<std::size_t>(
        std::count_if(_figures.begin(), _figures.end(), [](const Entry& e) { return static_cast<bool>(e.Figure); }));
    if (live != _figures.size()) Prune();
    return live;
}

void FiguresStorage::Remove(const std::string& id) {
    auto it = _index.find(id);
    if (it == _index.end()) return;
    // A figure that is already gone has nothing to hand to the book; only its entry is dropped.
    if (FigureActor* figure = _figures[it->second].Figure.Get()) _book->Leave(*figure);
    _figures.erase(_figures.begin() + static_cast<std::ptrdiff_t>(it->second));
    RebuildIndex();
}

// ---- selection ---------------------------------------------------------------------------

void FiguresStorage::Take(FigureActor& figure, int playerId) { figure.SetSelection(true, playerId); }

// The result is a snapshot in storage order, so callers may change the selection or delete figures
// while walking it.
std::vector<FigureActor*> FiguresStorage::GetSelected(int playerId) const {
    std::vector<FigureActor*> selected;
    for (FigureActor* figure : GetFigures())
        if (HeldBy(*figure, playerId)) selected.push_back(figure);
    return selected;
}

std::vector<std::string> FiguresStorage::GetSelectedIds(int playerId) const {
    std::vector<std::string> ids;
    for (FigureActor* figure : GetSelected(playerId)) ids.push_back(figure->Id);
    return ids;
}

bool FiguresStorage::HasSelected(int playerId) const { return !GetSelected(playerId).empty(); }

bool FiguresStorage::HasAnyUngroupedInSelected(int playerId) const {
    for (FigureActor* figure : GetSelected(playerId))
        if (!figure->Grouped()) return true;
    return false;
}

// Makes the player's selection match the given ids. Unknown ids are ignored, and a wanted figure
// held by someone else stays with them. The final call can widen the selection again, because it
// takes in the rest of each selected group.
void FiguresStorage::SetSelectedHard(int playerId, const std::vector<std::string>& figuresIds) {
    if (!HasAnyFigure()) return;
    // The views point into figuresIds, so that list must stay unchanged while the set is in use.
    const std::unordered_set<std::string_view> wantedIds(figuresIds.begin(), figuresIds.end());
    for (FigureActor* figure : GetFigures()) {
        const bool wanted = wantedIds.contains(figure->Id);
        if (figure->SelectedByPlayerId == playerId && !wanted) {
            figure->SetSelection(false, NO_PLAYER);
        } else if (!figure->Selected() && wanted) {
            Take(*figure, playerId);
        }
    }
    // Figures just released still hang under the root here; this call applies pending remote
    // targets first and then detaches them, so they stay where the holder put them.
    SetRootForSelected(playerId, false);
}

// Returns at least the engaged figures, in storage order, but sometimes all of them, so callers
// must still test each one.
std::vector<FigureActor*> FiguresStorage::EngagedInOrder() const {
    const std::vector<FigureActor*> engaged = _book->Engaged();
    // From a quarter of the list upward the plain walk is used instead of sorting: with 100
    // entries, 25 engaged figures mean a full walk and 24 are sorted.
    if (engaged.size() * 4 >= _figures.size()) return GetFigures();
    std::vector<std::pair<std::size_t, FigureActor*>> placed;
    placed.reserve(engaged.size());
    for (FigureActor* figure : engaged) {
        const auto it = _index.find(figure->Id);
        // If the book names a figure that the index does not place here, its list cannot be put in
        // order, so the full list is used.
        if (it == _index.end() || _figures[it->second].Figure.Get() != figure) return GetFigures();
        placed.emplace_back(it->second, figure);
    }
    // Sorting by list position restores storage order, whatever order the book gave.
    std::sort(placed.begin(), placed.end());
    std::vector<FigureActor*> figures;
    figures.reserve(placed.size());
    for (const auto& [at, figure] : placed) figures.push_back(figure);
    return figures;
}

void FiguresStorage::DeselectAll(int playerId) {
    // Must come before detaching: the figures are let go from where the root is heading, not from
    // halfway there.
    ApplyRemoteTargets(playerId);
    // Only a selected figure can be held.
    for (FigureActor* figure : EngagedInOrder())
        if (HeldBy(*figure, playerId)) {
            figure->SetSelection(false, NO_PLAYER);
            Detach(*figure);
        }
    // Reset last, when no figure of this player hangs under the root any more; earlier, it would
    // drag them to the origin.
    GetContainer(playerId).Reset();
}

// Releases the group's figures whoever holds them, and leaves the roots as they are.
void FiguresStorage::DeselectGroup(const std::string& groupId) {
    for (FigureActor* figure : GetFigures())
        if (figure->GroupId == groupId) {
            figure->SetSelection(false, NO_PLAYER);
            Detach(*figure);
        }
}

// ---- deletion ----------------------------------------------------------------------------

std::multiset<int> FiguresStorage::DeletableModelTypes() const {
    // Lists each model type once for every model beyond the first of that type, so one of each
    // always has to stay. Three models of type 7 and one of type 2 give {7, 7}.
    std::vector<const ModelActor*> models;
    for (FigureActor* figure : GetFigures())
        if (auto* model = dynamic_cast<const ModelActor*>(figure)) models.push_back(model);
    std::sort(models.begin(), models.end(), [](const ModelActor* a, const ModelActor* b) { return a->Id < b->Id; });
    std::multiset<int> deletable;
    std::set<int> seen;
    for (const ModelActor* model : models)
        if (!seen.insert(model->ModelType).second) deletable.insert(model->ModelType);
    return deletable;
}

// Figures that are not models can always go; a model needs another stored one of its type. The
// answer holds only for the current contents, as each deletion can change it.
bool FiguresStorage::CanDelete(const FigureActor& figure) const {
    const auto* model = dynamic_cast<const ModelActor*>(&figure);
    return !model || DeletableModelTypes().count(model->ModelType) > 0;
}

void FiguresStorage::Delete(const std::string& id) {
    FigureActor* figure = GetFigure(id);
    if (!figure || !CanDelete(*figure)) return;
    // Remove still reads id after this, and callers pass the figure's own Id, so the figure must
    // not be freed before Remove returns.
    Platform::SceneObject::Destroy(figure->Object());
    Remove(id);
}

void FiguresStorage::DeleteByIds(int playerId, const std::vector<std::string>& ids) {
    // Walks a copy, because Delete erases from the stored list.
    for (FigureActor* figure : GetFigures())
        if (HeldBy(*figure, playerId) && Contains(ids, figure->Id)) Delete(figure->Id);
}

void FiguresStorage::DeleteSelected(int playerId) {
    // Counted once as a first filter. Delete counts again on what is left, so with all three
    // models of one type selected, two go and the third is kept.
    const std::multiset<int> deletable = DeletableModelTypes();
    for (FigureActor* figure : GetSelected(playerId)) {
        const auto* model = dynamic_cast<const ModelActor*>(figure);
        if (!model || deletable.count(model->ModelType)) Delete(figure->Id);
    }
}

// Foretells what DeleteSelected would remove without removing anything. Both walk the selection in
// the same order, so they choose the same models.
std::vector<FigureActor*> FiguresStorage::GetDeleteSelected(int playerId) const {
    std::multiset<int> deletable = DeletableModelTypes();
    std::vector<FigureActor*> result;
    for (FigureActor* figure : GetSelected(playerId)) {
        const auto* model = dynamic_cast<const ModelActor*>(figure);
        if (!model) {
            result.push_back(figure);
        } else if (auto it = deletable.find(model->ModelType); it != deletable.end()) {
            // Uses up one allowance per model; erasing by iterator removes a single copy, where
            // erasing by value would remove them all.
            deletable.erase(it);
            result.push_back(figure);
        }
    }
    return result;
}

// Goes past the rule that keeps one model of each type: everything is destroyed.
void FiguresStorage::DeleteAll() {
    for (FigureActor* figure : GetFigures()) Platform::SceneObject::Destroy(figure->Object());
    _figures.clear();
    _index.clear();
}

// ---- groups ------------------------------------------------------------------------------

void FiguresStorage::GroupAllSelected(int playerId, const std::string& groupId) {
    for (FigureActor* figure : GetSelected(playerId)) {
        // Replaces any earlier group id, so a figure belongs to one group at most; members of the
        // old group that are not selected keep the old id.
        figure->GroupId = groupId;
        figure->SetGroupOutline();
    }
}

std::string FiguresStorage::GroupAllSelected(int playerId) {
    std::string groupId = Document::NewGuid();
    GroupAllSelected(playerId, groupId);
    return groupId;
}

// Gives each group id once, in the order the groups first appear; ungrouped figures add nothing.
std::vector<std::string> FiguresStorage::GetGroupsIds(const std::vector<FigureActor*>& figures) {
    std::vector<std::string> ids;
    for (const FigureActor* figure : figures)
        if (figure->Grouped() && !Contains(ids, figure->GroupId)) ids.push_back(figure->GroupId);
    return ids;
}

// Clears the id only on figures this player holds, so a member held by someone else remains in the
// group.
void FiguresStorage::UngroupSelectedGroups(int playerId) {
    for (FigureActor* figure : GetSelected(playerId))
        if (figure->Grouped()) {
            figure->GroupId.clear();
            figure->SetOpaqueAndOutline();
        }
}

// ---- roots -------------------------------------------------------------------------------

void FiguresStorage::SetRoot(int playerId) {
    if (!HasAnyFigure()) return;
    Bounds box;
    bool first = true;
    for (FigureActor* figure : GetFigures()) {
        if (!OpenTo(*figure, playerId)) continue;
        // Detached before the root moves, or the move would shift figures already under it and
        // make the measured box wrong.
        Detach(*figure);
        const Bounds b = WorldBounds(*figure);
        // The first box replaces the default one, which would otherwise be counted as part of the
        // scene.
        if (first) box = b; else box.Encapsulate(b);
        first = false;
    }
    // With every figure held by other players there is nothing to measure, so the root stays where
    // it is.
    if (first) return;
    Vector3 position = box.Center;
    // Lowers the root from the centre to the bottom of the box: a centre at y = 2 with a half
    // height of 1.5 puts it at y = 0.5.
    position.y -= box.Extents.y;
    FiguresContainer& container = GetContainer(playerId);
    container.SetPosition(position);
    for (FigureActor* figure : GetFigures())
        if (auto* root = container.RootObject(); root && OpenTo(*figure, playerId))
            figure->Object().SetParent(root, true);
}

// Rebuilds a player's root around the selection. The first pass finds the groups it touches, the
// second takes their open members and measures everything detached, and the third hangs the
// figures under the moved root. Figures held by other players are skipped by all three.
void FiguresStorage::SetRootForSelected(int playerId, bool moveRootToDown) {
    // One list of the figures for all three passes: this runs on every creation and selection.
    // Nothing below destroys a figure, so it stays true throughout. Figures neither selected nor
    // under a pivot are left as they are by every pass unless a group of the selection reaches
    // them, so without groups the engaged figures are enough.
    std::vector<FigureActor*> figures = EngagedInOrder();
    if (figures.empty() && GetFigures().empty()) return;
    // Before measuring, so the box is taken where the figures end up and no old target moves the
    // root later.
    ApplyRemoteTargets(playerId);
    std::vector<FigureActor*> held;
    for (FigureActor* figure : figures)
        if (HeldBy(*figure, playerId)) held.push_back(figure);
    const std::vector<std::string> groupIds = GetGroupsIds(held);
    // Group members not yet selected may be missing from the engaged list, so reaching them takes
    // the full one.
    if (!groupIds.empty()) figures = GetFigures();
    Bounds box;
    bool first = true;
    for (FigureActor* figure : figures) {
        const bool inGroup = figure->Grouped() && Contains(groupIds, figure->GroupId) && OpenTo(*figure, playerId);
        // Taken before the test below, and so counted as held in the last pass too.
        if (inGroup) Take(*figure, playerId);
        if (inGroup || HeldBy(*figure, playerId)) {
            Detach(*figure);
            figure->RecalculateMesh();
            const Bounds b = WorldBounds(*figure);
            if (first) box = b; else box.Encapsulate(b);
            first = false;
        } else if (!figure->Selected()) {
            // Covers figures released since the last call, which may still hang under a root.
            Detach(*figure);
        }
    }
    Vector3 position = box.Center;
    if (moveRootToDown) position.y -= box.Extents.y;
    FiguresContainer& container = GetContainer(playerId);
    // Clears remote targets as well as moving the root; a plain move would leave the next update
    // free to pull it away.
    container.SetPositionForSelection(position);
    for (FigureActor* figure : figures) {
        const bool inGroup = figure->Grouped() && Contains(groupIds, figure->GroupId) && OpenTo(*figure, playerId);
        if (figure->Selected() && (figure->SelectedByPlayerId == playerId || inGroup)) {
            Take(*figure, playerId);
            if (auto* root = container.RootObject()) figure->Object().SetParent(root, true);
        } else if (!figure->Selected()) {
            Detach(*figure);
        }
    }
}

// Gives the root a known position, rotation and scale instead of deriving it from the selection's
// bounds. The held figures are off the root while it is placed, so placing it does not move them.
void FiguresStorage::SetRootAt(int playerId, const Vector3& position, const Platform::Quaternion& rotation,
                               const Vector3& scale) {
    const std::vector<FigureActor*> held = GetSelected(playerId);
    for (FigureActor* figure : held) Detach(*figure);
    FiguresContainer& container = GetContainer(playerId);
    container.Place(position, rotation, scale);
    if (auto* root = container.RootObject())
        for (FigureActor* figure : held) figure->Object().SetParent(root, true);
}

// Detaches this player's figures and the free ones, but keeps the selection and the root object;
// figures held by others stay under their roots.
void FiguresStorage::ClearRoot(int playerId) {
    for (FigureActor* figure : GetFigures())
        if (OpenTo(*figure, playerId)) Detach(*figure);
}

void FiguresStorage::ApplyRemoteTargets(int playerId) {
    // Only a root that exists can have targets; asking must not make one.
    if (auto it = _containers.find(playerId); it != _containers.end() && it->second && it->second->RootObject())
        it->second->ApplyRemoteTargets();
}

FiguresContainer& FiguresStorage::GetContainer(int playerId) {
    auto& slot = _containers[playerId];
    // A container whose root went away with its scene is made again.
    if (!slot || !slot->RootObject()) slot = std::make_unique<FiguresContainer>();
    return *slot;
}

// The storage owns the containers, and GetContainer replaces one whose root is gone, so the
// pointers are for immediate use. Such a container can be in the list; its Root() is then null.
std::vector<FiguresContainer*> FiguresStorage::GetContainersExcept(int playerId) {
    std::vector<FiguresContainer*> others;
    for (auto& [id, container] : _containers)
        if (id != playerId && container) others.push_back(container.get());
    return others;
}

// ---- looks and bounds --------------------------------------------------------------------

void FiguresStorage::SetActive(bool active) {
    active ? _book->PutBack() : _book->SetAside();
}

void FiguresStorage::SetVisible(bool visible) {
    for (FigureActor* figure : GetFigures()) figure->Object().SetActive(visible);
}

void FiguresStorage::SetTransparentSelected(int playerId) {
    for (FigureActor* figure : GetSelected(playerId)) figure->SetTransparent();
}

void FiguresStorage::SetOpaqueAndOutlineSelected(int playerId) {
    for (FigureActor* figure : GetSelected(playerId)) figure->SetOpaqueAndOutline();
}

void FiguresStorage::RecalculateMesh() {
    for (FigureActor* figure : GetFigures()) figure->RecalculateMesh();
}

Bounds FiguresStorage::WorldBounds(const FigureActor& figure) {
    const auto& mesh = figure.GetMesh();
    // Without a mesh the figure counts as a single point at its position, so it still widens a
    // combined box.
    if (!mesh) return Bounds(figure.GetTransform().Position(), Vector3(0.0f));
    return mesh->GetBounds().Transformed(figure.GetTransform().LocalToWorldMatrix());
}

bool FiguresStorage::TryGetEntireBounds(Bounds& bounds) const {
    bounds = Bounds{};
    const auto figures = GetFigures();
    if (figures.empty()) return false;
    // Starts from a real figure, since growing the default box would include a place where no
    // figure may stand.
    bounds = WorldBounds(*figures.front());
    for (std::size_t i = 1; i < figures.size(); ++i) bounds.Encapsulate(WorldBounds(*figures[i]));
    return true;
}

// Models are the one kind that is not editable.
bool FiguresStorage::IsEditable(const FigureActor& figure) { return dynamic_cast<const ModelActor*>(&figure) == nullptr; }

void FiguresStorage::SetMaterial(const std::string& figureId, Document::KelvoMaterialType materialId) {
    if (FigureActor* figure = GetFigure(figureId)) figure->SetMaterial(materialId);
}

// ---- capture -----------------------------------------------------------------------------

Document::KelvoScene FiguresStorage::GetKelvoScene(const std::string& sceneId, const std::string& sceneName) const {
    Document::KelvoScene scene;
    scene.Schema = Document::KelvoScene::CURRENT_SCHEMA;
    scene.Id = sceneId;
    scene.Title = sceneName;
    scene.PreviewImageId = sceneId + "_preview";
    // Each figure writes its own record into the scene, so this code needs no knowledge of the
    // kinds; gone figures are already left out.
    for (FigureActor* figure : GetFigures()) figure->AppendRecord(scene, {}, {}, false);
    return scene;
}

std::vector<std::uint8_t> FiguresStorage::GetKelvoSceneAsBytes() const {
    return Document::KelvoSceneParser::Serialize(GetKelvoScene({}, {}),
                                                 Document::KelvoSceneParser::Packing::ForHandingOver);
}

}  // namespace Kelvo3D::Figures
