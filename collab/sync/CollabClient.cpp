#include "collab/sync/CollabClient.h"

// Sections: lifecycle · sends · the send buffer · receives · packet dispatch · smoothing.

#include <algorithm>
#include <cmath>
#include <set>

#include "appservices/PrefStorage.h"
#include "collab/packets/PacketCheck.h"
#include "collab/packets/PacketConversions.h"
#include "collab/packets/PacketError.h"
#include "collab/packets/PacketSerializer.h"
#include "collab/packets/RecordArchive.h"
#include "document/Guid.h"
#include "figures/FigureColors.h"
#include "figures/FigureCreator.h"
#include "figures/FigureRecordCheck.h"
#include "figures/FiguresStorage.h"
#include "figures/PrimitiveShapes.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Collab {

using Figures::FigureActor;
using Figures::NO_PLAYER;

namespace {

constexpr std::string_view LOG_PREFIX = "[CollabClient] ";
constexpr std::size_t MAX_HELD_FOR_SCENE = 100000;

// A refusal of one packet: the message becomes its log line.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::span<const std::uint8_t> Content(const Packet& packet) {
    if (!packet.Data) return {};
    return {packet.Data->data(), packet.Data->size()};
}

// Decodes the packet's trigger and checks its meaning; an event without content reads as the
// record at its defaults, as the wire has it.
template <PacketRecord T>
T Decode(const Packet& packet) {
    T record = PacketSerializer::AsPacket<T>(Content(packet));
    if (auto problem = PacketCheck::Problem(record)) throw Refused(*problem);
    return record;
}

template <typename Record>
Record Unpack(std::span<const std::uint8_t> bytes, std::string_view what) {
    std::optional<Record> record = UnpackRecord<Record>(bytes);
    if (!record) throw Refused(std::string(what) + " archive holds no record");
    return std::move(*record);
}

bool InRange(const Platform::Vector3& v, float low, float high) {
    return v.x >= low && v.x <= high && v.y >= low && v.y <= high && v.z >= low && v.z <= high;
}

bool HeldByOther(const FigureActor& figure, std::int32_t player) {
    return figure.Selected() && figure.SelectedByPlayerId != player && figure.SelectedByPlayerId != NO_PLAYER;
}

}  // namespace

// ---- lifecycle ---------------------------------------------------------------------------

CollabClient::CollabClient() = default;
CollabClient::~CollabClient() = default;

void CollabClient::Construct(Figures::FiguresStorage* figuresStorage, Figures::FigureCreator* figureCreator) {
    _figuresStorage = figuresStorage;
    _figureCreator = figureCreator;
}

void CollabClient::OnCreate() {
    // Found, never made: a Designer opened outside a Team must not bring a room client to life.
    _net = Platform::Host::Current().FindObjectOfType<NetClient>(true);
    if (!_net || !_net->IsConnected()) return;
    _logicTimer = std::make_unique<LogicTimer>([this] { FlushPackets(); }, _timerClock);
    _logicTimer->Start();
    _isInitialized = true;
}

void CollabClient::SetTimerClock(LogicTimer::Clock clock) {
    _timerClock = std::move(clock);
    if (!_logicTimer) return;
    _logicTimer = std::make_unique<LogicTimer>([this] { FlushPackets(); }, _timerClock);
    _logicTimer->Start();
}

void CollabClient::OnEnable() {
    if (!_isInitialized || _isSubscribed || !Net()) return;
    NetClient& net = *Net();
    _subscriptions.push_back(net.OnPacketReceived.SubscribeScoped([this](const Packet& p) { ReceivePacket(p); }));
    _subscriptions.push_back(
        net.OnPlayerPropertiesUpdated.SubscribeScoped([this](const NetPlayer& p) { ReceiveUpdatedPlayer(p); }));
    _subscriptions.push_back(net.OnOwnStreamMarked.SubscribeScoped([this](std::int32_t mark) {
        if (_awaitingScene && mark == _sceneAsk) _holdingForScene = true;
    }));
    _subscriptions.push_back(
        net.OnPlayerInRoomEntered.SubscribeScoped([this](const NetPlayer& p) { PlayerInRoomEntered(p); }));
    _subscriptions.push_back(net.OnPlayerRoomLeft.SubscribeScoped([this](const NetPlayer& p) { PlayerRoomLeft(p); }));
    _subscriptions.push_back(
        net.OnMasterClientSwitched.SubscribeScoped([this](std::int32_t master) { MasterClientSwitched(master); }));
    _subscriptions.push_back(net.OnDisconnectError.SubscribeScoped([this] { DisconnectError(); }));
    _subscriptions.push_back(net.OnRoomReconnect.SubscribeScoped([this](bool success) { RoomReconnect(success); }));
    _subscriptions.push_back(net.OnError.SubscribeScoped([this](Collab::NetError e) { NetError(e); }));
    _isSubscribed = true;
}

void CollabClient::OnDisable() {
    _subscriptions.clear();
    _isSubscribed = false;
}

void CollabClient::OnStart() {
    if (!_isInitialized || !Net()) return;
    InitializePlayers();
    Net()->UpdateLocalPlayerNameProperty(AppServices::PrefStorage::PlayerNameInRoom());
}

void CollabClient::OnUpdate() {
    if (!_isInitialized) return;
    if (_logicTimer) _logicTimer->Update();
    SmoothRemotePivots(static_cast<float>(Platform::Host::Current().DeltaTime()));
}

void CollabClient::OnDestroy() {
    _subscriptions.clear();
    _isSubscribed = false;
    if (!_isInitialized) return;
    if (_logicTimer) _logicTimer->Stop();
    if (!_isBlockDisconnection && Net()) Net()->DisconnectFromMasterServer();
}

bool CollabClient::IsConnected() const { return Net() && Net()->IsConnected(); }

std::int32_t CollabClient::PlayerId() const { return Net() ? Net()->PlayerId() : 0; }

void CollabClient::GetRoomParams(std::string& roomName, bool& isPrivate) const {
    if (Net()) Net()->GetRoomParams(roomName, isPrivate);
}

// ---- sends -------------------------------------------------------------------------------

void CollabClient::Send(PacketCode code, std::optional<std::vector<std::uint8_t>> bytes, bool isReliable) {
    if (!IsConnected()) return;
    // A buffered drag position was made before this packet and goes before it: sent at the next
    // tick it would land after, on whatever this packet changed (a figure made or let go since
    // now hangs under the pivot it moves).
    FlushPackets();
    if (bytes) {
        Net()->SendPacket(code, std::span<const std::uint8_t>(*bytes), isReliable);
    } else {
        Net()->SendPacket(code, std::nullopt, isReliable);
    }
}

void CollabClient::SendToMaster(PacketCode code, std::optional<std::vector<std::uint8_t>> bytes) {
    if (!IsConnected()) return;
    FlushPackets();
    if (bytes) {
        Net()->SendPacketToMasterClient(code, std::span<const std::uint8_t>(*bytes), true);
    } else {
        Net()->SendPacketToMasterClient(code, std::nullopt, true);
    }
}

void CollabClient::CreatePrimitive(const std::vector<std::uint8_t>& primitiveObject) {
    if (!IsConnected()) return;
    Send(PacketCode::CreatePrimitive, PacketSerializer::AsBytes(CreatePrimitiveTrigger{primitiveObject}), true);
}

void CollabClient::CreateSketch(const std::vector<std::uint8_t>& sketchObject) {
    if (!IsConnected()) return;
    Send(PacketCode::CreateSketch, PacketSerializer::AsBytes(CreateSketchTrigger{sketchObject}), true);
}

void CollabClient::DuplicateFigures(const std::vector<Document::KelvoPrimitiveObject>& primitives,
                                    const std::vector<Document::KelvoSketchObject>& sketches) {
    if (!IsConnected()) return;
    DuplicateFiguresTrigger trigger;
    try {
        for (const auto& record : primitives) trigger.PrimitiveObjects.push_back(PackRecord(record));
        for (const auto& record : sketches) trigger.SketchObjects.push_back(PackRecord(record));
    } catch (const std::exception& e) {
        // The copies exist here only; the others go on without them rather than the gesture failing.
        Platform::Log::Error(std::string(LOG_PREFIX) + "the duplicates could not be sent: " + e.what());
        return;
    }
    Send(PacketCode::DuplicateFigures, PacketSerializer::AsBytes(trigger), true);
}

void CollabClient::DeleteFigures(const std::vector<std::string>& ids) {
    if (!IsConnected()) return;
    Send(PacketCode::DeleteFigures, PacketSerializer::AsBytes(DeleteFiguresTrigger{ids}), true);
}

void CollabClient::SelectFigures(const std::vector<std::string>& ids) {
    if (!IsConnected()) return;
    Send(PacketCode::SelectFigures, PacketSerializer::AsBytes(SelectFiguresTrigger{ids}), true);
}

void CollabClient::DeselectAllFigures() { Send(PacketCode::DeselectAllFigures, std::nullopt, true); }

void CollabClient::GroupFigures(const std::optional<std::string>& groupId) {
    if (!IsConnected()) return;
    Send(PacketCode::GroupStateFigures, PacketSerializer::AsBytes(GroupStateFiguresTrigger{groupId.value_or("")}),
         true);
}

void CollabClient::SetMaterial(const std::string& figureId, Document::KelvoMaterialType materialType) {
    if (!IsConnected()) return;
    Send(PacketCode::SetMaterial, PacketSerializer::AsBytes(SetMaterialTrigger{figureId, materialType}), true);
}

void CollabClient::RotationRootOfFigures(const Platform::Quaternion& rotation, bool isLast) {
    if (!IsConnected()) return;
    Send(PacketCode::RotationRootOfFigures, PacketSerializer::AsBytes(RotationRootOfFiguresTrigger{ToRotation(rotation)}),
         isLast);
}

void CollabClient::ScaleRootOfFigures(const Platform::Vector3& scale, bool isLast) {
    if (!IsConnected()) return;
    Send(PacketCode::ScaleRootOfFigures, PacketSerializer::AsBytes(ScaleRootOfFiguresTrigger{ToScale(scale)}), isLast);
}

void CollabClient::UpdateFigureMesh(const std::string& figureId, const std::vector<Platform::Vector3>& vertices,
                                    bool isReliable) {
    if (!IsConnected()) return;
    FigureMesh mesh{figureId, {}, 0.0f};
    mesh.Vertices.reserve(vertices.size());
    for (const auto& v : vertices) mesh.Vertices.push_back(ToVector(v));
    Send(PacketCode::FigureMesh, PacketSerializer::AsBytes(FigureMeshTrigger{std::move(mesh)}), isReliable);
}

void CollabClient::UpdateTorusMesh(const std::string& figureId, float radius, bool isReliable) {
    if (!IsConnected()) return;
    Send(PacketCode::FigureMesh, PacketSerializer::AsBytes(FigureMeshTrigger{FigureMesh{figureId, {}, radius}}),
         isReliable);
}

void CollabClient::TransformFigure(const std::string& figureId, const Platform::Vector3& position,
                                   const Platform::Quaternion& rotation, const Platform::Vector3& scale) {
    if (!IsConnected()) return;
    Send(PacketCode::TransformFigure,
         PacketSerializer::AsBytes(
             TransformFigureTrigger{figureId, ToLocation(position), ToRotation(rotation), ToScale(scale)}),
         true);
}

void CollabClient::SyncPlayerColorRequest() {
    if (Net()) _colorAskedOf = Net()->MasterClientId().value_or(-1);
    SendToMaster(PacketCode::SyncPlayerColorRequest, PacketSerializer::AsBytes(SyncPlayerColorRequestTrigger{}));
}

void CollabClient::SyncSceneRequest() {
    if (!IsConnected()) return;
    _awaitingScene = true;
    _sceneAskedOf = Net()->MasterClientId().value_or(-1);
    // What reached this player before a request asked again is in the new master's scene too.
    _holdingForScene = false;
    _heldForScene.clear();
    Net()->MarkOwnStream(++_sceneAsk);
    SendToMaster(PacketCode::SyncSceneRequest, PacketSerializer::AsBytes(SyncSceneRequestTrigger{}));
}

void CollabClient::EndSceneWait() {
    _awaitingScene = false;
    _holdingForScene = false;
    const std::vector<HeldEvent> held = std::move(_heldForScene);
    _heldForScene.clear();
    for (const HeldEvent& event : held) {
        if (event.Received)
            ReceivePacket(*event.Received);
        else if (_figuresStorage)
            FreeLeaversFigures(event.LeftPlayer);
    }
}

void CollabClient::SyncScene(std::int32_t playerId, const std::vector<std::uint8_t>& scene,
                             const std::vector<PlayerPivot>& pivots) {
    if (!IsConnected()) return;
    Send(PacketCode::SyncScene, PacketSerializer::AsBytes(SyncSceneTrigger{playerId, scene, pivots}), true);
}

// ---- the send buffer ---------------------------------------------------------------------

void CollabClient::LocationRootOfFigures(const Platform::Vector3& position, bool isLast) {
    if (!IsConnected()) return;
    auto bytes = PacketSerializer::AsBytes(LocationRootOfFiguresTrigger{ToLocation(position)});
    if (!isLast) {
        _packets[PacketCode::LocationRootOfFigures] = std::move(bytes);
        return;
    }
    // A pending older position flushed after this one would overtake the final value.
    _packets.erase(PacketCode::LocationRootOfFigures);
    Send(PacketCode::LocationRootOfFigures, std::move(bytes), true);
}

void CollabClient::FlushPackets() {
    if (_packets.empty()) return;
    auto pending = std::move(_packets);
    _packets.clear();
    for (auto& [code, bytes] : pending) Send(code, std::move(bytes), false);
}

// ---- receives ----------------------------------------------------------------------------

void CollabClient::ReceiveUpdatedPlayer(const NetPlayer& player) { OnPlayerUpdated.Raise(player); }

void CollabClient::PlayerInRoomEntered(const NetPlayer& player) { OnPlayerInRoomEntered.Raise(player); }

void CollabClient::PlayerRoomLeft(const NetPlayer& player) {
    OnPlayerRoomLeft.Raise(player);
    if (!_figuresStorage || player.Id == PlayerId()) return;
    FreeLeaversFigures(player.Id);
}

void CollabClient::FreeLeaversFigures(std::int32_t leaver) {
    // Behind the packets held for the scene: what the leaver did before leaving comes first.
    if (_holdingForScene && _awaitingScene) {
        _heldForScene.push_back({std::nullopt, leaver});
        return;
    }
    const std::vector<std::string> freed = _figuresStorage->GetSelectedIds(leaver);
    _figuresStorage->DeselectAll(leaver);
    if (freed.empty() || !Net()) return;
    // A player who leaves in the middle of a drag or a turn never sends its final value, and the
    // unreliable ones before it may have reached some players and not others: the figures would
    // stay apart for good. The master's placement becomes everyone's; when the master itself
    // left, the next one sends it once it knows.
    if (Net()->IsMasterClient()) {
        SendPlacement(freed);
    } else if (Net()->MasterClientId() == leaver) {
        _placementOwed.insert(_placementOwed.end(), freed.begin(), freed.end());
    }
}

void CollabClient::SendPlacement(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        FigureActor* figure = _figuresStorage ? _figuresStorage->GetFigure(id) : nullptr;
        // One taken since by a player of this device's is theirs to place.
        if (!figure || figure->Selected()) continue;
        const Platform::Transform& transform = figure->GetTransform();
        TransformFigure(id, transform.Position(), transform.Rotation(), transform.LocalScale());
    }
}

void CollabClient::MasterClientSwitched(std::int32_t master) {
    if (master == PlayerId() && !_placementOwed.empty()) SendPlacement(_placementOwed);
    _placementOwed.clear();
    // The colour comes as this player's property, set by the master that was asked; a master
    // that left first never set it (a new master answers itself too).
    if (_colorAskedOf >= 0 && master != _colorAskedOf && Net()) {
        const auto players = Net()->GetPlayers();
        const auto self = std::find_if(players.begin(), players.end(), [&](const NetPlayer& p) { return p.Id == PlayerId(); });
        if (self != players.end() && self->ColorId < 0) {
            Platform::Log::Info(std::string(LOG_PREFIX) + "the master left before giving this player a colour; asking player " +
                                std::to_string(master));
            SyncPlayerColorRequest();
        }
    }
    if (!_awaitingScene || master == _sceneAskedOf) return;
    if (master == PlayerId()) {
        Platform::Log::Info(std::string(LOG_PREFIX) + "the master left before sending the scene; this player is the master now");
        EndSceneWait();
        return;
    }
    Platform::Log::Info(std::string(LOG_PREFIX) + "the master left before sending the scene; asking player " +
                        std::to_string(master));
    SyncSceneRequest();
}

void CollabClient::DisconnectError() { OnDisconnectError.Raise(); }

void CollabClient::NetError(Collab::NetError error) { OnNetError.Raise(error); }

void CollabClient::RoomReconnect(bool success) {
    OnRoomReconnect.Raise(success);
    if (!success || !_isInitialized) return;
    if (Net() && Net()->IsMasterClient()) {
        // Nobody is left to ask, and the answer would be our own emptied storage: what this
        // device holds is the room's scene now.
        Platform::Log::Info(std::string(LOG_PREFIX) + "rejoined as the master client; the scene stays as it is");
        return;
    }
    _packets.clear();
    if (_figuresStorage) _figuresStorage->DeleteAll();
    SyncSceneRequest();
}

void CollabClient::InitializePlayers() {
    if (!Net()) return;
    const std::vector<NetPlayer> players = Net()->GetPlayers();
    if (!players.empty()) OnStartPlayersReceived.Raise(players);
}

void CollabClient::Drop(const Packet& packet, std::string_view why) const {
    const auto value = static_cast<std::uint8_t>(packet.Code);
    const auto name = PacketCodeName(value);
    Platform::Log::Warning(std::string(LOG_PREFIX) + "dropped packet " + std::to_string(value) + " (" +
                           std::string(name.value_or("unknown")) + ") from player " + std::to_string(packet.Sender) +
                           ": " + std::string(why));
}

// ---- packet dispatch ---------------------------------------------------------------------

void CollabClient::ReceivePacket(const Packet& packet) {
    if (!_isInitialized) return;
    const std::int32_t sender = packet.Sender;
    const bool toMaster = packet.Code == PacketCode::SyncPlayerColorRequest ||
                          packet.Code == PacketCode::SyncSceneRequest;
    // Only the requests to the master come back to their sender; an edit "from" this player
    // would be applied twice.
    if (sender == PlayerId() && !toMaster) return;
    if (_holdingForScene && _awaitingScene && !toMaster && packet.Code != PacketCode::SyncScene) {
        if (_heldForScene.size() < MAX_HELD_FOR_SCENE) {
            _heldForScene.push_back({packet, 0});
            return;
        }
        // A scene this late is as good as lost; what comes now is applied as it comes.
        Platform::Log::Warning(std::string(LOG_PREFIX) + "still no scene after " + std::to_string(MAX_HELD_FOR_SCENE) +
                               " packets; applying them as they come");
        _holdingForScene = false;
    }
    const bool needsFigures = packet.Code != PacketCode::SyncPlayerColorRequest &&
                              packet.Code != PacketCode::CreateModel;
    if (needsFigures && (!_figuresStorage || !_figureCreator)) return;
    try {
        Figures::FiguresStorage& storage = *_figuresStorage;
        switch (packet.Code) {
            case PacketCode::CreatePrimitive: {
                const auto trigger = Decode<CreatePrimitiveTrigger>(packet);
                auto record = Unpack<Document::KelvoPrimitiveObject>(trigger.PrimitiveObject, "the primitive");
                if (storage.GetFigure(record.Id)) throw Refused("figure " + record.Id + " already exists");
                if (auto problem = Figures::FigureRecordCheck::Problem(record)) throw Refused(*problem);
                _figureCreator->CreatePrimitiveRemotely(sender, record);
                break;
            }
            case PacketCode::CreateSketch: {
                const auto trigger = Decode<CreateSketchTrigger>(packet);
                auto record = Unpack<Document::KelvoSketchObject>(trigger.SketchObject, "the sketch");
                if (storage.GetFigure(record.Id)) throw Refused("figure " + record.Id + " already exists");
                if (auto problem = Figures::FigureRecordCheck::Problem(record)) throw Refused(*problem);
                _figureCreator->CreateSketchRemotely(sender, record);
                break;
            }
            case PacketCode::DuplicateFigures: {
                const auto trigger = Decode<DuplicateFiguresTrigger>(packet);
                std::vector<Document::KelvoPrimitiveObject> primitives;
                std::vector<Document::KelvoSketchObject> sketches;
                std::set<std::string> ids;
                auto admit = [&](const auto& record) {
                    if (storage.GetFigure(record.Id) || !ids.insert(record.Id).second)
                        throw Refused("figure " + record.Id + " already exists");
                    if (auto problem = Figures::FigureRecordCheck::Problem(record)) throw Refused(*problem);
                };
                // All or nothing: a half-applied duplicate would leave this device unlike the sender's.
                for (const auto& bytes : trigger.PrimitiveObjects) {
                    primitives.push_back(Unpack<Document::KelvoPrimitiveObject>(bytes, "a primitive"));
                    admit(primitives.back());
                }
                for (const auto& bytes : trigger.SketchObjects) {
                    sketches.push_back(Unpack<Document::KelvoSketchObject>(bytes, "a sketch"));
                    admit(sketches.back());
                }
                _figureCreator->DuplicateFiguresRemotely(sender, primitives.empty() ? nullptr : &primitives,
                                                         sketches.empty() ? nullptr : &sketches);
                break;
            }
            case PacketCode::DeleteFigures: {
                const auto trigger = Decode<DeleteFiguresTrigger>(packet);
                storage.DeleteByIds(sender, trigger.FiguresIds);
                break;
            }
            case PacketCode::SelectFigures: {
                const auto trigger = Decode<SelectFiguresTrigger>(packet);
                storage.SetSelectedHard(sender, trigger.FiguresIds);
                break;
            }
            case PacketCode::DeselectAllFigures: storage.DeselectAll(sender); break;
            case PacketCode::GroupStateFigures: {
                const auto trigger = Decode<GroupStateFiguresTrigger>(packet);
                if (trigger.GroupId.empty()) {
                    storage.UngroupSelectedGroups(sender);
                } else {
                    if (!Document::IsGuidText(trigger.GroupId)) throw Refused("group id is not a GUID");
                    storage.GroupAllSelected(sender, trigger.GroupId);
                }
                break;
            }
            case PacketCode::SetMaterial: {
                const auto trigger = Decode<SetMaterialTrigger>(packet);
                FigureActor* figure = storage.GetFigure(trigger.FigureId);
                if (!figure) throw Refused("no figure " + trigger.FigureId);
                figure->SetMaterial(trigger.MaterialType);
                break;
            }
            case PacketCode::LocationRootOfFigures: {
                const auto trigger = Decode<LocationRootOfFiguresTrigger>(packet);
                if (!trigger.Location) throw Refused("no location");
                storage.GetContainer(sender).SetRemotePosition(ToVector3(*trigger.Location));
                break;
            }
            case PacketCode::RotationRootOfFigures: {
                const auto trigger = Decode<RotationRootOfFiguresTrigger>(packet);
                if (!trigger.Rotation) throw Refused("no rotation");
                storage.GetContainer(sender).SetRemoteRotation(ToQuaternion(*trigger.Rotation));
                break;
            }
            case PacketCode::ScaleRootOfFigures: {
                const auto trigger = Decode<ScaleRootOfFiguresTrigger>(packet);
                if (!trigger.Scale) throw Refused("no scale");
                const Platform::Vector3 scale = ToVector3(*trigger.Scale);
                // A pivot is only ever scaled within these bounds; zero or a negative flattens
                // or mirrors every figure it holds.
                if (!InRange(scale, Figures::FigureDefines::MIN_SCALE, Figures::FigureDefines::MAX_SCALE))
                    throw Refused("scale is outside the pivot's range");
                storage.GetContainer(sender).SetRemoteScale(scale);
                break;
            }
            case PacketCode::SyncPlayerColorRequest: {
                Decode<SyncPlayerColorRequestTrigger>(packet);
                if (!Net() || !Net()->IsMasterClient()) break;
                std::vector<int> used;
                for (const NetPlayer& player : Net()->GetPlayers()) used.push_back(player.ColorId);
                Net()->UpdatePlayerColorProperty(sender, Figures::FigureColors::GetFreeColorIdExcept(used));
                break;
            }
            case PacketCode::FigureMesh: {
                const auto trigger = Decode<FigureMeshTrigger>(packet);
                if (!trigger.FigureMesh) throw Refused("no mesh");
                const FigureMesh& mesh = *trigger.FigureMesh;
                FigureActor* figure = storage.GetFigure(mesh.Id);
                if (!figure) throw Refused("no figure " + mesh.Id);
                if (auto* torus = dynamic_cast<Figures::TorusActor*>(figure)) {
                    if (!(mesh.TorusRadius > 0.0f)) throw Refused("torus radius is not positive");
                    torus->UpdateTorusRemotely(mesh.TorusRadius);
                } else if (!mesh.Vertices.empty()) {
                    const auto& current = figure->GetMesh();
                    if (!current || current->Vertices().size() != mesh.Vertices.size())
                        throw Refused(std::to_string(mesh.Vertices.size()) + " vertices for a mesh of " +
                                      std::to_string(current ? current->Vertices().size() : 0));
                    std::vector<Platform::Vector3> vertices;
                    vertices.reserve(mesh.Vertices.size());
                    for (const Vector& v : mesh.Vertices) vertices.push_back(ToVector3(v));
                    figure->UpdateMeshRemotely(vertices);
                }
                break;
            }
            case PacketCode::TransformFigure: {
                const auto trigger = Decode<TransformFigureTrigger>(packet);
                FigureActor* figure = storage.GetFigure(trigger.Id);
                if (!figure) throw Refused("no figure " + trigger.Id);
                // The sender can only be replaying its own edit; a figure another player holds
                // hangs under that player's pivot and would jump and be freed under them.
                if (HeldByOther(*figure, sender))
                    throw Refused("figure " + trigger.Id + " is held by player " +
                                  std::to_string(figure->SelectedByPlayerId));
                if (trigger.Scale && !InRange(ToVector3(*trigger.Scale), 1e-6f, 1e6f))
                    throw Refused("scale is not positive");
                figure->SetSelection(false, NO_PLAYER);
                if (figure->Object().Parent()) figure->Object().SetParent(nullptr, true);
                Platform::Transform& transform = figure->GetTransform();
                if (trigger.Location) transform.SetPosition(ToVector3(*trigger.Location));
                if (trigger.Rotation) transform.SetRotation(ToQuaternion(*trigger.Rotation));
                if (trigger.Scale) transform.SetLocalScale(ToVector3(*trigger.Scale));
                break;
            }
            case PacketCode::SyncSceneRequest: {
                Decode<SyncSceneRequestTrigger>(packet);
                if (!Net() || !Net()->IsMasterClient()) break;
                // Settled first: the figures are captured where their pivots stand.
                const std::vector<PlayerPivot> pivots = SettleHoldersPivots();
                SyncScene(sender, storage.GetKelvoSceneAsBytes(), pivots);
                // Its own request come back (it made the room, or the master left): the scene it
                // holds is the room's, and the answer goes to the others, who ignore it.
                if (sender == PlayerId()) EndSceneWait();
                break;
            }
            case PacketCode::SyncScene: ApplyScene(packet); break;
            case PacketCode::CreateModel: break;  // reserved: nothing sends it
        }
    } catch (const std::exception& e) {
        Drop(packet, e.what());
    }
}

std::vector<PlayerPivot> CollabClient::SettleHoldersPivots() {
    Figures::FiguresStorage& storage = *_figuresStorage;
    std::set<int> holders;
    for (FigureActor* figure : storage.GetFigures())
        if (figure->Selected() && figure->SelectedByPlayerId != NO_PLAYER) holders.insert(figure->SelectedByPlayerId);
    std::vector<PlayerPivot> pivots;
    for (int holder : holders) {
        Figures::FiguresContainer& pivot = storage.GetContainer(holder);
        // A pivot halfway to its holder's last value would be sent with figures that stand
        // halfway too, and the joiner would stop there: the holder sends nothing more.
        if (holder != PlayerId()) pivot.ApplyRemoteTargets();
        const Platform::Transform* root = pivot.Root();
        if (!root) continue;
        pivots.push_back({holder, ToLocation(root->Position()), ToRotation(root->Rotation()), ToScale(root->LocalScale())});
    }
    return pivots;
}

void CollabClient::ApplyScene(const Packet& packet) {
    Figures::FiguresStorage& storage = *_figuresStorage;
    const std::int32_t sender = packet.Sender;
    const auto trigger = Decode<SyncSceneTrigger>(packet);
    if (trigger.PlayerId != PlayerId()) return;  // addressed to another player
    if (!Net() || Net()->MasterClientId() != sender) throw Refused("the sender is not the master client");
    if (!_awaitingScene) throw Refused("no scene was asked for");
    std::map<int, const PlayerPivot*> pivots;
    for (const PlayerPivot& pivot : trigger.Pivots) {
        if (pivot.Scale && !InRange(ToVector3(*pivot.Scale), Figures::FigureDefines::MIN_SCALE,
                                    Figures::FigureDefines::MAX_SCALE))
            throw Refused("the pivot of player " + std::to_string(pivot.PlayerId) + " is scaled outside the pivot's range");
        pivots.emplace(pivot.PlayerId, &pivot);
    }
    const auto scene = UnpackRecord<Document::KelvoScene>(trigger.Scene);
    if (!scene) throw Refused("the archive holds no scene");
    _awaitingScene = false;
    // The player may have begun editing while the answer was on its way: what it made and holds
    // since is its own and newer than anything the scene says of it.
    std::set<std::string> local;
    for (FigureActor* figure : storage.GetFigures()) local.insert(figure->Id);
    // Not recorded for undo: undoing a figure that came with the room's scene would delete it
    // here only, where the others still have it.
    _figureCreator->SyncScene(scene, false);
    // Figures recorded as held by someone who is not here, or by this player from an earlier
    // stay in the room, are free; the others hang under their holder's pivot.
    std::set<int> present;
    for (const NetPlayer& player : Net()->GetPlayers()) present.insert(player.Id);
    std::set<int> holders;
    bool releasedOwn = false;
    for (FigureActor* figure : storage.GetFigures()) {
        if (!figure->Selected() || local.count(figure->Id)) continue;
        const int holder = figure->SelectedByPlayerId;
        if (holder == PlayerId() || !present.count(holder)) {
            releasedOwn = releasedOwn || holder == PlayerId();
            figure->SetSelection(false, NO_PLAYER);
        } else {
            holders.insert(holder);
        }
    }
    for (int holder : holders) {
        // The holder's pivot where it stands on the master: the box around the figures is not
        // it once the holder has turned, scaled or moved it. Values the holder sent since stay
        // pending on the pivot and carry the figures on from there.
        const auto found = pivots.find(holder);
        const PlayerPivot* pivot = found == pivots.end() ? nullptr : found->second;
        if (pivot && pivot->Location && pivot->Rotation && pivot->Scale) {
            storage.SetRootAt(holder, ToVector3(*pivot->Location), ToQuaternion(*pivot->Rotation),
                              ToVector3(*pivot->Scale));
        } else {
            storage.SetRootForSelected(holder, false);
        }
    }
    if (releasedOwn) {
        // The others still see those figures held by this player; what it holds now stays held
        // there too.
        const std::vector<std::string> held = storage.GetSelectedIds(PlayerId());
        if (held.empty())
            DeselectAllFigures();
        else
            SelectFigures(held);
    }
    EndSceneWait();
}

// ---- smoothing ---------------------------------------------------------------------------

void CollabClient::SmoothRemotePivots(float deltaTime) {
    if (!_figuresStorage) return;
    const std::int32_t local = PlayerId();
    for (const auto& [player, container] : _figuresStorage->Containers())
        if (player != local && container) container->UpdateRemoteTransform(deltaTime);
}

}  // namespace Kelvo3D::Collab
