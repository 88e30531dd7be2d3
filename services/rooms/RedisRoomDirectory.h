#pragma once
// The room directory of several kelvo-rooms game servers, kept in Redis. Each room's owner and
// entry carry an expiry that the owning server's heartbeat refreshes, so a server that dies
// takes only its own rooms with it, after a few heartbeats.

#include <memory>
#include <string>

#include "services/rooms/RoomDirectory.h"

namespace Kelvo3D::Services::Rooms {

struct RedisDirectorySettings {
    std::string Address;     // HOST:PORT
    std::string Password;    // empty: no AUTH
    std::string KeyPrefix = "kelvo:rooms:";
    std::uint32_t EntryTtlMs = 5000;  // a few heartbeats of the servers
};

// Null with `error` set when Redis cannot be reached.
std::unique_ptr<RoomDirectory> MakeRedisRoomDirectory(const RedisDirectorySettings& settings, std::string& error);
inline std::unique_ptr<RoomDirectory> MakeRedisRoomDirectory(const std::string& address, const std::string& password,
                                                             std::string& error) {
    RedisDirectorySettings settings;
    settings.Address = address;
    settings.Password = password;
    return MakeRedisRoomDirectory(settings, error);
}

}  // namespace Kelvo3D::Services::Rooms
