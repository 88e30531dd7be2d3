#pragma once
// Which of the five primitive solids a primitive figure is. Stored as its integer value; a
// document from a newer program may hold a value not listed here, which is kept as read and left
// to the code that builds the figure to judge.

#include <cstdint>

namespace Kelvo3D::Document {

enum class KelvoPrimitiveType : std::int32_t {
    Cube = 0,
    Sphere = 1,
    Cylinder = 2,
    Cone = 3,
    Torus = 4,
};

}  // namespace Kelvo3D::Document
