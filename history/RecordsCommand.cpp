#include "history/RecordsCommand.h"

#include <stdexcept>

#include "designer/FiguresManager.h"
#include "document/KelvoSceneParser.h"
#include "figures/FigureCreator.h"
#include "figures/ModelActor.h"
#include "figures/PrimitiveActor.h"
#include "figures/SketchActor.h"

namespace Kelvo3D::History {

FigureRecords FigureRecords::Capture(const std::vector<Figures::FigureActor*>& figures, bool usePreviousPosition) {
    FigureRecords records;
    for (Figures::FigureActor* figure : figures) {
        if (!figure) continue;
        records.Ids.push_back(figure->Id);
        if (auto* primitive = dynamic_cast<Figures::PrimitiveActor*>(figure))
            records.Primitives.push_back(primitive->GetData({}, {}, usePreviousPosition));
        else if (auto* sketch = dynamic_cast<Figures::SketchActor*>(figure))
            records.Sketches.push_back(sketch->GetData({}, {}, usePreviousPosition));
        else if (auto* model = dynamic_cast<Figures::ModelActor*>(figure))
            records.Models.push_back(model->GetData({}, {}, usePreviousPosition));
    }
    return records;
}

void RecordsCommand::CreateAgain() {
    Figures::FigureCreator* creator = _figuresManager->FigureCreator();
    if (!creator) throw std::logic_error("RecordsCommand: the figures manager has no figure creator");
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
    for (const std::string& id : _records.Ids) Storage().Delete(id);
    if (returnToTransform) _figuresManager->RaiseAction(Designer::FiguresActionType::TransformMode);
    Sync().DeleteFigures(_records.Ids);
}

}  // namespace Kelvo3D::History
