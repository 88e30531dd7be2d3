#pragma once
// The room service's wire messages as plain C++ records, shared by the server and the client.
// One ENet packet holds one message; the Protocol Buffers form stays inside RoomMessages.cpp, so
// nothing else compiles the generated code.
//
// Decode is written for hostile input: the size is checked before parsing, the whole packet
// must be one well-formed message, and every string, list and body is bounded by DecodeLimits
// before a record is made. A packet that fails is reported, never half-applied.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Kelvo3D::Platform::Rooms {

// Answers to a failed operation. The first four are what a client's callers test for.
enum class ErrorCode : std::int32_t {
    Ok = 0,
    OperationNotAllowed = -3,   // e.g. joining a room while in one, raising outside a room
    InvalidArguments = -2,      // a name, option or property outside the bounds
    GameDoesNotExist = 32758,
    JoinFailedPlayerNotFound = 32748,  // a rejoin whose inactive player is gone (or never was)
    GameFull = 32765,
    GameIdAlreadyExists = 32766,
    ServerFull = 32762,         // no room for another room on this server
    EventTooLarge = 32700,
    EventRateExceeded = 32701,
};

// Why a connection ended. The server names its own reason in the ENet disconnect data; a
// connection that just went silent is a time-out.
enum class DisconnectCause : std::uint8_t {
    None = 0,
    DisconnectByClientLogic,
    DisconnectByServerLogic,
    ClientTimeout,
    ConnectFailed,
    InvalidApplication,   // application id or version not served here
    ServerFull,           // peer limit reached
    ProtocolViolation,    // the server dropped us for a packet it could not accept
    HelloTimeout,         // connected but never said who we are
    ReceiverTooSlow,      // what the server had queued for us stayed over its cap
};
const char* DisconnectCauseName(DisconnectCause cause);
// The value the server puts in ENet's disconnect data for a cause, and back.
std::uint32_t DisconnectCode(DisconnectCause cause);
DisconnectCause DisconnectCauseFromCode(std::uint32_t code);

enum class EnterMode : std::uint8_t { Create = 0, Join = 1, JoinOrCreate = 2, Rejoin = 3 };
enum class Receivers : std::uint8_t { Others = 0, MasterClient = 1 };
// What an event asks of the service's event cache. The service keeps no cache: every event is
// delivered to the players in the room when it arrives (see RoomServer.h).
enum class EventCaching : std::uint8_t { DoNotCache = 0, AddToRoomCache = 4 };

// Every message is sent on EVENT_CHANNEL, reliable or not; whether it is reliable is the
// packet's own flag. On one channel ENet drops an unreliable packet sent before a reliable one
// that has been delivered already, so a late value of a stream can never land after the
// reliable final value that ended it. UNRELIABLE_CHANNEL is still read (where peers of earlier
// versions send their unreliable messages) and no longer sent on.
constexpr std::uint8_t EVENT_CHANNEL = 0;
constexpr std::uint8_t RELIABLE_CHANNEL = EVENT_CHANNEL;
constexpr std::uint8_t UNRELIABLE_CHANNEL = 1;
constexpr std::uint8_t CHANNEL_COUNT = 2;
constexpr std::uint32_t PROTOCOL_VERSION = 1;

// A custom player property's value: text or a 32-bit integer.
struct PropertyValue {
    std::variant<std::string, std::int32_t> Value;
    bool operator==(const PropertyValue&) const = default;
};
struct Property {
    std::string Key;
    PropertyValue Value;
    bool operator==(const Property&) const = default;
};
using Properties = std::vector<Property>;

struct PlayerRecord {
    std::int32_t Actor = -1;
    bool Inactive = false;
    Properties CustomProperties;
    bool operator==(const PlayerRecord&) const = default;
};

struct RoomOptions {
    std::uint32_t MaxPlayers = 0;   // 0: the server's maximum
    std::uint32_t PlayerTtlMs = 0;
    std::uint32_t EmptyRoomTtlMs = 0;
    bool Visible = true;
    bool operator==(const RoomOptions&) const = default;
};

struct RoomInfo {
    std::string Name;
    bool Visible = true;
    std::uint32_t PlayerCount = 0;
    std::uint32_t MaxPlayers = 0;
    bool operator==(const RoomInfo&) const = default;
};

namespace Msg {
struct Hello { std::string AppId, AppVersion; std::uint32_t Protocol = PROTOCOL_VERSION; };
struct Welcome { std::string ServerId; std::uint32_t MaxEventBytes = 0, MaxPlayers = 0; };
struct JoinLobby { std::string Name; };
struct LobbyJoined { std::string Name; };
struct RoomList { std::vector<RoomInfo> Rooms; };
struct EnterRoom {
    EnterMode Mode = EnterMode::Join;
    std::string Name;
    RoomOptions Options;
    Properties InitialProperties;
    std::int32_t Actor = -1;          // for a rejoin
    std::string RejoinToken;          // for a rejoin: what RoomJoined gave
};
struct RoomJoined {
    std::string Name;
    bool Visible = true;
    std::int32_t Actor = -1, Master = -1;
    std::vector<PlayerRecord> Players;
    bool Created = false;
    std::string RejoinToken;
    std::uint32_t MaxPlayers = 0;
};
struct OperationFailed { EnterMode Operation = EnterMode::Join; ErrorCode Code = ErrorCode::Ok; std::string Message; };
// The room lives on another game server: ask it there.
struct Redirect { std::string Address; EnterRoom Request; };
struct LeaveRoom { bool BecomeInactive = false; };
struct LeftRoom {};
struct PlayerEntered { PlayerRecord Player; };
struct PlayerLeft { std::int32_t Actor = -1; bool Inactive = false; };
struct SetProperties { std::int32_t Actor = -1; Properties Changed; };
struct PropertiesChanged { std::int32_t Actor = -1; Properties Changed; };
struct MasterSwitched { std::int32_t Master = -1; };
struct RaiseEvent {
    std::uint8_t Code = 0;
    std::optional<std::vector<std::uint8_t>> Data;
    Receivers To = Receivers::Others;
    EventCaching Caching = EventCaching::DoNotCache;
};
struct Event { std::int32_t Sender = -1; std::uint8_t Code = 0; std::optional<std::vector<std::uint8_t>> Data; };
struct EventRefused { std::uint8_t Code = 0; ErrorCode Reason = ErrorCode::Ok; std::string Message; };
}  // namespace Msg

using Message = std::variant<Msg::Hello, Msg::Welcome, Msg::JoinLobby, Msg::LobbyJoined, Msg::RoomList,
                             Msg::EnterRoom, Msg::RoomJoined, Msg::OperationFailed, Msg::Redirect,
                             Msg::LeaveRoom, Msg::LeftRoom, Msg::PlayerEntered, Msg::PlayerLeft,
                             Msg::SetProperties, Msg::PropertiesChanged, Msg::MasterSwitched,
                             Msg::RaiseEvent, Msg::Event, Msg::EventRefused>;

struct DecodeLimits {
    std::size_t MaxPacketBytes = 64 * 1024 * 1024 + 4096;
    std::size_t MaxEventBytes = 64 * 1024 * 1024;
    std::size_t MaxNameBytes = 128;         // room, lobby, application id and version
    std::size_t MaxPropertyKeyBytes = 64;
    std::size_t MaxPropertyTextBytes = 1024;
    std::size_t MaxProperties = 32;         // per player, per message
    std::size_t MaxPlayers = 64;            // per RoomJoined
    std::size_t MaxRooms = 10000;           // per RoomList
};

std::vector<std::uint8_t> Encode(const Message& message);

struct Decoded {
    std::optional<Message> Value;
    std::string Error;  // empty when Value holds the message
};
Decoded Decode(std::span<const std::uint8_t> packet, const DecodeLimits& limits = {});

const char* MessageName(const Message& message);

}  // namespace Kelvo3D::Platform::Rooms
