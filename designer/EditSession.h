#pragma once
// Where the undo history stood when the edit of one figure began, and how far it has moved
// since, so that cancelling the edit can put the history back. It is not the edit mode: the
// figures manager decides when an edit begins and ends, and tells the session about the undos
// and redos it makes on the way.

#include "figures/EditHistory.h"

namespace Kelvo3D::Designer {

class EditSession {
public:
    // The history's present position becomes the start of the edit. No history: position 0.
    void Begin(const Figures::EditHistory* history);
    void CountUndo() { ++_undos; }
    void CountRedo() { ++_redos; }
    // Undoes (or redoes) until `history` stands where Begin found it, as far as its stacks
    // allow, and begins again from there.
    void Revert(Figures::EditHistory& history);

private:
    int _startIndex = 0;
    int _undos = 0;
    int _redos = 0;
};

}  // namespace Kelvo3D::Designer
