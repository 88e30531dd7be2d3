/*
 * Turns raw event code bytes into PacketCode values and names, and prints a player as one line of
 * text. A single constant table pairs codes with names, and the code list and both lookups read
 * from it, so a value without a row is unknown to them alike.
 */
#include "collab/net/NetRecords.h"

#include <array>
#include <utility>

namespace Kelvo3D::Collab {
namespace {

// The row count is written by hand, so a new code needs its row and a larger count. AllPacketCodes
// keeps this order.
constexpr std::array<std::pair<PacketCode, std::string_view>, 17> CODE_NAMES = {{
    {PacketCode::CreatePrimitive, "CreatePrimitive"},
    {PacketCode::CreateSketch, "CreateSketch"},
    {PacketCode::CreateModel, "CreateModel"},
    {PacketCode::DuplicateFigures, "DuplicateFigures"},
    {PacketCode::DeleteFigures, "DeleteFigures"},
    {PacketCode::SelectFigures, "SelectFigures"},
    {PacketCode::DeselectAllFigures, "DeselectAllFigures"},
    {PacketCode::GroupStateFigures, "GroupStateFigures"},
    {PacketCode::SetMaterial, "SetMaterial"},
    {PacketCode::LocationRootOfFigures, "LocationRootOfFigures"},
    {PacketCode::RotationRootOfFigures, "RotationRootOfFigures"},
    {PacketCode::ScaleRootOfFigures, "ScaleRootOfFigures"},
    {PacketCode::SyncPlayerColorRequest, "SyncPlayerColorRequest"},
    {PacketCode::FigureMesh, "FigureMesh"},
    {PacketCode::TransformFigure, "TransformFigure"},
    {PacketCode::SyncSceneRequest, "SyncSceneRequest"},
    {PacketCode::SyncScene, "SyncScene"},
}};

}  // namespace

const std::vector<PacketCode>& AllPacketCodes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<PacketCode> codes = [] {
        std::vector<PacketCode> all;
        for (const auto& [code, name] : CODE_NAMES) all.push_back(code);
        return all;
    }();
    return codes;
}

std::optional<std::string_view> PacketCodeName(std::uint8_t value) {
    for (const auto& [code, name] : CODE_NAMES) {
        if (static_cast<std::uint8_t>(code) == value) return name;
    }
    return std::nullopt;
}

std::optional<PacketCode> PacketCodeOf(std::uint8_t value) {
    // The cast alone would accept a value such as 5, which has no row; the name lookup turns it
    // away first.
    if (!PacketCodeName(value)) return std::nullopt;
    return static_cast<PacketCode>(value);
}

std::string NetPlayer::ToString() const {
    return "id: " + std::to_string(Id) + "; name: " + Name + "; colorId: " + std::to_string(ColorId);
}

}  // namespace Kelvo3D::Collab
