#pragma once
// The plain records that cross between the room client and everything above it: what a received
// event is, who a player is, which room errors the application hears of. No behaviour lives here;
// the room client fills them and the sync client reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Collab {

// The event code of a collaboration packet. The values are what peers already send, hence the
// gaps (there is no 5 or 6); CreateModel is reserved: nothing sends it and receivers ignore it.
enum class PacketCode : std::uint8_t {
    CreatePrimitive = 1,
    CreateSketch = 2,
    CreateModel = 3,
    DuplicateFigures = 4,
    DeleteFigures = 7,
    SelectFigures = 8,
    DeselectAllFigures = 9,
    GroupStateFigures = 10,
    SetMaterial = 11,
    LocationRootOfFigures = 12,
    RotationRootOfFigures = 13,
    ScaleRootOfFigures = 14,
    SyncPlayerColorRequest = 15,
    FigureMesh = 16,
    TransformFigure = 17,
    SyncSceneRequest = 100,
    SyncScene = 101,
};

// Every listed code, in ascending order.
const std::vector<PacketCode>& AllPacketCodes();
// The code's name ("TransformFigure"), or none for a value that is not a listed code.
std::optional<std::string_view> PacketCodeName(std::uint8_t value);
// The code of a listed value.
std::optional<PacketCode> PacketCodeOf(std::uint8_t value);

enum class NetError : std::int32_t {
    UserDoesntExistInThisGame = 0,
    GameDoesntExist = 1,
};

// One received collaboration event. Data is absent when the event carried no content, which is
// not the same as zero bytes of content: a zero-length trigger is still a trigger.
struct Packet {
    std::int32_t Sender = 0;
    PacketCode Code = PacketCode::CreatePrimitive;
    std::optional<std::vector<std::uint8_t>> Data;

    bool operator==(const Packet&) const = default;
};

// A room player as the application sees it: the actor number and the two player properties.
struct NetPlayer {
    std::int32_t Id = 0;
    std::string Name;          // "" when the player has no name property
    std::int32_t ColorId = -1;  // -1 when the player has no colour property

    // "id: 3; name: Ada; colorId: 2"
    std::string ToString() const;

    bool operator==(const NetPlayer&) const = default;
};

struct PlayerDefines {
    PlayerDefines() = delete;
    static constexpr std::string_view NameKey = "PlayerName";
    static constexpr std::string_view ColorKey = "PlayerColor";
    // A number a player sets on itself when it asks for the scene (see NetClient::MarkOwnStream).
    static constexpr std::string_view SceneAskKey = "SceneAsk";
};

}  // namespace Kelvo3D::Collab
