/*
 * Turns request bodies into rapidjson trees and trees back into text. ParseJsonObject applies its
 * checks from cheapest to dearest and explains a refusal in a sentence fit for the client.
 */
#include "services/cloud/CloudJson.h"

#include "platform/util/JsonDepth.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Kelvo3D::Cloud {

std::optional<rapidjson::Document> ParseJsonObject(std::string_view json, std::size_t maxBytes, int maxDepth,
                                                   std::string& why) {
    if (json.size() > maxBytes) {
        why = "The request body is larger than " + std::to_string(maxBytes) + " bytes.";
        return std::nullopt;
    }
    // Measured on the raw text, because the parser recurses once per level and a deeply nested
    // body could exhaust the stack.
    if (Platform::JsonDepth(json, maxDepth) > maxDepth) {
        why = "The request body is nested deeper than " + std::to_string(maxDepth) + " levels.";
        return std::nullopt;
    }
    rapidjson::Document doc;
    // Without this flag rapidjson would let malformed UTF-8 inside strings through.
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(json.data(), json.size());
    if (doc.HasParseError()) {
        why = std::string("The request body is not valid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
              " at byte " + std::to_string(doc.GetErrorOffset()) + ".";
        return std::nullopt;
    }
    if (!doc.IsObject()) {
        why = "The request body must be a JSON object.";
        return std::nullopt;
    }
    return doc;
}

std::optional<std::string> StringField(const rapidjson::Value& object, const char* name, std::size_t maxBytes) {
    if (!object.IsObject()) return std::nullopt;
    const auto it = object.FindMember(name);
    if (!(it != object.MemberEnd()) || !it->value.IsString() || it->value.GetStringLength() > maxBytes)
        return std::nullopt;
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

std::string ToJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return {buffer.GetString(), buffer.GetSize()};
}

}  // namespace Kelvo3D::Cloud
