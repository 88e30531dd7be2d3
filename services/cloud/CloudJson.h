#pragma once
// Reading request bodies the way every route needs them: bounded in size and depth before a
// tree is built, valid UTF-8, an object at the top.

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>

namespace Kelvo3D::Cloud {

// The parsed object, or nullopt with `why` set.
std::optional<rapidjson::Document> ParseJsonObject(std::string_view json, std::size_t maxBytes, int maxDepth,
                                                   std::string& why);

// Field `name` as a string of at most `maxBytes`, or nullopt when absent, not a string, or longer.
std::optional<std::string> StringField(const rapidjson::Value& object, const char* name, std::size_t maxBytes);

std::string ToJson(const rapidjson::Value& value);

}  // namespace Kelvo3D::Cloud
