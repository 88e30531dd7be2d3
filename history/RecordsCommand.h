#pragma once
// The common ground of the creation and deletion commands: they keep the records of the
// figures by kind, so that the figures can be deleted and then rebuilt under their own ids,
// any number of times.

#include <string>
#include <vector>

#include "document/KelvoAssetObject.h"
#include "history/Command.h"

namespace Kelvo3D::History {

struct FigureRecords {
    std::vector<std::string> Ids;  // every input figure, in input order
    std::vector<Document::KelvoPrimitiveObject> Primitives;
    std::vector<Document::KelvoSketchObject> Sketches;
    std::vector<Document::KelvoModelObject> Models;

    // `usePreviousPosition`: each record's position is the figure's PreviousPosition (where a
    // drag began) instead of where it is now; rotation and scale are the current ones.
    static FigureRecords Capture(const std::vector<Figures::FigureActor*>& figures, bool usePreviousPosition);
};

class RecordsCommand : public Command {
public:
    const FigureRecords& Records() const { return _records; }

protected:
    // Rebuilds the figures from their records without recording anything, primitives first,
    // then sketches, then models; each figure is selected as its record says. A record whose id
    // is in the scene again (a figure the deletion kept, such as the last model of its kind) is
    // skipped and not offered to the others.
    void CreateAgain();
    // Deletes the figures by id (the storage's deletion rules apply), optionally brings the
    // Designer back to Transform, and offers the deletion to the others.
    void DeleteAgain(bool returnToTransform);

    FigureRecords _records;
};

}  // namespace Kelvo3D::History
