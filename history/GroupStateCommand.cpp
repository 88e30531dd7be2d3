#include "history/GroupStateCommand.h"

#include <algorithm>
#include <optional>

namespace Kelvo3D::History {

void GroupStateCommand::Initialize(const std::vector<Figures::FigureActor*>& inputFigures) {
    for (Figures::FigureActor* figure : FiguresOrSelection(inputFigures)) {
        if (!figure) continue;
        _ids.push_back(figure->Id);
        _groupIds.push_back(figure->GroupId);
    }
}

void GroupStateCommand::SetGroups() {
    // Nothing was grouped or ungrouped: there is nothing to replay or to tell anybody.
    if (_ids.empty()) return;
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < _ids.size(); ++i) {
        const std::string& groupId = _groupIds[i];
        if (!groupId.empty() && std::find(sent.begin(), sent.end(), groupId) == sent.end()) sent.push_back(groupId);
        Figures::FigureActor* figure = Find(_ids[i]);
        if (!figure) continue;
        figure->GroupId = groupId;
        if (groupId.empty())
            figure->SetOpaqueAndOutline();
        else
            figure->SetGroupOutline();
    }
    if (sent.empty()) {
        Sync().GroupFigures(std::nullopt);
        return;
    }
    for (const std::string& groupId : sent) Sync().GroupFigures(groupId);
}

void GroupStateCommand::ClearGroups() {
    if (_ids.empty()) return;
    for (const std::string& id : _ids) {
        Figures::FigureActor* figure = Find(id);
        if (!figure) continue;
        figure->GroupId.clear();
        figure->SetOpaqueAndOutline();
    }
    Sync().GroupFigures(std::nullopt);
}

}  // namespace Kelvo3D::History
