#pragma once
// The application's only connection to the room service, where a Team is a room. It wraps the
// service's client library (platform/rooms) behind the few operations and events the Team code
// needs, services it once a frame on the frame thread, and keeps the connection alive: a
// connection lost by anything but an orderly disconnect is retried every RECONNECT_INTERVAL
// seconds, back into the last room when there was one.
//
// Where the service is: KELVO_ROOMS_ADDRESS (HOST:PORT), KELVO_ROOMS_APP_ID and
// KELVO_ROOMS_APP_VERSION (and KELVO_ROOMS_TIMEOUT_MS) are deployment settings (environment or settings file). With no
// address configured, the embedded server installed by start-up (SetEmbeddedServer) is started
// on loopback at the first connect.
//
// Every pending result (connect, create, join) completes exactly once: true from the service's
// success callback, false from its failure, from a request refused at once, from a lost
// connection, or when a newer request of the same kind replaces it, so no flow waits for ever.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collab/net/NetRecords.h"
#include "platform/events/Event.h"
#include "platform/host/Singleton.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Platform::Rooms {
class RoomClient;
struct RoomPlayer;
}  // namespace Kelvo3D::Platform::Rooms

namespace Kelvo3D::Collab {

class NetClient final : public Platform::Singleton<NetClient> {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Net.Realtime.NetClient";
    static constexpr std::int32_t MAX_PLAYERS = 5;
    static constexpr std::int32_t PLAYER_TTL = 120000;
    static constexpr std::int32_t EMPTY_ROOM_TTL = 5000;
    static constexpr double RECONNECT_INTERVAL = 2.0;
    static constexpr const char* CUSTOM_LOBBY = "customLobby";

    static constexpr const char* ADDRESS_SETTING = "KELVO_ROOMS_ADDRESS";
    static constexpr const char* APP_ID_SETTING = "KELVO_ROOMS_APP_ID";
    static constexpr const char* APP_VERSION_SETTING = "KELVO_ROOMS_APP_VERSION";
    // Milliseconds the service may stay silent before the connection counts as lost.
    static constexpr const char* TIMEOUT_SETTING = "KELVO_ROOMS_TIMEOUT_MS";
    static constexpr const char* DEFAULT_APP_ID = "kelvo3d";
    static constexpr const char* DEFAULT_APP_VERSION = "1";

    // Starts the in-process server when none is configured and answers its address, or none
    // when it cannot. Installed by start-up; lives as long as the host.
    using EmbeddedServer = std::function<std::optional<std::string>()>;
    static void SetEmbeddedServer(EmbeddedServer start);

    NetClient();
    ~NetClient() override;

    bool IsConnected() const;
    std::int32_t PlayerId() const;
    bool IsMasterClient() const;
    // The room's master client's actor number; none outside a room.
    std::optional<std::int32_t> MasterClientId() const;

    Platform::Task<bool> ConnectToMasterServer();
    void DisconnectFromMasterServer();
    Platform::Task<bool> CreateRoom(std::string roomName, bool isPrivateRoom);
    Platform::Task<bool> JoinRoom(std::string roomName);
    Platform::Task<bool> JoinOrCreateRoom(std::string roomName, bool isPrivateRoom);
    Platform::Task<bool> ReJoinLastRoom();
    void ResetReconnecting();
    bool IsReconnecting() const { return _isReconnecting; }

    void GetRoomParams(std::string& roomName, bool& isPrivate) const;
    std::vector<NetPlayer> GetPlayers() const;
    void UpdateLocalPlayerNameProperty(const std::string& playerName);
    void UpdatePlayerColorProperty(std::int32_t playerId, std::int32_t colorId);
    // Sets `value` as this player's scene-ask property. The service hands the change back to
    // this player in the same stream as everyone's events, so OnOwnStreamMarked tells where the
    // request sent right after it stands among them.
    void MarkOwnStream(std::int32_t value);

    // `packet` absent sends an event without content (not the same as an empty one).
    void SendPacket(PacketCode packetCode, std::optional<std::span<const std::uint8_t>> packet, bool isReliable);
    void SendPacketToMasterClient(PacketCode packetCode, std::optional<std::span<const std::uint8_t>> packet,
                                  bool isReliable);

    static void Log(std::string_view message);
    static NetPlayer ToNetPlayer(const Platform::Rooms::RoomPlayer& player);

    const std::string& LastRoomName() const { return lastRoomName; }

    // Drops all of this client's traffic while set (see Rooms::RoomClient::SetTrafficCut): the
    // service times the player out and the reconnection above runs once it is cleared.
    void SetTrafficCut(bool cut);
    bool TrafficCut() const;
    // The service client's state by name ("Joined", "Disconnected", ...); "None" before one exists.
    std::string ConnectionState() const;

    Platform::Event<const Packet&> OnPacketReceived;
    Platform::Event<const NetPlayer&> OnPlayerPropertiesUpdated;
    Platform::Event<std::int32_t> OnOwnStreamMarked;
    Platform::Event<const NetPlayer&> OnPlayerInRoomEntered;
    Platform::Event<const NetPlayer&> OnPlayerRoomLeft;
    // The room's new master client's actor number.
    Platform::Event<std::int32_t> OnMasterClientSwitched;
    Platform::Event<> OnDisconnectError;
    Platform::Event<bool> OnRoomReconnect;
    Platform::Event<const std::vector<std::string>&> OnRoomsNamesUpdate;
    Platform::Event<NetError> OnError;

protected:
    void OnUpdate() override;
    void OnDestroy() override;

private:
    class Listener;
    struct PendingResult;
    using Pending = std::shared_ptr<PendingResult>;

    static Pending Replace(Pending& slot);
    static void Complete(Pending& slot, bool value);
    static Platform::Task<bool> Await(Pending result);
    Platform::Task<bool> EnterRoom(int mode, std::string roomName, std::optional<bool> visible);
    void Send(PacketCode code, std::optional<std::span<const std::uint8_t>> packet, bool isReliable, bool toMaster);
    void FailPendingRoomRequests();

    std::unique_ptr<Listener> _listener;
    std::unique_ptr<Platform::Rooms::RoomClient> _roomClient;
    std::uint8_t _eventCaching = 0;
    Pending _initializationStatus;
    Pending _createRoomStatus;
    Pending _joinRoomStatus;
    bool _isInitialized = false;
    bool _isReconnecting = false;
    bool _trafficCut = false;
    bool _lossReported = false;  // OnDisconnectError raised for the current loss
    double _reconnectTimeout = 0.0;
    std::string lastRoomName;
};

}  // namespace Kelvo3D::Collab
