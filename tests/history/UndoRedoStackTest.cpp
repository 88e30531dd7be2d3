/*
 * Checks the undo and redo stack, first with small journalling commands, then with real figures in
 * a shared session. Recording initialises a command and raises the index without running it; undo
 * and redo then move it between the two sides, and the journal shows which replays ran and in what
 * order. Other tests cover the step limit, clearing, a disabled stack and replays that throw. The
 * parameterised part records an edit, hands the figure to another player and expects both replays
 * to leave it alone.
 */
#include "history/UndoRedoStack.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/history/HistoryTestSupport.h"

namespace Kelvo3D::History {
namespace {

using ::testing::ElementsAre;

// Writes "<name>.Do" / "<name>.Undo" into a shared journal; can be told to fail.
class JournalCommand : public Command {
public:
    JournalCommand(std::string name, std::vector<std::string>& journal) : _name(std::move(name)), _journal(journal) {}
    bool Fail = false;
    int Initialized = 0;

    void Do() override { Write("Do"); }
    void Undo() override { Write("Undo"); }

protected:
    // Counts the captures, so a test can tell that recording initialised the command without
    // replaying it.
    void Initialize(const std::vector<Figures::FigureActor*>&) override { ++Initialized; }

private:
    void Write(const char* what) {
        // The entry is written before the throw, so a failed replay still shows up in the journal.
        _journal.push_back(_name + "." + what);
        if (Fail) throw std::runtime_error(_name + " failed");
    }
    std::string _name;
    // A reference, so commands from one test share a single ordered journal. The vector has to
    // outlive any replay of the command.
    std::vector<std::string>& _journal;
};

class UndoRedoStackTest : public Testing::HistoryFixture {
protected:
    JournalCommand* Record(UndoRedoStack& stack, const std::string& name) {
        auto command = std::make_unique<JournalCommand>(name, Journal);
        // The raw pointer is taken before ownership moves to the stack. It stays usable only as
        // long as the stack keeps the command.
        JournalCommand* raw = command.get();
        stack.Do(std::move(command), {});
        return raw;
    }
    std::vector<std::string> Journal;
};

TEST_F(UndoRedoStackTest, RecordingCapturesButDoesNotReplay) {
    JournalCommand* a = Record(*Stack, "A");
    EXPECT_EQ(a->Initialized, 1);
    EXPECT_THAT(Journal, ElementsAre());
    EXPECT_EQ(Stack->CurrentIndex(), 1);
    EXPECT_EQ(Stack->UndoCount(), 1);
}

// Starting from A, B, C, two undos give C.Undo and B.Undo, and the redo gives B.Do. Of the next
// three undos two find work, and of the last four redos three do. The surplus calls must leave no
// trace in the journal.
TEST_F(UndoRedoStackTest, UndoWalksBackNewestFirstAndRedoReplaysInUndoneOrder) {
    Record(*Stack, "A");
    Record(*Stack, "B");
    Record(*Stack, "C");
    Stack->Undo();
    Stack->Undo();
    Stack->Redo();
    Stack->Undo();
    Stack->Undo();
    Stack->Undo();  // nothing left
    Stack->Redo();
    Stack->Redo();
    Stack->Redo();
    Stack->Redo();  // nothing left
    EXPECT_THAT(Journal, ElementsAre("C.Undo", "B.Undo", "B.Do", "B.Undo", "A.Undo", "A.Do", "B.Do", "C.Do"));
    EXPECT_EQ(Stack->UndoCount(), 3);
    EXPECT_EQ(Stack->RedoCount(), 0);
    EXPECT_EQ(Stack->CurrentIndex(), 3) << "replays do not count as recordings";
}

TEST_F(UndoRedoStackTest, SixtyRecordingsKeepTheNewestFifty) {
    // Records commands named 0 to 59. The oldest ten, 0 to 9, must drop out of the history.
    for (int i = 0; i < 60; ++i) Record(*Stack, std::to_string(i));
    EXPECT_EQ(Stack->UndoCount(), UndoRedoStack::STEPS);
    // Sixty undos are tried although fifty commands remain, so the last ten hit an empty stack.
    // The index counts recordings and stays at 60 throughout.
    for (int i = 0; i < 60; ++i) {
        Stack->Undo();
        EXPECT_EQ(Stack->CurrentIndex(), 60);
    }
    ASSERT_EQ(Journal.size(), 50u);
    // Newest first: the journal runs from 59 down to 10, which is fifty entries.
    EXPECT_EQ(Journal.front(), "59.Undo");
    EXPECT_EQ(Journal.back(), "10.Undo");
    EXPECT_EQ(Stack->RedoCount(), 50);
}

TEST_F(UndoRedoStackTest, ANewRecordingForgetsWhatWasUndone) {
    Record(*Stack, "A");
    Stack->Undo();
    Record(*Stack, "B");
    // Recording B emptied the redo side, so this call does nothing and A.Do never reaches the
    // journal.
    Stack->Redo();
    EXPECT_THAT(Journal, ElementsAre("A.Undo")) << "A's after-state must not be put back over B";
    EXPECT_EQ(Stack->RedoCount(), 0);
    ASSERT_EQ(Stack->UndoCount(), 1);
    Stack->Undo();
    EXPECT_THAT(Journal, ElementsAre("A.Undo", "B.Undo"));
}

TEST_F(UndoRedoStackTest, ClearEmptiesBothStacksButKeepsTheIndex) {
    Record(*Stack, "A");
    Record(*Stack, "B");
    Stack->Undo();
    // At this point one command is on each side, so the call is tested against both stacks being
    // filled.
    Stack->Clear();
    EXPECT_EQ(Stack->UndoCount(), 0);
    EXPECT_EQ(Stack->RedoCount(), 0);
    // Two recordings were made, and neither the undo nor the clear lowers the index.
    EXPECT_EQ(Stack->CurrentIndex(), 2);
    Stack->Undo();
    Stack->Redo();
    EXPECT_THAT(Journal, ElementsAre("B.Undo"));
}

TEST_F(UndoRedoStackTest, DisabledHistoryRecordsAndReplaysNothing) {
    // A second stack built on the same manager and sync object, with the last argument turning
    // history off. The fixture's own stack stays enabled.
    UndoRedoStack disabled(Manager, &Sync, false);
    disabled.Do(std::make_unique<JournalCommand>("A", Journal), {});
    disabled.Undo();
    disabled.Redo();
    EXPECT_EQ(disabled.CurrentIndex(), 0);
    EXPECT_EQ(disabled.UndoCount(), 0);
    EXPECT_THAT(Journal, ElementsAre());

    // The record paths of the figures and the Designer go through the same gate.
    auto& cube = Creator->CreateDefaultPrimitive(Testing::HistoryFixture::LOCAL, Document::KelvoPrimitiveType::Cube,
                                                 {0, 0, 0});
    // Both helpers get a real figure, so an index of 0 comes from the disabled stack and not from
    // an empty list.
    disabled.RecordTransform({&cube});
    disabled.RecordCreation({&cube});
    EXPECT_EQ(disabled.CurrentIndex(), 0);
    EXPECT_EQ(disabled.UndoCount(), 0);
}

TEST_F(UndoRedoStackTest, AFailingReplayKeepsItsCommand) {
    JournalCommand* a = Record(*Stack, "A");
    a->Fail = true;
    // The command changes sides even though its replay throws, and the exception still reaches the
    // caller. Were the command lost instead, the user could not try again in the other direction.
    EXPECT_THROW(Stack->Undo(), std::runtime_error);
    EXPECT_EQ(Stack->UndoCount(), 0);
    EXPECT_EQ(Stack->RedoCount(), 1) << "the command moved on although its replay failed";
    EXPECT_THROW(Stack->Redo(), std::runtime_error);
    EXPECT_EQ(Stack->UndoCount(), 1);
    a->Fail = false;
    // With the failure switched off, the same command replays normally. Writing to it through the
    // raw pointer above is valid because the stack kept it through both failures.
    Stack->Undo();
    EXPECT_THAT(Journal, ElementsAre("A.Undo", "A.Do", "A.Undo"));
}

TEST_F(UndoRedoStackTest, ManagerGoingAwayClearsTheHistory) {
    Record(*Stack, "A");
    // Destroys the manager at once, not at the end of a frame, so its effect on the stack can be
    // checked on the following lines.
    Platform::SceneObject::DestroyImmediate(Manager->Object());
    // The fixture's pointer would dangle after the destruction, so it is cleared here.
    Manager = nullptr;
    EXPECT_EQ(Stack->UndoCount(), 0);
    EXPECT_EQ(Stack->CurrentIndex(), 1);
}

// ---- in a Team ----------------------------------------------------------------------------

// An edit of the local player whose figure another player has taken since (an undo lets go of
// the selection without clearing the history): neither undo nor redo may take it from them,
// move, restyle, regroup or delete it.
enum class TeamEdit { Drag, Material, Creation, Grouping };

// One parameter of the suite: the edit to record and the name shown in the test's title.
struct TeamReplayCase {
    const char* Name;
    TeamEdit Edit;
};

class TeamReplayTest : public Testing::HistoryFixture, public ::testing::WithParamInterface<TeamReplayCase> {
protected:
    static constexpr int ME = 1;
    static constexpr int OTHER = 2;
};

TEST_P(TeamReplayTest, AFigureAnotherPlayerHoldsIsLeftToThem) {
    // Puts the fixture into a connected session with a known local player, before any figure is
    // placed or recorded.
    Sync.Connected = true;
    Manager->SetLocalPlayerId(ME);
    Figures::FigureActor* figure = nullptr;
    switch (GetParam().Edit) {
        case TeamEdit::Drag:
            figure = &Place(Document::KelvoPrimitiveType::Cube, {0.0f, 0.0f, 0.0f});
            figure->SetSelection(true, ME);
            Move(*figure, {0.4f, 0.0f, 0.2f}, Platform::IdentityQuaternion(), {1, 1, 1});
            Stack->RecordTransform({figure});
            break;
        // The braces give the local material its own scope. Without them, the jump to a later case
        // label would cross its initialisation, which does not compile.
        case TeamEdit::Material: {
            figure = &Place(Document::KelvoPrimitiveType::Cube, {0.0f, 0.0f, 0.0f});
            std::shared_ptr<Platform::Material> material;
            ASSERT_TRUE(Figures::FigureMaterials::TryGetMaterial(Document::KelvoMaterialType::Color5, material));
            figure->SetMaterial(Document::KelvoMaterialType::Color5, material);
            Stack->RecordMaterial({figure});
            break;
        }
        case TeamEdit::Creation:
            // No record call is needed here, because the creator records the creation itself. The
            // count of 1 checked below holds for all four edits.
            figure = &Creator->CreateDefaultPrimitive(ME, Document::KelvoPrimitiveType::Cube, {0.0f, 0.0f, 0.0f});
            break;
        case TeamEdit::Grouping:
            figure = &Place(Document::KelvoPrimitiveType::Cube, {0.0f, 0.0f, 0.0f});
            figure->SetSelection(true, ME);
            // The grouping is carried out before it is recorded, so the command can capture the
            // finished group.
            Storage.GroupAllSelected(ME);
            Stack->RecordGroup({});
            break;
    }
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(Stack->UndoCount(), 1);
    const std::string id = figure->Id;
    // The handover: the local player lets go, the other player selects the figure, and it is hung
    // under that player's root. The replays have to respect this state.
    Storage.DeselectAll(ME);
    figure->SetSelection(true, OTHER);
    Storage.SetRootForSelected(OTHER, false);
    // The expected values are read after the handover, so any change found later was made by the
    // replays.
    const Platform::Vector3 position = figure->GetTransform().Position();
    const auto materialType = figure->MaterialType;
    const std::string group = figure->GroupId;
    // Drops the calls made during set-up, so the final checks on sent transforms and materials
    // cover just the two replays.
    Sync.Reset();

    // Undo runs first, then redo, and the same checks follow both. The redo matters too, since it
    // could take the figure back even if the undo did not.
    for (const bool undo : {true, false}) {
        undo ? Stack->Undo() : Stack->Redo();
        Figures::FigureActor* now = Storage.GetFigure(id);
        // Compares addresses, not just ids, so a figure deleted and rebuilt under the same id
        // would also fail.
        ASSERT_EQ(now, figure) << (undo ? "undo" : "redo") << " deleted or replaced it";
        EXPECT_EQ(figure->SelectedByPlayerId, OTHER) << (undo ? "undo" : "redo");
        EXPECT_EQ(figure->Object().Parent(), Storage.GetContainer(OTHER).RootObject());
        EXPECT_NEAR(glm::distance(figure->GetTransform().Position(), position), 0.0f, 1e-5f);
        EXPECT_EQ(figure->MaterialType, materialType);
        EXPECT_EQ(figure->GroupId, group);
    }
    EXPECT_TRUE(std::none_of(Sync.Transforms.begin(), Sync.Transforms.end(), [&](const auto& t) { return t.Id == id; }));
    EXPECT_TRUE(Sync.Materials.empty());
}

// The last argument turns each case into a readable test name. GoogleTest requires these names to
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Edits, TeamReplayTest,
                         ::testing::Values(TeamReplayCase{"Drag", TeamEdit::Drag},
                                           TeamReplayCase{"Material", TeamEdit::Material},
                                           TeamReplayCase{"Creation", TeamEdit::Creation},
                                           TeamReplayCase{"Grouping", TeamEdit::Grouping}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::History
