#pragma once
// Thin aliases and helpers over GLM, in the host's conventions: left-handed, y up, z forward,
// Euler angles in degrees applied Z first, then X, then Y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Kelvo3D::Platform {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

inline constexpr Vector3 VECTOR_FORWARD{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 VECTOR_UP{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 VECTOR_RIGHT{1.0f, 0.0f, 0.0f};

inline Quaternion IdentityQuaternion() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation of `degrees` (x, y, z): z about Z, then x about X, then y about Y.
Quaternion EulerToQuaternion(const Vector3& degrees);
// The inverse of EulerToQuaternion, each angle in [0, 360).
Vector3 QuaternionToEuler(const Quaternion& rotation);

// Equality the way the product compares positions: squared distance below 1e-10.
bool VectorsEqual(const Vector3& a, const Vector3& b);
bool Approximately(float a, float b);

}  // namespace Kelvo3D::Platform
