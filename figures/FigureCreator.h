#pragma once
// Makes figures for the open scene: new default primitives placed by the local player, figures
// rebuilt from records (a loaded or synchronised scene, undo, other players' creations), and
// registers them in the storage. A record that cannot become a figure (FigureRecordCheck, or an
// id already in use) is skipped with a log line naming the figure; the rest of the scene still
// loads, and opening a scene ends with one line saying how many of its figures could not be opened.

#include <optional>
#include <string>
#include <vector>

#include "document/KelvoScene.h"
#include "figures/FigureRaycaster.h"
#include "figures/FiguresStorage.h"
#include "figures/ModelActor.h"
#include "figures/PrimitiveActor.h"
#include "figures/SketchActor.h"

namespace Kelvo3D::Figures {

class FigureCreator {
public:
    FigureCreator(FiguresStorage& storage, FigureContext context);

    FiguresStorage& Storage() const { return _storage; }
    const FigureContext& Context() const { return _context; }

    // A new default primitive held by `playerId` at `point`, recorded for undo.
    // Throws std::out_of_range naming "type" for values outside 0–4.
    PrimitiveActor& CreateDefaultPrimitive(int playerId, Document::KelvoPrimitiveType type,
                                           const Platform::Vector3& point);

    // A new sketch from the shape drawn around the last pointer position, on the surface through
    // `point` with `normal`, held by `playerId` and recorded for undo. Null when no closed
    // shape was recognised there or its outline cannot be filled (logged).
    SketchActor* CreateSketch(int playerId, const Platform::Vector3& normal, const Platform::Vector3& point);

    PrimitiveActor* CreatePrimitive(const Document::KelvoPrimitiveObject& record, bool useUndoRedo);
    SketchActor* CreateSketch(const Document::KelvoSketchObject& record, bool useUndoRedo);
    ModelActor* CreateModel(const Document::KelvoModelObject& record, bool useUndoRedo);

    PrimitiveActor* CreatePrimitiveRemotely(int playerId, const Document::KelvoPrimitiveObject& record);
    SketchActor* CreateSketchRemotely(int playerId, const Document::KelvoSketchObject& record);
    void DuplicateFiguresRemotely(int playerId, const std::vector<Document::KelvoPrimitiveObject>* primitives,
                                  const std::vector<Document::KelvoSketchObject>* sketches);
    // Makes every figure of `scene` (recorded on the history when `recordUndo`) and says in one
    // log line how many could not be made; returns that number.
    std::size_t SyncScene(const std::optional<Document::KelvoScene>& scene, bool recordUndo = true);

private:
    template <typename Record, typename Build>
    auto Guarded(const std::string& kind, const Record& record, Build build) -> decltype(build());
    void RecordCreation(FigureActor& figure, bool useUndoRedo);

    FiguresStorage& _storage;
    FigureContext _context;
};

}  // namespace Kelvo3D::Figures
