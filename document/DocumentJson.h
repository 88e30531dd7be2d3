#pragma once
// The JSON form of the document records, without a container: compact, keys in declaration order,
// every field written, floats in the shortest text that reads back to the same single-precision
// value. The material catalogue file and the kelvo-doc tool use it directly; KelvoSceneParser wraps
// it in ZIP.
//
// Reading is lenient about layout and strict about content: whitespace, missing keys, null and
// empty strings/arrays are accepted (the field keeps its empty value), unknown keys are skipped;
// a wrong type for a known key, malformed UTF-8, a byte-order mark, an integer outside 32 bits, a
// float beyond single range, nesting deeper than the limit, more records than the limit, an array
// longer than the limit, more numbers in arrays than the document may hold or a transform number
// beyond the limit throws DocumentError with the byte offset. Enumerations keep whatever integer was read.

#include "document/FigureMaterialData.h"
#include "document/KelvoAssetObject.h"
#include "document/KelvoMaterial.h"
#include "document/KelvoMesh.h"
#include "document/KelvoRenderer.h"
#include "document/KelvoScene.h"
#include "document/KelvoTransform.h"
#include "document/ReadLimits.h"

#include <concepts>
#include <string>
#include <string_view>

namespace Kelvo3D::Document {

template <typename T>
concept DocumentRecord =
    std::same_as<T, KelvoScene> || std::same_as<T, KelvoAssetObject> || std::same_as<T, KelvoFigureObject> ||
    std::same_as<T, KelvoPrimitiveObject> || std::same_as<T, KelvoSketchObject> || std::same_as<T, KelvoModelObject> ||
    std::same_as<T, KelvoTransform> || std::same_as<T, KelvoRenderer> || std::same_as<T, KelvoMesh> ||
    std::same_as<T, KelvoTriangle> || std::same_as<T, KelvoMaterial> || std::same_as<T, FigureMaterialData> ||
    std::same_as<T, MaterialData> || std::same_as<T, ColorData>;

// Throws DocumentError when the record holds something JSON cannot carry faithfully: a float that
// is not finite, or a string that is not valid UTF-8. The message names the field, e.g.
// "KelvoScene JSON: kelvoPrimitives[2].renderer.mesh.vertices[7] is not a finite number".
template <DocumentRecord T>
std::string ToJson(const T& record);

// Throws DocumentError for anything that is not this record's JSON.
template <DocumentRecord T>
T FromJson(std::string_view json, const ReadLimits& limits = {});

// text as a JSON string literal (quotes, backslashes and control characters escaped), for tools that
// print document strings. Throws DocumentError when text is not valid UTF-8.
std::string JsonQuote(std::string_view text);

// The record's name as used in messages, e.g. "KelvoScene".
template <DocumentRecord T>
std::string_view RecordName();

}  // namespace Kelvo3D::Document
