#pragma once
// Keeps the figures of every player in a Team alike. The Designer's edit paths call one
// operation per edit (this is their FigureSync sink); each is encoded and handed to the room
// client. Every packet the room client reports is decoded, checked and applied to the open
// scene's figures through its storage and creator. It also answers the join handshake (colours
// and the scene, on the master client), refills the scene after an automatic rejoin, smooths
// the other players' selection pivots, and relays player and connection events to the
// collaboration controllers.
//
// One per Designer scene, destroyed with it. Made while the room client is not connected it
// stays inert for the life of the scene: every send is skipped and nothing is received.
//
// What a peer sends is not trusted: a packet that does not decode or check, or that would act
// on a figure its sender does not hold, is dropped with one log line naming its code and sender
// and changes nothing. A scene sync is taken only from the master client, addressed to this
// player, in answer to a request of its own, once.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collab/net/NetClient.h"
#include "collab/net/NetRecords.h"
#include "collab/packets/PacketRecords.h"
#include "collab/sync/LogicTimer.h"
#include "figures/FigureSync.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/host/Singleton.h"

namespace Kelvo3D::Figures {
class FiguresStorage;
class FigureCreator;
}  // namespace Kelvo3D::Figures

namespace Kelvo3D::Collab {

class CollabClient final : public Platform::Singleton<CollabClient>, public Figures::FigureSync {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Scenes.Designer.CollabNet.CollabClient";
    // Remote pivots close this share of the gap per second of frame time.
    static constexpr float SMOOTHING_FACTOR = 8.0f;

    CollabClient();
    ~CollabClient() override;

    // The open Designer's storage and creator; null ones leave received edits unapplied.
    void Construct(Figures::FiguresStorage* figuresStorage, Figures::FigureCreator* figureCreator);

    bool IsConnected() const override;
    // The local actor number; -1 in no room once a service client exists, 0 before.
    std::int32_t PlayerId() const;
    void GetRoomParams(std::string& roomName, bool& isPrivate) const;
    void BlockDisconnection() { _isBlockDisconnection = true; }
    bool IsInitialized() const { return _isInitialized; }
    // Buffered unreliable packets waiting for the next tick.
    std::size_t PendingPackets() const { return _packets.size(); }
    // A scene has been asked of the master client and has not arrived.
    bool IsAwaitingScene() const { return _awaitingScene; }

    // --- sends (FigureSync) ---
    void CreatePrimitive(const std::vector<std::uint8_t>& primitiveObject) override;
    void CreateSketch(const std::vector<std::uint8_t>& sketchObject) override;
    void DuplicateFigures(const std::vector<Document::KelvoPrimitiveObject>& primitives,
                          const std::vector<Document::KelvoSketchObject>& sketches) override;
    void DeleteFigures(const std::vector<std::string>& ids) override;
    void SelectFigures(const std::vector<std::string>& ids) override;
    void DeselectAllFigures() override;
    void GroupFigures(const std::optional<std::string>& groupId) override;
    void SetMaterial(const std::string& figureId, Document::KelvoMaterialType materialType) override;
    void LocationRootOfFigures(const Platform::Vector3& position, bool isLast) override;
    void RotationRootOfFigures(const Platform::Quaternion& rotation, bool isLast) override;
    void ScaleRootOfFigures(const Platform::Vector3& scale, bool isLast) override;
    void UpdateFigureMesh(const std::string& figureId, const std::vector<Platform::Vector3>& vertices,
                          bool isReliable) override;
    void UpdateTorusMesh(const std::string& figureId, float radius, bool isReliable) override;
    void TransformFigure(const std::string& figureId, const Platform::Vector3& position,
                         const Platform::Quaternion& rotation, const Platform::Vector3& scale) override;
    void SyncPlayerColorRequest();
    void SyncSceneRequest();
    // Pivots: where the holders' selection pivots stand here, for the figures they hold in it.
    void SyncScene(std::int32_t playerId, const std::vector<std::uint8_t>& scene,
                   const std::vector<PlayerPivot>& pivots = {});

    // --- receives (the room client's events) ---
    void ReceivePacket(const Packet& packet);
    void ReceiveUpdatedPlayer(const NetPlayer& player);
    void PlayerInRoomEntered(const NetPlayer& player);
    // Frees what the player held; the master then sends where those figures stand here.
    void PlayerRoomLeft(const NetPlayer& player);
    // A scene asked of a master who left unanswered is asked again of the new one; when that is
    // this player, nobody holds the scene but this device and the wait ends. A new master places
    // the figures its predecessor held when it left.
    void MasterClientSwitched(std::int32_t master);
    void DisconnectError();
    void RoomReconnect(bool success);
    void NetError(Collab::NetError error);
    void InitializePlayers();

    Platform::Event<const NetPlayer&> OnPlayerInRoomEntered;
    Platform::Event<const NetPlayer&> OnPlayerUpdated;
    Platform::Event<const NetPlayer&> OnPlayerRoomLeft;
    Platform::Event<> OnDisconnectError;
    Platform::Event<bool> OnRoomReconnect;
    Platform::Event<const std::vector<NetPlayer>&> OnStartPlayersReceived;
    Platform::Event<Collab::NetError> OnNetError;

    // Tests drive the tick with their own clock; made again, stopped, on the next creation.
    void SetTimerClock(LogicTimer::Clock clock);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnUpdate() override;
    // Replaces the base's handler: the next Designer scene makes a client of its own.
    void OnDestroy() override;

private:
    NetClient* Net() const { return _net.Get(); }
    void Send(PacketCode code, std::optional<std::vector<std::uint8_t>> bytes, bool isReliable);
    void SendToMaster(PacketCode code, std::optional<std::vector<std::uint8_t>> bytes);
    void FlushPackets();
    void SmoothRemotePivots(float deltaTime);
    std::vector<PlayerPivot> SettleHoldersPivots();
    void ApplyScene(const Packet& packet);
    // The wait for the scene is over: what was held back meanwhile is applied, in its order.
    void EndSceneWait();
    // Lets go of what a player who left held; the master then places those figures.
    void FreeLeaversFigures(std::int32_t leaver);
    // Sends where the free figures of these ids stand here, each as a TransformFigure.
    void SendPlacement(const std::vector<std::string>& ids);
    void Drop(const Packet& packet, std::string_view why) const;

    Platform::Ref<NetClient> _net;
    std::map<PacketCode, std::vector<std::uint8_t>> _packets;
    bool _isInitialized = false;
    bool _isBlockDisconnection = false;
    bool _isSubscribed = false;
    bool _awaitingScene = false;
    std::int32_t _sceneAskedOf = -1;  // the master client the pending scene was asked of
    // Packets that reached this player after its scene request reached the master: the master's
    // scene was taken before them, so they are applied once it has been built.
    struct HeldEvent {
        std::optional<Packet> Received;
        std::int32_t LeftPlayer = 0;  // without a packet: the player who left the room then
    };
    std::int32_t _sceneAsk = 0;
    bool _holdingForScene = false;
    std::vector<HeldEvent> _heldForScene;
    std::int32_t _colorAskedOf = -1;  // the master client the colour was asked of; -1: not asked
    std::vector<std::string> _placementOwed;  // freed by a master who left, for the next master to place
    std::unique_ptr<LogicTimer> _logicTimer;
    LogicTimer::Clock _timerClock;
    Figures::FiguresStorage* _figuresStorage = nullptr;
    Figures::FigureCreator* _figureCreator = nullptr;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Collab
