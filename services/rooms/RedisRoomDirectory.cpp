/*
 * Keeps room ownership and lobby listings in Redis through one hiredis connection. A room has an
 * owner key, taken with SET NX, and an entry key with its listing; a set for each lobby names its
 * rooms. Claim comes first, since Publish writes only while the owner key still holds the server's
 * address. Repeated Publish calls renew both expiries; when they stop, the keys lapse and
 * VisibleRooms prunes the leftover names. The directory calls hold a mutex for their whole round
 * trip, so one thread at a time uses the connection.
 */
#include "services/rooms/RedisRoomDirectory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <sstream>
#include <vector>

namespace Kelvo3D::Services::Rooms {
namespace {

using Platform::Rooms::RoomInfo;

struct ReplyDeleter {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Refreshes both keys only while the server still owns the room, and deletes them the same way:
// a server that lost a room to expiry never takes it back from its new owner.
const char* REFRESH_SCRIPT =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then "
    "redis.call('PEXPIRE', KEYS[1], ARGV[2]); redis.call('SET', KEYS[2], ARGV[3], 'PX', ARGV[2]); "
    "redis.call('SADD', KEYS[3], ARGV[4]); return 1 end return 0";
const char* RELEASE_SCRIPT =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1], KEYS[2]); return 1 end return 0";

// Entry value: visible, player count, max players, then the name, one per line; names are
// length-checked by the wire decoder and may hold anything but are stored last.
std::string EncodeEntry(const DirectoryEntry& entry) {
    return std::string(entry.Info.Visible ? "1" : "0") + "\n" + std::to_string(entry.Info.PlayerCount) + "\n" +
           std::to_string(entry.Info.MaxPlayers) + "\n" + entry.Info.Name;
}

// Reads back what EncodeEntry wrote: "1\n3\n8\nduel" becomes a visible room named duel with 3 of 8
// players. Only the first three newlines separate fields, so a name may hold more of them. A
// missing separator or a field that doesn't start with a number gives nullopt, and VisibleRooms
// leaves that room out.
std::optional<RoomInfo> DecodeEntry(const std::string& text) {
    RoomInfo info;
    std::size_t at = 0;
    std::uint32_t fields[3] = {};
    for (auto& field : fields) {
        const auto end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;
        if (std::from_chars(text.data() + at, text.data() + end, field).ec != std::errc()) return std::nullopt;
        at = end + 1;
    }
    info.Visible = fields[0] == 1;
    info.PlayerCount = fields[1];
    info.MaxPlayers = fields[2];
    info.Name = text.substr(at);
    return info;
}

class RedisRoomDirectory final : public RoomDirectory {
public:
    explicit RedisRoomDirectory(RedisDirectorySettings settings) : _settings(std::move(settings)) {}
    ~RedisRoomDirectory() override {
        if (_context) redisFree(_context);
    }

    std::string Open() {
        const auto colon = _settings.Address.rfind(':');
        if (colon == std::string::npos) return "cannot read the Redis address " + _settings.Address;
        int port = 0;
        const auto& a = _settings.Address;
        if (std::from_chars(a.data() + colon + 1, a.data() + a.size(), port).ec != std::errc())
            return "cannot read the Redis address " + a;
        timeval timeout{2, 0};
        // The same two seconds bound the connect here and, through redisSetTimeout, each later
        // read and write, so a silent Redis holds the mutex for a limited time.
        _context = redisConnectWithTimeout(a.substr(0, colon).c_str(), port, timeout);
        if (!_context || _context->err) return "cannot reach Redis at " + a + (_context ? std::string(": ") + _context->errstr : "");
        redisSetTimeout(_context, timeout);
        if (!_settings.Password.empty()) {
            auto reply = Command({"AUTH", _settings.Password});
            if (!reply || reply->type == REDIS_REPLY_ERROR) return "Redis at " + a + " refused the password";
        }
        return {};
    }

    std::optional<std::string> Claim(const std::string& room, const std::string& server) override {
        std::lock_guard lock(_mutex);
        // NX sets the key only when it's absent, so two servers claiming at once can't both get a
        // status reply; PX gives it its expiry in the same step, leaving no owner key without one.
        auto set = Command({"SET", OwnerKey(room), server, "NX", "PX", Ttl()});
        if (!set) return std::string();  // unknown: the caller refuses rather than risk two owners
        if (set->type == REDIS_REPLY_STATUS) return std::nullopt;
        auto owner = Command({"GET", OwnerKey(room)});
        if (!owner) return std::string();
        if (owner->type != REDIS_REPLY_STRING) return std::string();
        std::string holder(owner->str, owner->len);
        // SET NX also fails when this server holds the key already, for instance when Command
        // repeated a SET whose first reply got lost. That counts as claimed.
        if (holder == server) return std::nullopt;
        return holder;
    }

    std::optional<std::string> Owner(const std::string& room) override {
        std::lock_guard lock(_mutex);
        auto owner = Command({"GET", OwnerKey(room)});
        if (!owner || owner->type != REDIS_REPLY_STRING) return std::nullopt;
        return std::string(owner->str, owner->len);
    }

    void Publish(const DirectoryEntry& entry) override {
        std::lock_guard lock(_mutex);
        Command({"EVAL", REFRESH_SCRIPT, "3", OwnerKey(entry.Info.Name), EntryKey(entry.Info.Name), LobbyKey(entry.Lobby),
                 entry.Server, Ttl(), EncodeEntry(entry), entry.Info.Name});
    }

    void Release(const std::string& room, const std::string& server) override {
        std::lock_guard lock(_mutex);
        Command({"EVAL", RELEASE_SCRIPT, "2", OwnerKey(room), EntryKey(room), server});
    }

    std::vector<RoomInfo> VisibleRooms(const std::string& lobby) override {
        std::lock_guard lock(_mutex);
        std::vector<RoomInfo> rooms;
        auto names = Command({"SMEMBERS", LobbyKey(lobby)});
        if (!names || names->type != REDIS_REPLY_ARRAY || names->elements == 0) return rooms;
        std::vector<std::string> get = {"MGET"};
        std::vector<std::string> listed;
        for (std::size_t i = 0; i < names->elements; ++i) {
            listed.emplace_back(names->element[i]->str, names->element[i]->len);
            get.push_back(EntryKey(listed.back()));
        }
        auto entries = Command(get);
        if (!entries || entries->type != REDIS_REPLY_ARRAY) return rooms;
        std::vector<std::string> gone = {"SREM", LobbyKey(lobby)};
        // MGET answers in the order of its keys, with nil for a missing one, so
        // entries->element[i] belongs to listed[i].
        for (std::size_t i = 0; i < entries->elements && i < listed.size(); ++i) {
            const auto* e = entries->element[i];
            if (e->type != REDIS_REPLY_STRING) {
                gone.push_back(listed[i]);
                continue;
            }
            if (auto info = DecodeEntry(std::string(e->str, e->len)); info && info->Visible) rooms.push_back(*info);
        }
        // Lobby sets have no expiry, so names whose entry key has lapsed are taken out here. The
        // first two elements are the command and the key; only a size above 2 means there's a name
        // to remove.
        if (gone.size() > 2) Command(gone);
        // SMEMBERS has no fixed order; sorting lets RoomServer compare two lists with == and skip
        // one that hasn't changed.
        std::sort(rooms.begin(), rooms.end(), [](auto& x, auto& y) { return x.Name < y.Name; });
        return rooms;
    }

private:
    // Arguments go as separate binary-safe strings: a room name never becomes part of a command.
    Reply Command(const std::vector<std::string>& args) {
        // A lost connection shows up as a null reply with err set, so the second round reconnects
        // and sends the command once more. Callers hold the mutex; Open is the exception, running
        // before the directory is handed out.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!_context || (_context->err && redisReconnect(_context) != REDIS_OK)) return nullptr;
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const auto& arg : args) {
                argv.push_back(arg.data());
                lengths.push_back(arg.size());
            }
            Reply reply(static_cast<redisReply*>(
                redisCommandArgv(_context, static_cast<int>(args.size()), argv.data(), lengths.data())));
            if (reply) return reply;
        }
        return nullptr;
    }
    std::string OwnerKey(const std::string& room) const { return _settings.KeyPrefix + "owner:" + room; }
    std::string EntryKey(const std::string& room) const { return _settings.KeyPrefix + "entry:" + room; }
    std::string LobbyKey(const std::string& lobby) const { return _settings.KeyPrefix + "lobby:" + lobby; }
    std::string Ttl() const { return std::to_string(_settings.EntryTtlMs); }

    RedisDirectorySettings _settings;
    redisContext* _context = nullptr;
    std::mutex _mutex;
};

}  // namespace

std::unique_ptr<RoomDirectory> MakeRedisRoomDirectory(const RedisDirectorySettings& settings, std::string& error) {
    auto directory = std::make_unique<RedisRoomDirectory>(settings);
    error = directory->Open();
    // Dropping the directory here runs its destructor, which frees a context left by a failed
    // connect.
    if (!error.empty()) return nullptr;
    return directory;
}

}  // namespace Kelvo3D::Services::Rooms
