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

void GroupStateCommand::SendGroupState(const std::vector<std::string>& ids, const std::optional<std::string>& groupId) {
    // The others apply a group state to whatever they see this player hold, and a replay leaves
    // the selection alone: in a Team the figures it concerns are named as the selection first,
    // and the real selection is named again once every state is sent.
    if (Sync().IsConnected()) Sync().SelectFigures(ids);
    Sync().GroupFigures(groupId);
}

void GroupStateCommand::EndGroupStates() {
    if (Sync().IsConnected()) Sync().SelectFigures(Storage().GetSelectedIds(LocalPlayerId()));
}

void GroupStateCommand::SetGroups() {
    // Nothing was grouped or ungrouped: there is nothing to replay or to tell anybody.
    if (_ids.empty()) return;
    std::vector<std::string> sent;
    std::vector<std::vector<std::string>> members;
    for (std::size_t i = 0; i < _ids.size(); ++i) {
        const std::string& groupId = _groupIds[i];
        if (!groupId.empty()) {
            auto at = std::find(sent.begin(), sent.end(), groupId);
            if (at == sent.end()) {
                sent.push_back(groupId);
                members.emplace_back();
                at = sent.end() - 1;
            }
            members[static_cast<std::size_t>(at - sent.begin())].push_back(_ids[i]);
        }
        Figures::FigureActor* figure = Find(_ids[i]);
        if (!figure) continue;
        figure->GroupId = groupId;
        if (groupId.empty())
            figure->SetOpaqueAndOutline();
        else
            figure->SetGroupOutline();
    }
    if (sent.empty()) {
        SendGroupState(_ids, std::nullopt);
    } else {
        for (std::size_t g = 0; g < sent.size(); ++g) SendGroupState(members[g], sent[g]);
    }
    EndGroupStates();
}

void GroupStateCommand::ClearGroups() {
    if (_ids.empty()) return;
    for (const std::string& id : _ids) {
        Figures::FigureActor* figure = Find(id);
        if (!figure) continue;
        figure->GroupId.clear();
        figure->SetOpaqueAndOutline();
    }
    SendGroupState(_ids, std::nullopt);
    EndGroupStates();
}

}  // namespace Kelvo3D::History
