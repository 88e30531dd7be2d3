#pragma once
// The common ground of the grouping and ungrouping commands: the figures and, per figure, the
// group it belongs to while grouped. Keeping the group per figure (rather than one id for all)
// lets undoing the dissolution of several groups at once bring back each group as it was.
// Neither replay changes the selection.

#include <optional>
#include <string>
#include <vector>

#include "history/Command.h"

namespace Kelvo3D::History {

class GroupStateCommand : public Command {
public:
    const std::vector<std::string>& Ids() const { return _ids; }
    const std::vector<std::string>& GroupIds() const { return _groupIds; }

protected:
    // Ids and current group ids of the input figures (or the local selection).
    void Initialize(const std::vector<Figures::FigureActor*>& inputFigures) override;

    // Every existing figure gets its captured group back.
    void SetGroups();
    // Every existing figure leaves its group.
    void ClearGroups();

private:
    // One group state as the others can apply it, and the selection put back after the last.
    void SendGroupState(const std::vector<std::string>& ids, const std::optional<std::string>& groupId);
    void EndGroupStates();

protected:

    std::vector<std::string> _ids;
    std::vector<std::string> _groupIds;  // index-aligned with _ids; empty for a figure in no group
};

}  // namespace Kelvo3D::History
