#pragma once
// The undo history as the Designer sees it: each edit is recorded after it was made (the record
// captures the state before and after), and undo/redo replay the records. The history folder
// implements it; the Designer never names a command.

#include <vector>

#include "figures/FigureHistory.h"

namespace Kelvo3D::Figures {

class EditHistory : public FigureHistory {
public:
    // `figures` empty: the local player's current selection.
    virtual void RecordTransform(const std::vector<FigureActor*>& figures) = 0;
    virtual void RecordMaterial(const std::vector<FigureActor*>& figures) = 0;
    virtual void RecordDestroy(const std::vector<FigureActor*>& figures) = 0;
    virtual void RecordGroup(const std::vector<FigureActor*>& figures) = 0;
    virtual void RecordUngroup(const std::vector<FigureActor*>& figures) = 0;

    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Clear() = 0;
    // Commands recorded since the history was made; undo and redo leave it alone.
    virtual int CurrentIndex() const = 0;
    virtual int UndoCount() const = 0;
    virtual int RedoCount() const = 0;
};

}  // namespace Kelvo3D::Figures
