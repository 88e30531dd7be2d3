#pragma once
// The pose of a figure as stored in a document. The keys say "local" for historical reasons; the
// values are world position, world Euler angles (degrees) and scale, and are applied that way when
// a figure is rebuilt.

#include <array>

namespace Kelvo3D::Document {

// x, y, z. Kept free of the math library so that the document layer stands on its own.
using Float3 = std::array<float, 3>;

struct KelvoTransform {
    Float3 LocalPosition{};
    Float3 LocalRotation{};
    Float3 LocalScale{};

    bool operator==(const KelvoTransform&) const = default;
};

}  // namespace Kelvo3D::Document
