// Rotations cross the wire as Euler degrees in [0, 360), about Z, then X, then Y (fixed axes).

#include "collab/packets/PacketConversions.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace Kelvo3D::Collab {
namespace {

using Platform::Quaternion;
using Platform::Vector3;

// The axis has to be of unit length for the result to be a unit quaternion.
Quaternion About(float degrees, const Vector3& axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// Compares angle by angle without wrapping, so 359.9999 and 0 count as different although they are
// nearly the same turn.
void ExpectNear(const Rotation& actual, const Rotation& expected) {
    EXPECT_NEAR(actual.X, expected.X, 1e-3f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f);
    EXPECT_NEAR(actual.Z, expected.Z, 1e-3f);
}

void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

TEST(PacketConversionsTest, QuarterTurnsAboutYAreSentInTheWireRange) {
    ExpectNear(ToRotation(About(90.0f, Platform::VECTOR_UP)), {0.0f, 90.0f, 0.0f});
    // -90 degrees is sent as 360 - 90 = 270.
    ExpectNear(ToRotation(About(-90.0f, Platform::VECTOR_UP)), {0.0f, 270.0f, 0.0f});
}

TEST(PacketConversionsTest, AnglesApplyAboutZThenXThenY) {
    // Fixed axes, Z first: the quaternion is qY * qX * qZ.
    const Quaternion composed =
        About(45.0f, Platform::VECTOR_UP) * About(30.0f, Platform::VECTOR_RIGHT) * About(60.0f, Platform::VECTOR_FORWARD);
    // Rotation lists its angles as X, Y, Z and not in the order they apply, so the 60 degrees
    // about Z stand last although they apply first.
    ExpectNear(ToRotation(composed), {30.0f, 45.0f, 60.0f});
    ExpectSameRotation(ToQuaternion(Rotation{30.0f, 45.0f, 60.0f}), composed);
    // Every angle lands in [0, 360).
    const Rotation negative = ToRotation(ToQuaternion(Rotation{-20.0f, -100.0f, -170.0f}));
    // Adding 360 to each input gives 340, 260 and 190. Just the range is checked, because
    // different angles can describe the same rotation.
    for (const float angle : {negative.X, negative.Y, negative.Z}) {
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, 360.0f);
    }
    // The range alone would also accept wrong angles, so the result is turned back into a
    // quaternion and compared.
    ExpectSameRotation(ToQuaternion(negative), ToQuaternion(Rotation{-20.0f, -100.0f, -170.0f}));
}

TEST(PacketConversionsTest, VectorsCarryTheirComponents) {
    // Three different values, so that swapped components would fail.
    const Vector3 v{1.5f, -2.0f, 3.25f};
    EXPECT_EQ(ToVector3(ToLocation(v)), v);
    EXPECT_EQ(ToVector3(ToScale(v)), v);
    EXPECT_EQ(ToVector3(ToVector(v)), v);
    EXPECT_EQ(ToLocation(v), (Location{1.5f, -2.0f, 3.25f}));
}

TEST(PacketConversionsTest, OrientationIsWorldPoseAndLocalScale) {
    Platform::Host host;
    auto& parent = Platform::SceneObject::Create("parent");
    parent.GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    parent.GetTransform().SetLocalRotation(About(90.0f, Platform::VECTOR_UP));
    parent.GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
    auto& child = Platform::SceneObject::Create("child", &parent);
    child.GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    child.GetTransform().SetLocalScale({0.5f, 1.0f, 1.0f});

    const Orientation sent = ToOrientation(child.GetTransform());
    ASSERT_TRUE(sent.Location && sent.Rotation && sent.Scale);
    // Local x of 1 under a parent turned 90° about Y and scaled 2: world (10, 0, -2).
    EXPECT_NEAR(sent.Location->X, 10.0f, 1e-5f);
    // The parent's scale makes the local 1 a 2, its turn takes +x to -z, and its position adds 10
    // to x.
    EXPECT_NEAR(sent.Location->Z, -2.0f, 1e-5f);
    // The child has no turn of its own; the 90 degrees are the parent's.
    ExpectNear(*sent.Rotation, {0.0f, 90.0f, 0.0f});
    // The scale is the local one. Multiplied by the parent's 2 it would be 1, 2, 2.
    EXPECT_EQ(*sent.Scale, (Scale{0.5f, 1.0f, 1.0f}));

    // The second object gets the same parent, because a local scale gives the same size just under
    // a parent of equal scale.
    auto& other = Platform::SceneObject::Create("other", &parent);
    SetTransform(sent, other.GetTransform());
    EXPECT_NEAR(glm::distance(other.GetTransform().Position(), child.GetTransform().Position()), 0.0f, 1e-5f);
    ExpectSameRotation(other.GetTransform().Rotation(), child.GetTransform().Rotation());
    EXPECT_EQ(other.GetTransform().LocalScale(), child.GetTransform().LocalScale());
}

TEST(PacketConversionsTest, AbsentPartsOfAnOrientationAreLeftAlone) {
    Platform::Host host;
    auto& object = Platform::SceneObject::Create("figure");
    // A scale other than 1, so that a reset to the default would be noticed.
    object.GetTransform().SetLocalScale({3.0f, 3.0f, 3.0f});
    SetTransform(Orientation{Location{1.0f, 2.0f, 3.0f}, std::nullopt, std::nullopt}, object.GetTransform());
    EXPECT_EQ(object.GetTransform().Position(), (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(object.GetTransform().LocalScale(), (Vector3{3.0f, 3.0f, 3.0f}));
}

}  // namespace
}  // namespace Kelvo3D::Collab
