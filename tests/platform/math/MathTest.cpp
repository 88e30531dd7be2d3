#include "platform/math/Math.h"

#include <gtest/gtest.h>

namespace Kelvo3D::Platform {
namespace {

struct EulerCase {
    const char* Name;
    Vector3 Degrees;
};

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, QuaternionBackToTheSameRotation) {
    const Quaternion q = EulerToQuaternion(GetParam().Degrees);
    const Vector3 back = QuaternionToEuler(q);
    const Quaternion again = EulerToQuaternion(back);
    // Same rotation, not necessarily the same triple: compare what they do to two axes.
    EXPECT_NEAR(glm::length((q * VECTOR_FORWARD) - (again * VECTOR_FORWARD)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length((q * VECTOR_UP) - (again * VECTOR_UP)), 0.0f, 1e-4f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(back[i], 0.0f);
        EXPECT_LT(back[i], 360.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(EulerCase{"Zero", {0, 0, 0}}, EulerCase{"Yaw", {0, 90, 0}},
                                           EulerCase{"All", {10, 20, 30}}, EulerCase{"Negative", {-30, -45, -60}},
                                           EulerCase{"GimbalUp", {90, 30, 0}}, EulerCase{"GimbalDown", {270, 10, 0}},
                                           EulerCase{"Large", {350, 720, 185}}),
                         [](const auto& info) { return info.param.Name; });

TEST(MathTest, EulerAppliesZThenXThenY) {
    // z 90 takes x to y; then x 90 takes y to z; then y 90 takes z to x: a full cycle back to x.
    const Quaternion q = EulerToQuaternion({90, 90, 90});
    EXPECT_TRUE(VectorsEqual(q * VECTOR_RIGHT, VECTOR_RIGHT));
    // A single yaw of 90° turns forward (+z) to the right (+x), as in a left-handed, y-up world.
    EXPECT_TRUE(VectorsEqual(EulerToQuaternion({0, 90, 0}) * VECTOR_FORWARD, VECTOR_RIGHT));
    EXPECT_LT(glm::length(QuaternionToEuler(EulerToQuaternion({10, 20, 30})) - Vector3(10, 20, 30)), 1e-3f);
}

}  // namespace
}  // namespace Kelvo3D::Platform
