#pragma once
// How a failed cloud operation ends for an awaiting caller: one log line, then a
// std::runtime_error carrying the same text.

#include <string>
#include <string_view>

#include "platform/net/CloudChannel.h"

namespace Kelvo3D::Cloud {

[[noreturn]] void FailOperation(std::string_view operation, const Platform::CloudReply& reply);
[[noreturn]] void FailOperation(std::string_view operation, std::string_view why);
// The signed-in user's id, or a failure of `operation` when nobody is signed in.
std::string RequireUser(std::string_view operation);

}  // namespace Kelvo3D::Cloud
