#pragma once
// The records of the collaboration packets, as plain values: the trigger record of each packet
// code and the value records they hold (collab_packets.proto lists the field numbers). A number
// at 0 and an empty string or list are what the wire calls absent; a nested record is optional
// because the wire tells an absent one from one whose fields are all 0.
//
// Figures and scenes travel inside bytes fields as single-record archives of the scene document
// (RecordArchive.h); these records keep the archive's bytes as they are.

#include "document/KelvoMaterialType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kelvo3D::Collab {

using Bytes = std::vector<std::uint8_t>;

// --- Values ------------------------------------------------------------------------------------

// A mesh vertex, in the figure mesh's local space.
struct Vector {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    bool operator==(const Vector&) const = default;
};

// A world position (scene units, Y up).
struct Location {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    bool operator==(const Location&) const = default;
};

// Euler angles in degrees, each in [0, 360), applied about Z, then X, then Y (fixed axes).
struct Rotation {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    bool operator==(const Rotation&) const = default;
};

// Local scale factors.
struct Scale {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    bool operator==(const Scale&) const = default;
};

// A complete transform. No packet carries it today.
struct Orientation {
    std::optional<Collab::Location> Location;
    std::optional<Collab::Rotation> Rotation;
    std::optional<Collab::Scale> Scale;
    bool operator==(const Orientation&) const = default;
};

// A figure's new mesh: the whole vertex list in mesh order, or for a torus only its new tube
// radius (then Vertices is empty).
struct FigureMesh {
    std::string Id;
    std::vector<Vector> Vertices;
    float TorusRadius = 0.0f;
    bool operator==(const FigureMesh&) const = default;
};

// --- Triggers ----------------------------------------------------------------------------------

struct CreatePrimitiveTrigger {
    Bytes PrimitiveObject;  // a KelvoPrimitiveObject's archive
    bool operator==(const CreatePrimitiveTrigger&) const = default;
};

struct CreateSketchTrigger {
    Bytes SketchObject;  // a KelvoSketchObject's archive
    bool operator==(const CreateSketchTrigger&) const = default;
};

struct DuplicateFiguresTrigger {
    std::vector<Bytes> PrimitiveObjects;
    std::vector<Bytes> SketchObjects;
    std::vector<Bytes> ModelObjects;  // never filled; ignored on receipt
    bool operator==(const DuplicateFiguresTrigger&) const = default;
};

struct DeleteFiguresTrigger {
    std::vector<std::string> FiguresIds;
    bool operator==(const DeleteFiguresTrigger&) const = default;
};

// The whole set the sender now holds selected; empty: nothing.
struct SelectFiguresTrigger {
    std::vector<std::string> FiguresIds;
    bool operator==(const SelectFiguresTrigger&) const = default;
};

// Empty: ungroup the sender's selected figures.
struct GroupStateFiguresTrigger {
    std::string GroupId;
    bool operator==(const GroupStateFiguresTrigger&) const = default;
};

// The material is kept as received, listed or not: PacketCheck says whether it is one we know.
struct SetMaterialTrigger {
    std::string FigureId;
    Document::KelvoMaterialType MaterialType = Document::KelvoMaterialType::Brick;
    bool operator==(const SetMaterialTrigger&) const = default;
};

struct LocationRootOfFiguresTrigger {
    std::optional<Collab::Location> Location;
    bool operator==(const LocationRootOfFiguresTrigger&) const = default;
};

struct RotationRootOfFiguresTrigger {
    std::optional<Collab::Rotation> Rotation;
    bool operator==(const RotationRootOfFiguresTrigger&) const = default;
};

struct ScaleRootOfFiguresTrigger {
    std::optional<Collab::Scale> Scale;
    bool operator==(const ScaleRootOfFiguresTrigger&) const = default;
};

struct TransformFigureTrigger {
    std::string Id;
    std::optional<Collab::Location> Location;
    std::optional<Collab::Rotation> Rotation;
    std::optional<Collab::Scale> Scale;
    bool operator==(const TransformFigureTrigger&) const = default;
};

struct FigureMeshTrigger {
    std::optional<Collab::FigureMesh> FigureMesh;
    bool operator==(const FigureMeshTrigger&) const = default;
};

struct SyncSceneRequestTrigger {
    bool operator==(const SyncSceneRequestTrigger&) const = default;
};

// A holder's selection pivot on the master client: world position and rotation, local scale.
struct PlayerPivot {
    std::int32_t PlayerId = 0;
    std::optional<Collab::Location> Location;
    std::optional<Collab::Rotation> Rotation;
    std::optional<Collab::Scale> Scale;
    bool operator==(const PlayerPivot&) const = default;
};

// PlayerId names the addressee, not the sender. Pivots: one per player holding figures of the
// scene; empty from a master that does not send them.
struct SyncSceneTrigger {
    std::int32_t PlayerId = 0;
    Bytes Scene;  // a KelvoScene's archive
    std::vector<PlayerPivot> Pivots = {};
    bool operator==(const SyncSceneTrigger&) const = default;
};

struct SyncPlayerColorRequestTrigger {
    bool operator==(const SyncPlayerColorRequestTrigger&) const = default;
};

// Colours travel as a player property; no packet carries this record today.
struct SyncPlayerColorTrigger {
    std::int32_t PlayerId = 0;
    std::int32_t ColorId = 0;
    bool operator==(const SyncPlayerColorTrigger&) const = default;
};

}  // namespace Kelvo3D::Collab
