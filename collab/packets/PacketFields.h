/*
 * Maps a record type to the calls that describe its fields, chosen while compiling, so a visitor
 * gets numbers, names and members without a run-time lookup. VisitFields does not descend into
 * nested records: it hands the member over whole, and the visitor calls VisitFields again for the
 * inside. Calls come in list order, which sets the key order in the JSON form and which problem
 * the meaning check reports first. The macro at the end names the records that the codec's
 * templates are instantiated for.
 */
#pragma once
// The field list of every packet record, written once and walked by the encoder, the decoder,
// the meaning check and the JSON form, so that a field's number and name cannot differ between
// them. Internal to collab/packets.
//
// A visitor answers Field(number, name, member) for every kind of member, and
// Archive<Record>(number, name, member) for bytes that hold a single-record archive of Record.

#include "collab/packets/PacketRecords.h"
#include "document/KelvoAssetObject.h"
#include "document/KelvoScene.h"

#include <concepts>
#include <string_view>
#include <type_traits>

namespace Kelvo3D::Collab::Detail {

// Four distinct types with the same X, Y and Z members, so one branch can serve them.
template <typename T>
concept XyzRecord = std::same_as<T, Vector> || std::same_as<T, Location> || std::same_as<T, Rotation> ||
                    std::same_as<T, Scale>;

// R is a record type, const or not.
template <typename R, typename V>
void VisitFields(R& r, V& v) {
    using T = std::remove_const_t<R>;
    // T drops const, so the same branch serves a visitor that reads a const record and one that
    // fills a mutable record. Branches not taken are discarded, which is why r.X may be named here
    // although other records have no X.
    if constexpr (XyzRecord<T>) {
        v.Field(1, "X", r.X);
        v.Field(2, "Y", r.Y);
        v.Field(3, "Z", r.Z);
    } else if constexpr (std::same_as<T, Orientation>) {
        // Field numbers belong to their record: Location is 1 here but 2 in
        // TransformFigureTrigger, where Id takes 1.
        v.Field(1, "Location", r.Location);
        v.Field(2, "Rotation", r.Rotation);
        v.Field(3, "Scale", r.Scale);
    } else if constexpr (std::same_as<T, FigureMesh>) {
        v.Field(1, "Id", r.Id);
        v.Field(2, "Vertices", r.Vertices);
        v.Field(3, "TorusRadius", r.TorusRadius);
    } else if constexpr (std::same_as<T, CreatePrimitiveTrigger>) {
        // The member is plain bytes, so the archived record's type has to be given explicitly. The
        // template keyword is needed because V is itself a template parameter.
        v.template Archive<Document::KelvoPrimitiveObject>(1, "PrimitiveObject", r.PrimitiveObject);
    } else if constexpr (std::same_as<T, CreateSketchTrigger>) {
        v.template Archive<Document::KelvoSketchObject>(1, "SketchObject", r.SketchObject);
    } else if constexpr (std::same_as<T, DuplicateFiguresTrigger>) {
        // These members are lists of byte vectors, so a visitor's Archive must accept such a list
        // as well as a single Bytes.
        v.template Archive<Document::KelvoPrimitiveObject>(1, "PrimitiveObjects", r.PrimitiveObjects);
        v.template Archive<Document::KelvoSketchObject>(2, "SketchObjects", r.SketchObjects);
        v.template Archive<Document::KelvoModelObject>(3, "ModelObjects", r.ModelObjects);
    } else if constexpr (std::same_as<T, DeleteFiguresTrigger> || std::same_as<T, SelectFiguresTrigger>) {
        v.Field(1, "FiguresIds", r.FiguresIds);
    } else if constexpr (std::same_as<T, GroupStateFiguresTrigger>) {
        v.Field(1, "GroupId", r.GroupId);
    } else if constexpr (std::same_as<T, SetMaterialTrigger>) {
        v.Field(1, "FigureId", r.FigureId);
        v.Field(2, "MaterialType", r.MaterialType);
    } else if constexpr (std::same_as<T, LocationRootOfFiguresTrigger>) {
        v.Field(1, "Location", r.Location);
    } else if constexpr (std::same_as<T, RotationRootOfFiguresTrigger>) {
        v.Field(1, "Rotation", r.Rotation);
    } else if constexpr (std::same_as<T, ScaleRootOfFiguresTrigger>) {
        v.Field(1, "Scale", r.Scale);
    } else if constexpr (std::same_as<T, TransformFigureTrigger>) {
        v.Field(1, "Id", r.Id);
        v.Field(2, "Location", r.Location);
        v.Field(3, "Rotation", r.Rotation);
        v.Field(4, "Scale", r.Scale);
    } else if constexpr (std::same_as<T, FigureMeshTrigger>) {
        v.Field(1, "FigureMesh", r.FigureMesh);
    } else if constexpr (std::same_as<T, PlayerPivot>) {
        v.Field(1, "PlayerId", r.PlayerId);
        v.Field(2, "Location", r.Location);
        v.Field(3, "Rotation", r.Rotation);
        v.Field(4, "Scale", r.Scale);
    } else if constexpr (std::same_as<T, SyncSceneTrigger>) {
        v.Field(1, "PlayerId", r.PlayerId);
        v.template Archive<Document::KelvoScene>(2, "Scene", r.Scene);
        v.Field(3, "Pivots", r.Pivots);
    } else if constexpr (std::same_as<T, SyncPlayerColorTrigger>) {
        v.Field(1, "PlayerId", r.PlayerId);
        v.Field(2, "ColorId", r.ColorId);
    } else {
        // Reached by the two records without fields. The condition depends on T, so it is tested
        // only when this branch is instantiated, and a new record without a branch stops the build
        // instead of passing as empty.
        static_assert(std::same_as<T, SyncSceneRequestTrigger> || std::same_as<T, SyncPlayerColorRequestTrigger>,
                      "a packet record without a field list");
        (void)r;
        (void)v;
    }
}

// Calls X(Record) for every packet record, for the explicit instantiations of the codec.
#define KELVO_PACKET_RECORDS(X)                                                                              \
    X(Vector) X(Location) X(Rotation) X(Scale) X(Orientation) X(FigureMesh) X(CreatePrimitiveTrigger)        \
    X(CreateSketchTrigger) X(DuplicateFiguresTrigger) X(DeleteFiguresTrigger) X(SelectFiguresTrigger)        \
    X(GroupStateFiguresTrigger) X(SetMaterialTrigger) X(LocationRootOfFiguresTrigger)                        \
    X(RotationRootOfFiguresTrigger) X(ScaleRootOfFiguresTrigger) X(TransformFigureTrigger) X(FigureMeshTrigger) \
    X(SyncSceneRequestTrigger) X(PlayerPivot) X(SyncSceneTrigger) X(SyncPlayerColorRequestTrigger)           \
    X(SyncPlayerColorTrigger)

}  // namespace Kelvo3D::Collab::Detail
