#pragma once
// The few JSON shapes the cloud client writes and reads: flat request objects, and fields of
// replies that came from the backend (so every read checks the type and falls back).

#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvo3D::Cloud {

// A flat object written field by field: JsonFields().Text("a", x).Flag("b", true).Finish().
class JsonFields {
public:
    JsonFields& Text(std::string_view key, std::string_view value);
    JsonFields& Flag(std::string_view key, bool value);
    // A value that is JSON text already (an object built by another JsonFields).
    JsonFields& Raw(std::string_view key, std::string_view json);
    std::string Finish() const { return _body + "}"; }

private:
    void Key(std::string_view key);
    std::string _body = "{";
};

// A JSON string literal with its quotes, escaped.
std::string JsonQuoted(std::string_view text);

// An object, or none for anything else (malformed text, an array, a number).
std::optional<rapidjson::Document> ParseReplyObject(std::string_view json);
// The member's value when it is of that type.
std::optional<std::string> TextField(const rapidjson::Value& object, const char* name);
std::optional<bool> FlagField(const rapidjson::Value& object, const char* name);
std::optional<std::int64_t> NumberField(const rapidjson::Value& object, const char* name);

}  // namespace Kelvo3D::Cloud
