/*
 * Gathers the room client's and the sync client's view of the Team into one compact JSON object.
 * Both clients are looked up on each call and either may be missing; every key is written all the
 * same, so a script's path resolves inside and outside a Team.
 */
#include "shell/script/TeamState.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

#include "collab/net/NetClient.h"
#include "collab/sync/CollabClient.h"
#include "platform/host/Host.h"
#include "shell/DesignerControllers.h"

namespace Kelvo3D::Shell {

std::string TeamStateJson() {
    auto& host = Platform::Host::Current();
    const auto* net = host.FindObjectOfType<Collab::NetClient>(true);
    const auto* sync = host.FindObjectOfType<Collab::CollabClient>(true);

    // These defaults are what gets written when there is no room client: an empty name, not
    // private, no players.
    std::string room;
    bool isPrivate = false;
    std::vector<Collab::NetPlayer> players;
    if (net) {
        net->GetRoomParams(room, isPrivate);
        players = net->GetPlayers();
    }
    // Ordered by actor number so that a path such as team.players.0.name does not depend on the
    // client's own order: ids 3, 1, 2 are written as 1, 2, 3.
    std::sort(players.begin(), players.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });

    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> w(text);
    w.StartObject();
    w.Key("connection");
    w.String(net ? net->ConnectionState().c_str() : "None");
    w.Key("inRoom");
    w.Bool(IsInTeamRoom());
    w.Key("room");
    w.String(room.c_str());
    w.Key("private");
    w.Bool(isPrivate);
    w.Key("actor");
    w.Int(net ? net->PlayerId() : -1);
    w.Key("master");
    // -1 covers both a missing client and a client that knows no master yet.
    w.Int(net ? net->MasterClientId().value_or(-1) : -1);
    w.Key("isMaster");
    w.Bool(net && net->IsMasterClient());
    w.Key("players");
    w.StartArray();
    for (const auto& player : players) {
        w.StartObject();
        w.Key("id");
        w.Int(player.Id);
        w.Key("name");
        w.String(player.Name.c_str(), static_cast<rapidjson::SizeType>(player.Name.size()));
        w.Key("colorId");
        w.Int(player.ColorId);
        w.EndObject();
    }
    w.EndArray();
    w.Key("pendingPackets");
    w.Uint64(sync ? sync->PendingPackets() : 0);
    w.Key("awaitingScene");
    w.Bool(sync && sync->IsAwaitingScene());
    w.Key("reconnecting");
    w.Bool(net && net->IsReconnecting());
    w.Key("cut");
    w.Bool(net && net->TrafficCut());
    w.EndObject();
    return text.GetString();
}

}  // namespace Kelvo3D::Shell
