/*
 * Records in memory which server owns which room and lists the rooms of a lobby. A server claims a
 * room, publishes its details while it owns it and finally releases it; Publish and Release do
 * nothing when the room is missing or held by another server. Each operation holds the same lock
 * throughout, so callers on several threads see whole entries.
 */
#include <map>
#include <mutex>

#include "services/rooms/RoomDirectory.h"

namespace Kelvo3D::Services::Rooms {
namespace {

// Shared by the servers of one process (tests run several); a plain map under a lock.
class InProcessRoomDirectory final : public RoomDirectory {
public:
    // Returns nothing when the caller owns the room, including on a repeated claim, and otherwise
    // the owner's name. Lookup and insert share one lock, so only one of two rival servers can win
    // a new room.
    std::optional<std::string> Claim(const std::string& room, const std::string& server) override {
        std::lock_guard lock(_mutex);
        auto it = _entries.find(room);
        if (it != _entries.end()) {
            if (it->second.Server != server) return it->second.Server;
            return std::nullopt;
        }
        DirectoryEntry entry;
        entry.Info.Name = room;
        entry.Server = server;
        _entries.emplace(room, std::move(entry));
        return std::nullopt;
    }
    std::optional<std::string> Owner(const std::string& room) override {
        std::lock_guard lock(_mutex);
        auto it = _entries.find(room);
        if (it == _entries.end()) return std::nullopt;
        return it->second.Server;
    }
    void Publish(const DirectoryEntry& entry) override {
        std::lock_guard lock(_mutex);
        auto it = _entries.find(entry.Info.Name);
        // Replaces the whole entry, so fields left unset by the caller are not kept from before.
        if (it != _entries.end() && it->second.Server == entry.Server) it->second = entry;
    }
    void Release(const std::string& room, const std::string& server) override {
        std::lock_guard lock(_mutex);
        auto it = _entries.find(room);
        if (it != _entries.end() && it->second.Server == server) _entries.erase(it);
    }
    std::vector<Platform::Rooms::RoomInfo> VisibleRooms(const std::string& lobby) override {
        std::lock_guard lock(_mutex);
        std::vector<Platform::Rooms::RoomInfo> rooms;
        // The map yields rooms sorted by name.
        for (const auto& [name, entry] : _entries)
            if (entry.Lobby == lobby && entry.Info.Visible && entry.Info.MaxPlayers > 0) rooms.push_back(entry.Info);
        return rooms;
    }

private:
    std::mutex _mutex;
    std::map<std::string, DirectoryEntry> _entries;
};

}  // namespace

std::unique_ptr<RoomDirectory> MakeInProcessRoomDirectory() { return std::make_unique<InProcessRoomDirectory>(); }

}  // namespace Kelvo3D::Services::Rooms
