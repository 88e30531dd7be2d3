/*
 * Describes each record as a run of calls v(key, member), so one visitor type can handle every
 * record without knowing its members. A call to VisitFields(v, r) picks its overload by the exact
 * record type, and the asset records first go through VisitAssetFields for the part they share.
 * Members are handed over by reference and whole: a nested record reaches the visitor as one
 * value, and descending into it is the visitor's task. The macro at the end repeats the list of
 * record types for explicit instantiation.
 */
#pragma once
// The single list of every record's fields, in declaration order with their JSON keys. The writer
// and the reader both walk these lists, so key order and key spelling cannot drift apart. Internal
// to the document library.

#include "document/DocumentJson.h"

#include <concepts>
#include <type_traits>

namespace Kelvo3D::Document::Detail {

// Const is stripped before comparing, so one overload serves a const record being written and a
// mutable one being filled. The match is exact: a derived asset record never falls into its base's
// overload, which would silently drop its own fields.
template <typename R, typename T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// Unlike RecordOf this accepts derived types, and the base itself as well, since a class counts as
// derived from itself here.
template <typename R>
concept AssetRecord = std::derived_from<std::remove_const_t<R>, KelvoAssetObject>;

// Has its own name so that the overloads below can call it for the common fields without competing
// with VisitFields in overload resolution.
template <typename V, AssetRecord R>
void VisitAssetFields(V& v, R& r) {
    v("id", r.Id);
    v("materialType", r.MaterialType);
    v("transform", r.Transform);
    v("renderer", r.Renderer);
    v("selected", r.Selected);
    v("selectedByPlayerId", r.SelectedByPlayerId);
    v("groupId", r.GroupId);
}

// A member missing from its list is neither written nor read, so a new field of any record has to
// be added here too.
template <typename V, RecordOf<KelvoScene> R>
void VisitFields(V& v, R& r) {
    v("schema", r.Schema);
    v("id", r.Id);
    v("title", r.Title);
    v("previewImageId", r.PreviewImageId);
    v("kelvoPrimitives", r.KelvoPrimitives);
    v("kelvoSketches", r.KelvoSketches);
    v("kelvoModels", r.KelvoModels);
}

// The base is a record in its own right, with only the shared fields.
template <typename V, RecordOf<KelvoAssetObject> R>
void VisitFields(V& v, R& r) {
    VisitAssetFields(v, r);
}

template <typename V, RecordOf<KelvoFigureObject> R>
void VisitFields(V& v, R& r) {
    VisitAssetFields(v, r);
}

// The shared fields come first, so kelvoPrimitiveType is always the eighth key, after groupId.
template <typename V, RecordOf<KelvoPrimitiveObject> R>
void VisitFields(V& v, R& r) {
    VisitAssetFields(v, r);
    v("kelvoPrimitiveType", r.KelvoPrimitiveType);
}

template <typename V, RecordOf<KelvoSketchObject> R>
void VisitFields(V& v, R& r) {
    VisitAssetFields(v, r);
}

// As with primitives, the record's own key follows the shared seven.
template <typename V, RecordOf<KelvoModelObject> R>
void VisitFields(V& v, R& r) {
    VisitAssetFields(v, r);
    v("modelType", r.ModelType);
}

template <typename V, RecordOf<KelvoTransform> R>
void VisitFields(V& v, R& r) {
    v("localPosition", r.LocalPosition);
    v("localRotation", r.LocalRotation);
    v("localScale", r.LocalScale);
}

template <typename V, RecordOf<KelvoRenderer> R>
void VisitFields(V& v, R& r) {
    v("mesh", r.Mesh);
    v("materials", r.Materials);
}

// The key "triangles" also occurs in KelvoTriangle; the two do not clash because each record is
// visited by its own call.
template <typename V, RecordOf<KelvoMesh> R>
void VisitFields(V& v, R& r) {
    v("name", r.Name);
    v("vertices", r.Vertices);
    v("triangles", r.Triangles);
    v("uvs", r.Uvs);
    v("normals", r.Normals);
}

template <typename V, RecordOf<KelvoTriangle> R>
void VisitFields(V& v, R& r) {
    v("triangles", r.Triangles);
}

// Keys are the member names with a lower-case first letter, but spelled out by hand: renaming a
// member leaves the stored key as it was.
template <typename V, RecordOf<KelvoMaterial> R>
void VisitFields(V& v, R& r) {
    v("id", r.Id);
    v("name", r.Name);
    v("shaderType", r.ShaderType);
    v("shaderRenderingMode", r.ShaderRenderingMode);
    v("smoothnessValue", r.SmoothnessValue);
    v("metallicValue", r.MetallicValue);
    v("textureMetallicId", r.TextureMetallicId);
    v("colorSpecular", r.ColorSpecular);
    v("textureSpecularId", r.TextureSpecularId);
    v("colorAlbedo", r.ColorAlbedo);
    v("textureAlbedoId", r.TextureAlbedoId);
    v("textureNormalId", r.TextureNormalId);
    v("textureNormalValue", r.TextureNormalValue);
    v("textureOcclusionId", r.TextureOcclusionId);
    v("textureOcclusionValue", r.TextureOcclusionValue);
}

template <typename V, RecordOf<FigureMaterialData> R>
void VisitFields(V& v, R& r) {
    v("materials", r.Materials);
    v("colors", r.Colors);
}

// Differs from ColorData only in the middle field.
template <typename V, RecordOf<MaterialData> R>
void VisitFields(V& v, R& r) {
    v("id", r.Id);
    v("material", r.Material);
    v("use", r.Use);
}

template <typename V, RecordOf<ColorData> R>
void VisitFields(V& v, R& r) {
    v("id", r.Id);
    v("color", r.Color);
    v("use", r.Use);
}

// Every enumeration of the document is stored as a 32-bit integer.
template <typename T>
concept DocumentEnum = std::is_enum_v<T> && std::same_as<std::underlying_type_t<T>, std::int32_t>;

}  // namespace Kelvo3D::Document::Detail

// Instantiates a template once per record type, for the .cpp files that define them.
#define KELVO_FOR_EACH_DOCUMENT_RECORD(X)                                                             \
    X(KelvoScene)                                                                                    \
    X(KelvoAssetObject)                                                                              \
    X(KelvoFigureObject)                                                                             \
    X(KelvoPrimitiveObject)                                                                          \
    X(KelvoSketchObject)                                                                             \
    X(KelvoModelObject)                                                                              \
    X(KelvoTransform)                                                                                \
    X(KelvoRenderer)                                                                                 \
    X(KelvoMesh)                                                                                     \
    X(KelvoTriangle)                                                                                 \
    X(KelvoMaterial)                                                                                 \
    X(FigureMaterialData)                                                                            \
    X(MaterialData)                                                                                  \
    X(ColorData)
