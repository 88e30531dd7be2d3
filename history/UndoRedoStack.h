#pragma once
// The undo history of one opened scene: two stacks of at most STEPS commands each, the recorded
// edits (newest on top) and the undone ones (most recently undone on top). Whoever edits figures
// makes the edit first and then records it here; undo and redo only replay what the commands
// captured. A disabled history (the viewer's) records and replays nothing.
//
// Recording a new edit forgets what was undone before it: redoing an older "after" state on top
// of a newer edit would put figures into a state that never existed.

#include <memory>
#include <vector>

#include "figures/EditHistory.h"
#include "figures/FigureEditContext.h"
#include "figures/FigureSync.h"
#include "history/Command.h"
#include "history/LimitedStack.h"

namespace Kelvo3D::History {

class UndoRedoStack : public Figures::EditHistory {
public:
    static constexpr int STEPS = 50;

    // `collabClient` null: each replay uses the context's sync sink as it is at that moment.
    UndoRedoStack(Figures::FigureEditContext* context, Figures::FigureSync* collabClient, bool use);

    // Lets `command` capture its state from `inputFigures` (empty: the local player's selection)
    // and records it; the edit itself has already been made.
    void Do(std::unique_ptr<Command> command, const std::vector<Figures::FigureActor*>& inputFigures);

    void RecordTransform(const std::vector<Figures::FigureActor*>& figures) override;
    void RecordMaterial(const std::vector<Figures::FigureActor*>& figures) override;
    void RecordDestroy(const std::vector<Figures::FigureActor*>& figures) override;
    void RecordGroup(const std::vector<Figures::FigureActor*>& figures) override;
    void RecordUngroup(const std::vector<Figures::FigureActor*>& figures) override;
    void RecordMeshEdit(const std::vector<Figures::FigureActor*>& figures) override;
    void RecordCreation(const std::vector<Figures::FigureActor*>& figures) override;

    void Undo() override;
    void Redo() override;
    // Empties both stacks; CurrentIndex keeps counting from where it was.
    void Clear() override;
    int CurrentIndex() const override { return _currentIndex; }
    int UndoCount() const override { return _undo.Count(); }
    int RedoCount() const override { return _redo.Count(); }

    bool IsEnabled() const { return _use; }
    const LimitedStack<std::shared_ptr<Command>>& UndoStack() const { return _undo; }
    const LimitedStack<std::shared_ptr<Command>>& RedoStack() const { return _redo; }

private:
    bool _use;
    LimitedStack<std::shared_ptr<Command>> _undo{STEPS};
    LimitedStack<std::shared_ptr<Command>> _redo{STEPS};
    Figures::FigureEditContext* _context;
    Figures::FigureSync* _collabClient;
    int _currentIndex = 0;
};

}  // namespace Kelvo3D::History
