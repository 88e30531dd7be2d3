/*
 * Builds request bodies by appending to a string that starts as "{", and reads replies through
 * rapidjson. Writing goes through JsonQuoted for keys and text values; reading starts with
 * ParseReplyObject, whose document then serves the typed field readers. A missing member and one
 * of the wrong type look the same to the caller: no value.
 */
#include "cloud/ClientJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Kelvo3D::Cloud {

std::string JsonQuoted(std::string_view text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The length is passed explicitly, so a zero character inside the text is escaped instead of
    // ending it.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A body longer than its opening brace already holds a field and needs a comma first: "{" becomes
// {"a": and then, after a value, {"a":1,"b":.
void JsonFields::Key(std::string_view key) {
    if (_body.size() > 1) _body += ',';
    _body += JsonQuoted(key);
    _body += ':';
}

JsonFields& JsonFields::Text(std::string_view key, std::string_view value) {
    Key(key);
    _body += JsonQuoted(value);
    return *this;
}

JsonFields& JsonFields::Flag(std::string_view key, bool value) {
    Key(key);
    _body += value ? "true" : "false";
    return *this;
}

JsonFields& JsonFields::Raw(std::string_view key, std::string_view json) {
    Key(key);
    _body += json;
    return *this;
}

std::optional<rapidjson::Document> ParseReplyObject(std::string_view json) {
    rapidjson::Document document;
    // The flag makes badly encoded text a parse error, so such a reply counts as no object.
    document.Parse<rapidjson::kParseValidateEncodingFlag>(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject()) return std::nullopt;
    return document;
}

std::optional<std::string> TextField(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return std::nullopt;
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::nullopt;
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

std::optional<bool> FlagField(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return std::nullopt;
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsBool()) return std::nullopt;
    return member->value.GetBool();
}

// Only whole numbers that fit 64 signed bits count; 1.0 and "1" both give none.
std::optional<std::int64_t> NumberField(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return std::nullopt;
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsInt64()) return std::nullopt;
    return member->value.GetInt64();
}

}  // namespace Kelvo3D::Cloud
