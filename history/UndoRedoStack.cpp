/*
 * Records commands for edits that have already been made, and replays them by moving each command
 * between two stacks. The Record methods differ only in the command type they pass to Do, which
 * lets the command capture its state and then makes it undoable. Undo takes the newest command
 * from one stack, replays it and leaves it on the other; Redo goes the opposite way. While the
 * history is disabled, none of these calls touches the stacks.
 */
#include "history/UndoRedoStack.h"

#include "history/DestroyCommand.h"
#include "history/GroupCommand.h"
#include "history/InstantiateCommand.h"
#include "history/MaterialCommand.h"
#include "history/MeshCommand.h"
#include "history/TransformCommand.h"
#include "history/UngroupCommand.h"

namespace Kelvo3D::History {
namespace {

// Moves `command` onto `target` however its replay ends: a replay that fails half way must not
// lose the command, or the edits behind it could never be reached again.
class MoveOnExit {
public:
    MoveOnExit(LimitedStack<std::shared_ptr<Command>>& target, std::shared_ptr<Command> command)
        : _target(target), _command(std::move(command)) {}
    ~MoveOnExit() { _target.Push(std::move(_command)); }
    MoveOnExit(const MoveOnExit&) = delete;
    MoveOnExit& operator=(const MoveOnExit&) = delete;

private:
    LimitedStack<std::shared_ptr<Command>>& _target;
    std::shared_ptr<Command> _command;
};

}  // namespace

UndoRedoStack::UndoRedoStack(Figures::FigureEditContext* context, Figures::FigureSync* collabClient, bool use)
    : _use(use), _context(context), _collabClient(collabClient) {}

void UndoRedoStack::Do(std::unique_ptr<Command> command, const std::vector<Figures::FigureActor*>& inputFigures) {
    if (!_use || !command) return;
    // Capturing comes before the push, so a command that throws here is not recorded and the redo
    // stack stays as it was.
    command->Construct(_context, _collabClient, inputFigures);
    _undo.Push(std::shared_ptr<Command>(std::move(command)));
    _redo.Clear();
    // Counts recorded edits only: undo and redo leave it alone, and it goes on rising after the
    // stack has reached STEPS.
    ++_currentIndex;
}

void UndoRedoStack::RecordTransform(const std::vector<Figures::FigureActor*>& figures) {
    Do(std::make_unique<TransformCommand>(), figures);
}

void UndoRedoStack::RecordMaterial(const std::vector<Figures::FigureActor*>& figures) {
    Do(std::make_unique<MaterialCommand>(), figures);
}

void UndoRedoStack::RecordDestroy(const std::vector<Figures::FigureActor*>& figures) {
    Do(std::make_unique<DestroyCommand>(), figures);
}

void UndoRedoStack::RecordGroup(const std::vector<Figures::FigureActor*>& figures) {
    Do(std::make_unique<GroupCommand>(), figures);
}

void UndoRedoStack::RecordUngroup(const std::vector<Figures::FigureActor*>& figures) {
    Do(std::make_unique<UngroupCommand>(), figures);
}

void UndoRedoStack::RecordMeshEdit(const std::vector<Figures::FigureActor*>& figures) {
    Do(std::make_unique<MeshCommand>(), figures);
}

void UndoRedoStack::RecordCreation(const std::vector<Figures::FigureActor*>& figures) {
    Do(std::make_unique<InstantiateCommand>(), figures);
}

void UndoRedoStack::Undo() {
    if (!_use || _undo.Count() == 0) return;
    std::shared_ptr<Command> command = _undo.Pop();
    // Declared before the replay so that its destructor runs after it. With A and B recorded,
    // undoing B leaves A on _undo and B on _redo, even if B's Undo throws.
    MoveOnExit move(_redo, command);
    command->Undo();
}

void UndoRedoStack::Redo() {
    if (!_use || _redo.Count() == 0) return;
    std::shared_ptr<Command> command = _redo.Pop();
    MoveOnExit move(_undo, command);
    command->Do();
}

void UndoRedoStack::Clear() {
    if (!_use) return;
    _undo.Clear();
    _redo.Clear();
}

}  // namespace Kelvo3D::History
