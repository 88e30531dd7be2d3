#pragma once
// The base of the undo history's edit commands. A command is made right after an edit, captures
// the state before and after it (Initialize, through Construct), and can then put the figures
// back (Undo) or forward again (Do) any number of times; every replay is offered to the other
// players through the sync sink. It never performs the original edit itself.
//
// Figures are always found again by id: a figure that no longer exists is skipped.

#include <string>
#include <vector>

#include "figures/FigureActor.h"
#include "figures/FigureEditContext.h"
#include "figures/FigureSync.h"
#include "figures/FiguresStorage.h"

namespace Kelvo3D::History {

class Command {
public:
    virtual ~Command() = default;

    // `collabClient` null: the context's own sync sink at replay time (offline until a room
    // client sets one). `inputFigures` empty: the local player's current selection.
    void Construct(Figures::FigureEditContext* context, Figures::FigureSync* collabClient,
                   const std::vector<Figures::FigureActor*>& inputFigures);

    // The state after the edit.
    virtual void Do() = 0;
    // The state before the edit.
    virtual void Undo() = 0;

protected:
    virtual void Initialize(const std::vector<Figures::FigureActor*>& inputFigures) = 0;

    // `inputFigures`, or the local player's selection when there are none.
    std::vector<Figures::FigureActor*> FiguresOrSelection(const std::vector<Figures::FigureActor*>& inputFigures) const;
    Figures::FiguresStorage& Storage() const;
    Figures::FigureSync& Sync() const;
    int LocalPlayerId() const;
    bool InTransformMode() const;
    Figures::FigureActor* Find(const std::string& id) const;

    // The frame of every replay that changes figures in place: release the local selection
    // first, and afterwards hang what the replay selected under the local root and tell the
    // others which figures the local player holds.
    void BeginReplay();
    void EndReplay(const std::vector<std::string>& ids);
    // In Transform mode a replayed figure ends up held by the local player.
    void SelectIfTransforming(Figures::FigureActor& figure);

    Figures::FigureEditContext* _context = nullptr;
    Figures::FigureSync* _collabClient = nullptr;
};

}  // namespace Kelvo3D::History
