#pragma once
// The Protocol Buffers encoding of the packet records, written and read by hand rather than by
// generated code, because peers expect a few things the stock writer does differently: fields in
// ascending number order, a number equal to 0 never written (-0.0 included), repeated fields never
// packed, a record at its defaults as zero bytes.
//
// Decoding treats the bytes as hostile and does not check meaning (PacketCheck.h does): the size
// is bounded before anything is read, every varint, length and fixed-size value must lie inside
// the bytes, a known field must come with its own wire type, strings must be UTF-8, and the whole
// input must be consumed. Unknown fields are skipped. Records nest at most three deep by their
// types (FigureMeshTrigger, FigureMesh, Vector), so the reader's recursion is bounded by them.
// Every failure throws PacketError; nothing is applied from a packet that fails.

#include "collab/net/NetRecords.h"
#include "collab/packets/PacketRecords.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace Kelvo3D::Collab {

template <typename T>
concept PacketRecord =
    std::same_as<T, Vector> || std::same_as<T, Location> || std::same_as<T, Rotation> || std::same_as<T, Scale> ||
    std::same_as<T, Orientation> || std::same_as<T, FigureMesh> || std::same_as<T, CreatePrimitiveTrigger> ||
    std::same_as<T, CreateSketchTrigger> || std::same_as<T, DuplicateFiguresTrigger> ||
    std::same_as<T, DeleteFiguresTrigger> || std::same_as<T, SelectFiguresTrigger> ||
    std::same_as<T, GroupStateFiguresTrigger> || std::same_as<T, SetMaterialTrigger> ||
    std::same_as<T, LocationRootOfFiguresTrigger> || std::same_as<T, RotationRootOfFiguresTrigger> ||
    std::same_as<T, ScaleRootOfFiguresTrigger> || std::same_as<T, TransformFigureTrigger> ||
    std::same_as<T, FigureMeshTrigger> || std::same_as<T, SyncSceneRequestTrigger> ||
    std::same_as<T, PlayerPivot> || std::same_as<T, SyncSceneTrigger> || std::same_as<T, SyncPlayerColorRequestTrigger> ||
    std::same_as<T, SyncPlayerColorTrigger>;

// Bounds on what decoding one packet may cost.
struct PacketLimits {
    // A whole scene of a few hundred figures travels in one SyncScene packet, deflated.
    std::size_t MaxBytes = std::size_t{64} << 20;
    // Elements of one repeated field. An element costs two bytes on the wire and far more once
    // read, so the size bound alone would let a packet claim hundreds of MiB.
    std::size_t MaxElements = std::size_t{4} << 20;
};

class PacketSerializer {
public:
    PacketSerializer() = delete;

    // Throws PacketError for a string that is not UTF-8, which no reader would accept.
    template <PacketRecord T>
    static Bytes AsBytes(const T& record);

    template <PacketRecord T>
    static T AsPacket(std::span<const std::uint8_t> bytes, const PacketLimits& limits = {});
};

// The record's name as used in messages and on the wire's schema, e.g. "TransformFigureTrigger".
template <PacketRecord T>
std::string_view RecordName();

// Calls f(std::type_identity<Trigger>{}) with the trigger record that packets of code carry, and
// returns true; returns false for the codes whose events carry no record (CreateModel,
// DeselectAllFigures).
template <typename F>
bool VisitTriggerType(PacketCode code, F&& f) {
    switch (code) {
        case PacketCode::CreatePrimitive: f(std::type_identity<CreatePrimitiveTrigger>{}); return true;
        case PacketCode::CreateSketch: f(std::type_identity<CreateSketchTrigger>{}); return true;
        case PacketCode::DuplicateFigures: f(std::type_identity<DuplicateFiguresTrigger>{}); return true;
        case PacketCode::DeleteFigures: f(std::type_identity<DeleteFiguresTrigger>{}); return true;
        case PacketCode::SelectFigures: f(std::type_identity<SelectFiguresTrigger>{}); return true;
        case PacketCode::GroupStateFigures: f(std::type_identity<GroupStateFiguresTrigger>{}); return true;
        case PacketCode::SetMaterial: f(std::type_identity<SetMaterialTrigger>{}); return true;
        case PacketCode::LocationRootOfFigures: f(std::type_identity<LocationRootOfFiguresTrigger>{}); return true;
        case PacketCode::RotationRootOfFigures: f(std::type_identity<RotationRootOfFiguresTrigger>{}); return true;
        case PacketCode::ScaleRootOfFigures: f(std::type_identity<ScaleRootOfFiguresTrigger>{}); return true;
        case PacketCode::SyncPlayerColorRequest: f(std::type_identity<SyncPlayerColorRequestTrigger>{}); return true;
        case PacketCode::FigureMesh: f(std::type_identity<FigureMeshTrigger>{}); return true;
        case PacketCode::TransformFigure: f(std::type_identity<TransformFigureTrigger>{}); return true;
        case PacketCode::SyncSceneRequest: f(std::type_identity<SyncSceneRequestTrigger>{}); return true;
        case PacketCode::SyncScene: f(std::type_identity<SyncSceneTrigger>{}); return true;
        case PacketCode::CreateModel:
        case PacketCode::DeselectAllFigures: return false;
    }
    return false;
}

}  // namespace Kelvo3D::Collab
