#pragma once
// Where the rooms of every game server are listed, so that a lobby shows them all and a join
// reaches the one server that holds its room. In-process for one server (the default); shared
// through Redis when several run (RedisRoomDirectory).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rooms/RoomMessages.h"

namespace Kelvo3D::Services::Rooms {

struct DirectoryEntry {
    std::string Lobby;
    Platform::Rooms::RoomInfo Info;
    std::string Server;  // the game server's address, as clients reach it
};

class RoomDirectory {
public:
    virtual ~RoomDirectory() = default;
    // Takes the name for `server`; the owner's address instead when another server holds it.
    // Empty optional: claimed.
    virtual std::optional<std::string> Claim(const std::string& room, const std::string& server) = 0;
    virtual std::optional<std::string> Owner(const std::string& room) = 0;
    virtual void Publish(const DirectoryEntry& entry) = 0;  // the claimer's own rooms only
    virtual void Release(const std::string& room, const std::string& server) = 0;
    virtual std::vector<Platform::Rooms::RoomInfo> VisibleRooms(const std::string& lobby) = 0;
    // Keeps this server's entries alive; a directory whose entries expire needs it every so often.
    virtual void Heartbeat(const std::string& /*server*/) {}
};

std::unique_ptr<RoomDirectory> MakeInProcessRoomDirectory();

}  // namespace Kelvo3D::Services::Rooms
