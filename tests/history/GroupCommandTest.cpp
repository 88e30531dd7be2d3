// Grouping and ungrouping: GroupCommand and UngroupCommand.
#include "history/GroupCommand.h"
#include "history/UngroupCommand.h"

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/history/HistoryTestSupport.h"

namespace Kelvo3D::History {
namespace {

using Document::KelvoPrimitiveType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GroupCommandTest : public Testing::HistoryFixture {
protected:
    // Place empties the history and the recorded sends and drops the selection, so create every
    // figure before the first edit of a test.
    Figures::FigureActor& Cube(float x) { return Place(KelvoPrimitiveType::Cube, {x, 0.0f, 0.0f}); }

    // Deselects first so that figures left over from an earlier call don't join the new group. The
    // history step is recorded by the tests themselves.
    std::string Group(const std::vector<Figures::FigureActor*>& figures) {
        std::vector<std::string> ids;
        for (auto* figure : figures) ids.push_back(figure->Id);
        Storage.DeselectAll(LOCAL);
        Storage.SetSelectedHard(LOCAL, ids);
        return Storage.GroupAllSelected(LOCAL);
    }

    // Keeps the order of the argument; a figure in no group reads as an empty string.
    static std::vector<std::string> GroupsOf(const std::vector<Figures::FigureActor*>& figures) {
        std::vector<std::string> groups;
        for (auto* figure : figures) groups.push_back(figure->GroupId);
        return groups;
    }
};

// RecordGroup gets an empty list here, yet the undo is expected to clear a and b. The command
// therefore has to take its figures from the selection at the time of recording, not at the time
// of the undo.
TEST_F(GroupCommandTest, UndoingAGroupingClearsExactlyTheGroupedFiguresWhateverIsSelected) {
    auto &a = Cube(0.0f), &b = Cube(0.3f), &c = Cube(0.6f), &d = Cube(0.9f);
    const std::string other = Group({&c, &d});
    // Grouped last, so that a and b are the selection when the step is recorded.
    const std::string group = Group({&a, &b});
    Stack->RecordGroup({});
    // The selection moves on to the other group before the undo.
    Storage.DeselectAll(LOCAL);
    Storage.SetSelectedHard(LOCAL, {c.Id});
    // Drops the sends made while setting up, so the checks below see only those of the replay.
    Sync.Reset();

    Stack->Undo();
    EXPECT_THAT(GroupsOf({&a, &b, &c, &d}), ElementsAre("", "", other, other));
    // A single send without an id: nothing goes out for the other group, and no selection packets
    // while not connected.
    EXPECT_THAT(Sync.Calls, ElementsAre("GroupFigures none"));
    EXPECT_TRUE(c.Selected()) << "replays of groups leave the selection alone";
    EXPECT_FALSE(a.Selected());

    Stack->Redo();
    EXPECT_THAT(GroupsOf({&a, &b, &c, &d}), ElementsAre(group, group, other, other));
    // Redo has to bring back the same id and not make a new one, or peers and later steps would
    // know the group under another name.
    EXPECT_THAT(Sync.Groups.back(), ::testing::Optional(group));
}

TEST_F(GroupCommandTest, UndoingTheUngroupingOfSeveralGroupsBringsBackEachGroup) {
    auto &loose = Cube(-0.3f), &a = Cube(0.0f), &b = Cube(0.3f), &c = Cube(0.6f), &d = Cube(0.9f);
    const std::string first = Group({&a, &b});
    const std::string second = Group({&c, &d});
    Storage.DeselectAll(LOCAL);
    Storage.SetSelectedHard(LOCAL, {loose.Id, a.Id, c.Id});  // brings in b and d with their groups
    const std::vector<Figures::FigureActor*> all{&loose, &a, &b, &c, &d};
    // Recorded before dissolving; the loose figure comes first, so its empty group is the first
    // figure's group.
    Stack->RecordUngroup(all);
    Storage.UngroupSelectedGroups(LOCAL);
    // Makes sure the live ungrouping worked; otherwise the undo check could pass without the undo
    // doing anything.
    ASSERT_THAT(GroupsOf(all), ElementsAre("", "", "", "", ""));
    Sync.Reset();

    Stack->Undo();
    EXPECT_THAT(GroupsOf(all), ElementsAre("", first, first, second, second));
    // One send per group, in the order the groups first appear among the figures. The loose figure
    // had no group and causes no send of its own.
    EXPECT_THAT(Sync.Calls, ElementsAre("GroupFigures " + first, "GroupFigures " + second));

    Stack->Redo();
    EXPECT_THAT(GroupsOf(all), ElementsAre("", "", "", "", ""));
    EXPECT_THAT(Sync.Calls.back(), "GroupFigures none");
}

// The other players apply a group state to every figure they see the sender hold, and learn
// what it holds from its selection packets alone; this replays the sends as they do.
std::map<std::string, std::string> GroupsOnAPeer(const Testing::RecordingSync& sync, std::vector<std::string> held,
                                                 std::map<std::string, std::string> groups) {
    // Calls holds only the names of the selection sends, so these two cursors walk the payload
    // lists alongside it. Each moves once per matching call, which works because RecordingSync
    // adds to both lists in the same send.
    std::size_t selection = 0, group = 0;
    for (const std::string& call : sync.Calls) {
        if (call == "SelectFigures") {
            // A selection packet replaces what the peer thinks is held; it doesn't add to it.
            held = sync.Selections[selection++];
        } else if (call == "DeselectAllFigures") {
            // A group send after this and before the next selection would change no figure on the
            // peer.
            held.clear();
        } else if (call.rfind("GroupFigures", 0) == 0) {
            // The call line ends with the group id, hence the prefix test above. A send without an
            // id clears the group of every held figure.
            const auto& id = sync.Groups[group++];
            for (const std::string& figure : held) groups[figure] = id.value_or("");
        }
    }
    return groups;
}

TEST_F(GroupCommandTest, InATeamEachReplayedGroupReachesThePeersWithItsOwnFigures) {
    // Set before the replays; Place keeps this flag, since RecordingSync::Reset carries it over.
    Sync.Connected = true;
    auto &loose = Cube(-0.3f), &a = Cube(0.0f), &b = Cube(0.3f), &c = Cube(0.6f), &d = Cube(0.9f);
    Group({&a, &b});
    Group({&c, &d});
    const std::vector<Figures::FigureActor*> all{&loose, &a, &b, &c, &d};
    Storage.DeselectAll(LOCAL);
    Storage.SetSelectedHard(LOCAL, {loose.Id, a.Id, c.Id});
    Stack->RecordUngroup(all);
    Storage.UngroupSelectedGroups(LOCAL);
    auto local = [&] {
        std::map<std::string, std::string> groups;
        for (auto* figure : all) groups[figure->Id] = figure->GroupId;
        return groups;
    };
    // Read after the selection has grown to whole groups, so it includes b and d. The peers start
    // from this state.
    const std::vector<std::string> held = Storage.GetSelectedIds(LOCAL);

    for (const bool undo : {true, false}) {
        // Taken before the replay, so the simulated peer starts from the same groups as the
        // sender.
        const auto before = local();
        Sync.Reset();
        undo ? Stack->Undo() : Stack->Redo();
        // If both groups were sent without selection packets between them, the peer would put all
        // five figures, the loose one too, into the last group.
        EXPECT_EQ(GroupsOnAPeer(Sync, held, before), local()) << (undo ? "undo" : "redo");
        ASSERT_FALSE(Sync.Selections.empty());
        EXPECT_EQ(Sync.Selections.back(), held) << "the peers see the sender's own selection again";
    }
}

// The deleted figure comes first in the recorded list, so a replay that stopped at it would leave
// b unchanged.
TEST_F(GroupCommandTest, GroupReplaysSkipGoneFigures) {
    auto &a = Cube(0.0f), &b = Cube(0.3f);
    const std::string group = Group({&a, &b});
    Stack->RecordGroup({&a, &b});
    Storage.Delete(a.Id);
    Stack->Undo();
    EXPECT_EQ(b.GroupId, "");
    Stack->Redo();
    EXPECT_EQ(b.GroupId, group);
}

TEST_F(GroupCommandTest, AnEmptySelectionRecordsAnInertCommand) {
    Cube(0.0f);
    Storage.DeselectAll(LOCAL);
    const int index = Stack->CurrentIndex();
    Stack->RecordGroup({});
    Stack->RecordUngroup({});
    // Two records, so two undos and two redos below walk over both commands and must send nothing.
    EXPECT_EQ(Stack->CurrentIndex(), index + 2) << "recorded like any edit, so counts stay aligned";
    Stack->Undo();
    Stack->Undo();
    Stack->Redo();
    Stack->Redo();
    EXPECT_THAT(Sync.Calls, IsEmpty());
}

}  // namespace
}  // namespace Kelvo3D::History
