/*
 * Writes and reads the JSON error body of a cloud reply: Failure builds it, and ErrorCode and
 * ErrorMessage take it apart again, with fallbacks when a field is not usable.
 */
#include "platform/net/CloudChannel.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Kelvo3D::Platform {
namespace {

// Malformed JSON, a missing member and a non-string value all come back empty, which the callers
// treat as absent.
std::string Field(const std::string& json, const char* name) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) return {};
    const auto it = doc.FindMember(name);
    if (!(it != doc.MemberEnd()) || !it->value.IsString()) return {};
    return {it->value.GetString(), it->value.GetStringLength()};
}

}  // namespace

std::string CloudReply::ErrorCode() const {
    if (Ok()) return {};
    // A status 0 reply that has a body keeps its own code, such as "cancelled".
    if (Status == 0 && Json.empty()) return "unreachable";
    std::string code = Field(Json, "error");
    return code.empty() ? "http-" + std::to_string(Status) : code;
}

std::string CloudReply::ErrorMessage() const {
    if (Ok()) return {};
    std::string message = Field(Json, "message");
    if (!message.empty()) return message;
    if (Status == 0) return "The cloud backend could not be reached.";
    return "The cloud backend answered with status " + std::to_string(Status) + ".";
}

// The status should lie outside 200–299, otherwise Ok() hides the code and message. Explicit
// lengths are passed because a string_view need not end in a null.
CloudReply CloudReply::Failure(int status, std::string_view code, std::string_view message) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("error");
    writer.String(code.data(), static_cast<rapidjson::SizeType>(code.size()));
    writer.Key("message");
    writer.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    writer.EndObject();
    CloudReply reply;
    reply.Status = status;
    reply.Json.assign(buffer.GetString(), buffer.GetSize());
    return reply;
}

}  // namespace Kelvo3D::Platform
