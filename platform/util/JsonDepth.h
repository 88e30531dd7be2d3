#pragma once
// How deeply JSON text nests, counted over the bytes without parsing or recursion, so that a
// text nested past a reader's limit is refused before any tree is built or walked.

#include <climits>
#include <string_view>

namespace Kelvo3D::Platform {

// The deepest nesting of objects and arrays outside strings; stops counting once it passes
// `limit` (the answer is then some depth above `limit`).
int JsonDepth(std::string_view json, int limit = INT_MAX);

}  // namespace Kelvo3D::Platform
