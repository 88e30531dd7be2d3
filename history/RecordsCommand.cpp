#include "history/RecordsCommand.h"

#include <stdexcept>
#include <utility>

#include "document/KelvoSceneParser.h"
#include "figures/FigureCreator.h"

namespace Kelvo3D::History {

FigureRecords FigureRecords::Capture(const std::vector<Figures::FigureActor*>& figures, bool usePreviousPosition) {
    FigureRecords records;
    Document::KelvoScene byKind;
    for (Figures::FigureActor* figure : figures) {
        if (!figure) continue;
        records.Ids.push_back(figure->Id);
        figure->AppendRecord(byKind, {}, {}, usePreviousPosition);
    }
    records.Primitives = std::move(byKind.KelvoPrimitives);
    records.Sketches = std::move(byKind.KelvoSketches);
    records.Models = std::move(byKind.KelvoModels);
    return records;
}

void RecordsCommand::CreateAgain() {
    Figures::FigureCreator* creator = _context->FigureCreator();
    if (!creator) throw std::logic_error("RecordsCommand: the edit context has no figure creator");
    BeginReplay();
    // The creator refuses (returns null for) a record whose id is taken; nothing is sent then,
    // so the others are not asked to make a second copy either.
    for (const auto& record : _records.Primitives)
        if (creator->CreatePrimitive(record, false))
            Sync().CreatePrimitive(Document::KelvoSceneParser::Serialize(record.Id, record));
    for (const auto& record : _records.Sketches)
        if (creator->CreateSketch(record, false))
            Sync().CreateSketch(Document::KelvoSceneParser::Serialize(record.Id, record));
    // Models are rebuilt locally only: every player has the same ready-made models.
    for (const auto& record : _records.Models) creator->CreateModel(record, false);
    Storage().SetRootForSelected(LocalPlayerId(), false);
}

void RecordsCommand::DeleteAgain(bool returnToTransform) {
    for (const std::string& id : _records.Ids)
        if (Find(id)) Storage().Delete(id);
    if (returnToTransform) _context->ReportBackToTransform();
    Sync().DeleteFigures(_records.Ids);
}

}  // namespace Kelvo3D::History
