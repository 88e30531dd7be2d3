#include "designer/EditSession.h"

namespace Kelvo3D::Designer {

void EditSession::Begin(const Figures::EditHistory* history) {
    _startIndex = history ? history->CurrentIndex() : 0;
    _undos = 0;
    _redos = 0;
}

void EditSession::Revert(Figures::EditHistory& history) {
    // CurrentIndex counts records only; counting those alone would also undo what an undo
    // inside the edit already took back, and then work from before the edit. Records plus
    // redos minus undos is the net walk.
    int steps = (history.CurrentIndex() - _startIndex) + _redos - _undos;
    for (; steps > 0 && history.UndoCount() > 0; --steps) history.Undo();
    for (; steps < 0 && history.RedoCount() > 0; ++steps) history.Redo();
    Begin(&history);
}

}  // namespace Kelvo3D::Designer
