/*
 * Turns primitive types, drawn shapes and records into figures and adds them to the storage.
 * Records go through Guarded, which logs a refused one and yields null, so a caller can carry on
 * with the next. Local creations can be noted in the history; the remote paths never touch it and
 * select the new figure for the given player instead. Where a figure is selected, that happens
 * before it is stored, and SetRootForSelected follows once it is in the storage.
 */
#include "figures/FigureCreator.h"

#include <stdexcept>

#include "document/Guid.h"
#include "figures/ContourBuilder.h"
#include "figures/FigureHistory.h"
#include "figures/FigureRecordCheck.h"
#include "figures/PrimitiveShapes.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

FigureCreator::FigureCreator(FiguresStorage& storage, FigureContext context)
    : _storage(storage), _context(context) {}

PrimitiveActor& FigureCreator::CreateDefaultPrimitive(int playerId, Document::KelvoPrimitiveType type,
                                                      const Platform::Vector3& point) {
    auto creator = GetPrimitiveCreator(type);
    const std::string id = Document::NewGuid();
    PrimitiveActor& actor = creator->CreateDefault(id, _context);
    actor.PrimitiveType = type;
    actor.SetSelection(true, playerId);
    actor.SetBasisPosition(point);
    _storage.Add(actor);
    _storage.SetRootForSelected(playerId, false);
    // Noted last, so the history is handed a figure that is already selected, positioned and
    // stored.
    if (_context.History) _context.History->RecordCreation({&actor});
    return actor;
}

SketchActor* FigureCreator::CreateSketch(int playerId, const Platform::Vector3& normal, const Platform::Vector3& point) {
    const auto contour = ContourBuilder::GetContour(normal, point);
    // No contour and an empty one are treated alike: the method returns before a figure, a
    // selection or a history entry exists.
    if (!contour || contour->empty()) return nullptr;
    SketchActor* actor = SketchActorCreator::Create(*contour, normal, _context);
    if (!actor) return nullptr;
    actor->SetSelection(true, playerId);
    _storage.Add(*actor);
    _storage.SetRootForSelected(playerId, false);
    if (_context.History) _context.History->RecordCreation({actor});
    return actor;
}

// Runs build only if the id is free and the record passes its check, in that order. The return
// type is taken from build, so each lambda names a pointer type to which nullptr converts.
template <typename Record, typename Build>
auto FigureCreator::Guarded(const std::string& kind, const Record& record, Build build) -> decltype(build()) {
    const std::string& id = record.Id;
    if (_storage.GetFigure(id)) {
        Platform::Log::Warning(kind + " " + id + " was skipped: " + FigureRecordCheck::ID_IN_USE);
        return nullptr;
    }
    if (auto problem = FigureRecordCheck::Problem(record)) {
        Platform::Log::Warning(kind + " " + id + " was skipped: " + *problem);
        return nullptr;
    }
    // Some faults show only while building, such as a mesh record that cannot become a mesh.
    // Whatever derives from std::exception is logged and becomes null; anything else passes
    // through to the caller.
    try {
        return build();
    } catch (const std::exception& e) {
        Platform::Log::Warning(kind + " " + id + " was skipped: " + e.what());
        return nullptr;
    }
}

void FigureCreator::RecordCreation(FigureActor& figure, bool useUndoRedo) {
    if (useUndoRedo && _context.History) _context.History->RecordCreation({&figure});
}

PrimitiveActor* FigureCreator::CreatePrimitive(const Document::KelvoPrimitiveObject& record, bool useUndoRedo) {
    PrimitiveActor* actor = Guarded("primitive", record, [&]() -> PrimitiveActor* {
        PrimitiveActor& made = GetPrimitiveCreator(record.KelvoPrimitiveType)->Create(record, _context);
        _storage.Add(made);
        return &made;
    });
    // Reached with null when the record was skipped, so a skipped record leaves no undo step.
    if (actor) RecordCreation(*actor, useUndoRedo);
    return actor;
}

SketchActor* FigureCreator::CreateSketch(const Document::KelvoSketchObject& record, bool useUndoRedo) {
    SketchActor* actor = Guarded("sketch", record, [&]() -> SketchActor* {
        SketchActor& made = SketchActorCreator::Create(record, _context);
        _storage.Add(made);
        return &made;
    });
    if (actor) RecordCreation(*actor, useUndoRedo);
    return actor;
}

ModelActor* FigureCreator::CreateModel(const Document::KelvoModelObject& record, bool useUndoRedo) {
    ModelActor* actor = Guarded("model", record, [&]() -> ModelActor* {
        ModelActor& made = ModelActorCreator::Create(record, _context);
        _storage.Add(made);
        return &made;
    });
    if (actor) RecordCreation(*actor, useUndoRedo);
    return actor;
}

PrimitiveActor* FigureCreator::CreatePrimitiveRemotely(int playerId, const Document::KelvoPrimitiveObject& record) {
    PrimitiveActor* actor = Guarded("primitive", record, [&]() -> PrimitiveActor* {
        PrimitiveActor& made = GetPrimitiveCreator(record.KelvoPrimitiveType)->Create(record, _context);
        made.SetSelection(true, playerId);
        _storage.Add(made);
        return &made;
    });
    // The root is set only if a figure was made; a skipped record leaves the player's root as it
    // was.
    if (actor) _storage.SetRootForSelected(playerId, false);
    return actor;
}

// Leaves the root alone, so DuplicateFiguresRemotely can call this for each sketch and set the
// root once for the whole batch.
SketchActor* FigureCreator::CreateSketchRemotely(int playerId, const Document::KelvoSketchObject& record) {
    return Guarded("sketch", record, [&]() -> SketchActor* {
        SketchActor& made = SketchActorCreator::Create(record, _context);
        made.SetSelection(true, playerId);
        _storage.Add(made);
        return &made;
    });
}

// Either list may be null and is then passed over. Skipped records do not end the loops, and the
// root is set once at the end for all the copies together.
void FigureCreator::DuplicateFiguresRemotely(int playerId, const std::vector<Document::KelvoPrimitiveObject>* primitives,
                                             const std::vector<Document::KelvoSketchObject>* sketches) {
    if (primitives)
        for (const auto& record : *primitives)
            Guarded("primitive", record, [&]() -> PrimitiveActor* {
                PrimitiveActor& made = GetPrimitiveCreator(record.KelvoPrimitiveType)->Create(record, _context);
                made.SetSelection(true, playerId);
                _storage.Add(made);
                return &made;
            });
    if (sketches)
        for (const auto& record : *sketches) CreateSketchRemotely(playerId, record);
    _storage.SetRootForSelected(playerId, false);
}

// Counts the records that became figures and returns the rest. With 5 primitives, 2 sketches and 1
// model of which one sketch is refused, made is 7, records is 8 and the result is 1. An absent
// scene gives 0, the same as one that opened in full. If two records share an id, the later one is
// refused, because the first is in the storage by then.
std::size_t FigureCreator::SyncScene(const std::optional<Document::KelvoScene>& scene, bool recordUndo) {
    if (!scene) return 0;
    std::size_t made = 0;
    for (const auto& record : scene->KelvoPrimitives) made += CreatePrimitive(record, recordUndo) ? 1 : 0;
    for (const auto& record : scene->KelvoSketches) made += CreateSketch(record, recordUndo) ? 1 : 0;
    for (const auto& record : scene->KelvoModels) made += CreateModel(record, recordUndo) ? 1 : 0;
    // Each skipped record has its own line above; this one is what a person reads.
    const std::size_t records =
        scene->KelvoPrimitives.size() + scene->KelvoSketches.size() + scene->KelvoModels.size();
    if (made < records)
        Platform::Log::Warning(std::to_string(records - made) + " of the scene's " + std::to_string(records) +
                               " figures could not be opened");
    return records - made;
}

}  // namespace Kelvo3D::Figures
