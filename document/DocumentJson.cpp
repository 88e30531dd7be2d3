/*
 * Converts records to JSON text and back through the shared writer and in-place parser, passing
 * each a context such as "KelvoScene JSON" for its error messages. The templates are instantiated
 * here for the record list only, so a type left out of it would fail at link time.
 */
#include "document/DocumentJson.h"

#include "document/JsonReader.h"
#include "document/JsonWriter.h"
#include "document/RecordFields.h"

namespace Kelvo3D::Document {

namespace {

template <DocumentRecord T>
std::string JsonContext() {
    std::string context(RecordName<T>());
    context += " JSON";
    return context;
}

}  // namespace

template <DocumentRecord T>
std::string ToJson(const T& record) {
    std::string json;
    Detail::AppendJson(json, record, JsonContext<T>());
    return json;
}

template <DocumentRecord T>
T FromJson(std::string_view json, const ReadLimits& limits) {
    // Parsed in place, so it needs a copy it may destroy, with room for the parser's padding.
    std::string text;
    text.reserve(json.size() + Detail::JSON_PADDING);
    text.assign(json);
    text.append(Detail::JSON_PADDING, '\0');
    T record;
    // The size passed excludes the padding, because the parser compares it with the bytes consumed
    // to detect a stray NUL.
    Detail::ParseJsonInPlace(text.data(), json.size(), record, limits, JsonContext<T>());
    return record;
}

std::string JsonQuote(std::string_view text) {
    std::string quoted;
    Detail::AppendJsonString(quoted, text, "JSON string");
    return quoted;
}

// These specializations must precede the instantiations below, which use RecordName through
// JsonContext.
#define KELVO_RECORD_NAME(T)              \
    template <>                           \
    std::string_view RecordName<T>() {    \
        return #T;                        \
    }
KELVO_FOR_EACH_DOCUMENT_RECORD(KELVO_RECORD_NAME)
#undef KELVO_RECORD_NAME

#define KELVO_INSTANTIATE(T)                            \
    template std::string ToJson<T>(const T&);           \
    template T FromJson<T>(std::string_view, const ReadLimits&);
KELVO_FOR_EACH_DOCUMENT_RECORD(KELVO_INSTANTIATE)
#undef KELVO_INSTANTIATE

}  // namespace Kelvo3D::Document
