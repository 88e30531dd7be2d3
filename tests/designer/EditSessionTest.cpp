/*
 * Checks that cancelling an edit replays a history back to the step where the edit began. A fake
 * history counts the undos and redos it really performs, and each case is a pair of step strings,
 * one run before `Begin` and one after it. `Revert` must then replay the difference: records made,
 * less undos, plus redos, within what the history still holds. The session learns of undos and
 * redos through `CountUndo` and `CountRedo`, so those calls have to match what the history did.
 */
#include <gtest/gtest.h>

#include <string>

#include "designer/EditSession.h"

namespace Kelvo3D::Designer {
namespace {

// Two stacks reduced to their sizes, counting the replays a cancel makes.
class CountingHistory : public Figures::EditHistory {
public:
    int UndosMade = 0;
    int RedosMade = 0;

    // The index grows with each record and is not lowered by an undo, so it tells how many records
    // were made, while the two stack sizes tell where the history stands. A new record empties the
    // redo side.
    void Record() {
        ++_index;
        ++_undoable;
        _redoable = 0;
    }
    void RecordTransform(const std::vector<Figures::FigureActor*>&) override { Record(); }
    void RecordMaterial(const std::vector<Figures::FigureActor*>&) override { Record(); }
    void RecordDestroy(const std::vector<Figures::FigureActor*>&) override { Record(); }
    void RecordGroup(const std::vector<Figures::FigureActor*>&) override { Record(); }
    void RecordUngroup(const std::vector<Figures::FigureActor*>&) override { Record(); }
    void RecordMeshEdit(const std::vector<Figures::FigureActor*>&) override { Record(); }
    void RecordCreation(const std::vector<Figures::FigureActor*>&) override { Record(); }

    void Undo() override {
        if (_undoable == 0) return;
        --_undoable;
        ++_redoable;
        ++UndosMade;
    }
    void Redo() override {
        if (_redoable == 0) return;
        --_redoable;
        ++_undoable;
        ++RedosMade;
    }
    void Clear() override { _undoable = _redoable = 0; }
    int CurrentIndex() const override { return _index; }
    int UndoCount() const override { return _undoable; }
    int RedoCount() const override { return _redoable; }

private:
    int _index = 0;
    int _undoable = 0;
    int _redoable = 0;
};

// Steps: r = record an edit, u = undo, R = redo (both told to the session), c = clear.
struct CancelCase {
    const char* Name;
    const char* Before;  // steps before the edit begins
    const char* During;  // steps while editing
    int Undos;           // what the cancel undoes
    int Redos;           // and redoes
};

void Apply(const std::string& steps, CountingHistory& history, EditSession& session) {
    for (char step : steps) {
        if (step == 'r') history.Record();
        // The session is told only of an undo the history can make; counting a refused one would
        // shift the net number that `Revert` works back from.
        if (step == 'u' && history.UndoCount() > 0) {
            history.Undo();
            session.CountUndo();
        }
        if (step == 'R' && history.RedoCount() > 0) {
            history.Redo();
            session.CountRedo();
        }
        if (step == 'c') history.Clear();
    }
}

class EditSessionCancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(EditSessionCancelTest, CancelPutsTheHistoryBackWhereTheEditBegan) {
    const CancelCase& c = GetParam();
    CountingHistory history;
    EditSession session;
    Apply(c.Before, history, session);
    session.Begin(&history);
    Apply(c.During, history, session);
    // The steps before the cancel went through the same counters: `rru` has already made one undo,
    // which would turn the expected 1 into 2.
    history.UndosMade = history.RedosMade = 0;

    session.Revert(history);
    EXPECT_EQ(history.UndosMade, c.Undos);
    EXPECT_EQ(history.RedosMade, c.Redos);

    // The cancel begins a new session where it left the history: a second one has nothing to do.
    session.Revert(history);
    EXPECT_EQ(history.UndosMade, c.Undos);
    EXPECT_EQ(history.RedosMade, c.Redos);
}

// Net steps decide each case: `rru` is 2 records less 1 undo, so 1 undo; `rr` and then `u` is -1,
// so 1 redo; `rrc` is 2, but the cleared history has nothing left to replay.
INSTANTIATE_TEST_SUITE_P(Steps, EditSessionCancelTest,
                         ::testing::Values(CancelCase{"NothingEdited", "rr", "", 0, 0},
                                           CancelCase{"TwoEditsAreUndone", "r", "rr", 2, 0},
                                           CancelCase{"AnEditUndoneInsideIsNotUndoneAgain", "", "rru", 1, 0},
                                           CancelCase{"AnUndoPastTheStartIsRedone", "rr", "u", 0, 1},
                                           CancelCase{"ARedoInsideIsUndone", "ru", "R", 1, 0},
                                           CancelCase{"AClearedHistoryLimitsTheWalk", "", "rrc", 0, 0}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(EditSessionTest, WithoutAHistoryTheEditBeginsAtZero) {
    EditSession session;
    session.Begin(nullptr);
    CountingHistory history;
    // One record raises the index from 0 to 1; measured from zero, that is one step to undo.
    history.Record();
    session.Revert(history);
    EXPECT_EQ(history.UndosMade, 1);
}

}  // namespace
}  // namespace Kelvo3D::Designer
