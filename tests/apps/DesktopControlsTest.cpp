/*
 * Checks the arithmetic behind the desktop controls by calling it directly, with no window open.
 * Mouse drags become finger positions, fingers from several sources get small ids, and keys and
 * drags turn a device pose into a new one. The rest covers window shape, frame time, size text,
 * screenshot names and the key that duplicates a figure. Most helpers are given plain values and
 * judged by their result; FingerIds and DuplicateKey carry state from call to call, so the order
 * of calls in their tests matters. One test builds a host with a camera, to compare the pose
 * arithmetic with the projected picture.
 */
#include "apps/designer/DesktopControls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Desktop {
namespace {

using Platform::ScreenOrientation;

// Tolerance for plain float arithmetic. Checks that go through the camera or a rotation use wider
// ones, up to a whole pixel.
constexpr float EPS = 1e-4f;

// The mean of the positions. The list must not be empty, as the sum is divided by its size.
Vector2 Centre(const std::vector<Vector2>& fingers) {
    Vector2 sum{0.0f};
    for (const Vector2& f : fingers) sum += f;
    return sum / static_cast<float>(fingers.size());
}

TEST(GestureFingersTest, OneFingerAndPanFollowTheMouse) {
    const Vector2 press{100, 200}, mouse{130, 170};
    EXPECT_THAT(GestureFingers(MouseGesture::OneFinger, press, mouse), testing::ElementsAre(mouse));
    const auto pan = GestureFingers(MouseGesture::TwoFingerPan, press, mouse);
    ASSERT_EQ(pan.size(), 2u);
    EXPECT_NEAR(glm::distance(Centre(pan), mouse), 0.0f, EPS);
    // Spread is measured from the centre to one finger, so two fingers lie twice that apart.
    EXPECT_NEAR(glm::distance(pan[0], pan[1]), 2.0f * GestureGeometry{}.Spread, EPS);
}

TEST(GestureFingersTest, PinchChangesOnlyTheDistanceAboutThePressPoint) {
    const GestureGeometry geometry;
    const Vector2 press{300, 400};
    struct Case {
        // DragX moves each finger by that much, so the distance changes by double: 40 to the right
        // adds 80, 20 to the left takes off 40. A drag far to the left stops at MinSpread on
        // either side.
        float DragX, DragY, Distance;
    };
    const Case cases[] = {
        {0, 0, 2 * geometry.Spread},
        {40, 0, 2 * (geometry.Spread + 40)},
        {-20, 55, 2 * (geometry.Spread - 20)},  // vertical drag changes nothing
        {-1000, 0, 2 * geometry.MinSpread},     // the fingers never cross
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.DragX << "," << c.DragY);
        const auto fingers = GestureFingers(MouseGesture::Pinch, press, press + Vector2(c.DragX, c.DragY), geometry);
        ASSERT_EQ(fingers.size(), 2u);
        EXPECT_NEAR(glm::distance(Centre(fingers), press), 0.0f, EPS);
        EXPECT_NEAR(glm::distance(fingers[0], fingers[1]), c.Distance, EPS);
        // Equal heights show that the pair stays level even when the drag has a vertical part.
        EXPECT_NEAR(fingers[0].y, fingers[1].y, EPS);  // no turn
    }
}

TEST(GestureFingersTest, TwistTurnsClockwiseForARightDragAtAFixedDistance) {
    const GestureGeometry geometry;
    const Vector2 press{300, 400};
    const auto start = GestureFingers(MouseGesture::Twist, press, press, geometry);
    // With the default geometry 90 pixels give 45°, half a degree for each pixel.
    const auto turned = GestureFingers(MouseGesture::Twist, press, press + Vector2(90, 0), geometry);  // 45°
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_NEAR(glm::distance(Centre(turned), press), 0.0f, EPS);
    EXPECT_NEAR(glm::distance(turned[0], turned[1]), glm::distance(start[0], start[1]), EPS);
    // The right-hand finger goes down (y is up): clockwise on screen.
    const Vector2 arm = turned[1] - press;
    EXPECT_GT(arm.x, 0.0f);
    EXPECT_LT(arm.y, 0.0f);
    // After 45° clockwise the arm has equal parts right and down, so atan2 gives minus a quarter
    // of pi.
    EXPECT_NEAR(std::atan2(arm.y, arm.x), -3.14159265f / 4.0f, 1e-3f);
}

// Around x = 50 with a spacing of 40, one finger lands at 50, two at 30 and 70, three at 10, 50
// and 90.
TEST(GestureFingersTest, TapFingersAreCentredAndSpaced) {
    for (int count : {1, 2, 3}) {
        const auto fingers = TapFingers(count, {50, 60}, 40.0f);
        ASSERT_EQ(fingers.size(), static_cast<std::size_t>(count));
        EXPECT_NEAR(glm::distance(Centre(fingers), Vector2(50, 60)), 0.0f, EPS);
        for (std::size_t i = 1; i < fingers.size(); ++i) EXPECT_NEAR(fingers[i].x - fingers[i - 1].x, 40.0f, EPS);
    }
}

TEST(FingerIdsTest, SourcesShareSmallIdsAndReuseTheLowestFree) {
    using Source = FingerIds::Source;
    FingerIds ids;
    // The key does not fit in 32 bits, yet the id handed out is the smallest free one.
    EXPECT_EQ(ids.Acquire(Source::TouchScreen, 987654321012345), 0);
    EXPECT_EQ(ids.Acquire(Source::Mouse, 0), 1);  // the same key in another source is another finger
    EXPECT_EQ(ids.Acquire(Source::Mouse, 1), 2);
    EXPECT_EQ(ids.Acquire(Source::Mouse, 0), 1);  // known pairs keep their id
    EXPECT_EQ(ids.Release(Source::TouchScreen, 987654321012345), 0);
    // Releasing a pair that is no longer held gives no id, so a repeated release cannot free a
    // finger that has since taken the number.
    EXPECT_EQ(ids.Release(Source::TouchScreen, 987654321012345), std::nullopt);
    // Ids 1 and 2 are still held by the mouse, so the new touch gets the 0 just freed.
    EXPECT_EQ(ids.Acquire(Source::TouchScreen, 7), 0);
    // Only the mouse's fingers go; the touch with key 7 keeps its id, and so the set is not empty.
    EXPECT_THAT(ids.ReleaseAll(Source::Mouse), testing::UnorderedElementsAre(1, 2));
    EXPECT_EQ(ids.Find(Source::TouchScreen, 7), 0);
    EXPECT_EQ(ids.Find(Source::Mouse, 0), std::nullopt);
    EXPECT_FALSE(ids.Empty());
}

TEST(DevicePoseTest, LookingRecoversTheDirection) {
    // The directions need not have unit length; the result is compared with the normalized one.
    const Vector3 directions[] = {{0, 0, 1}, {1, 0, 0}, {0, -0.45f, 1.2f}, {-2, 1, -3}};
    for (const Vector3& direction : directions) {
        const DevicePose pose = DevicePose::Looking({1, 2, 3}, direction);
        EXPECT_NEAR(glm::distance(pose.Forward(), glm::normalize(direction)), 0.0f, EPS);
        EXPECT_NEAR(glm::dot(pose.Right(), pose.Forward()), 0.0f, EPS);
    }
    // Straight down cannot be represented without roll; it stops at the pitch limit.
    EXPECT_FLOAT_EQ(DevicePose::Looking({}, {0, -1, 0}).PitchDegrees, -DevicePose::MAX_PITCH_DEGREES);
}

// The keys are only right if they agree with what the camera shows: D must move the phone to
// the right of the picture and W into it.
TEST(DevicePoseTest, MovesAgreeWithTheCameraPicture) {
    Platform::Host host;
    host.RegisterScene("s", [](Platform::Scene&) {});
    host.LoadSceneNow("s", Platform::LoadSceneMode::Single);
    auto& object = Platform::SceneObject::Create("AR Camera");
    auto& camera = object.AddComponent<Platform::Camera>();
    // Camera and device sit on the same object, so setting the device's pose moves the view that
    // WorldToScreenPoint projects with.
    auto& device = object.AddComponent<Platform::SimulatedDevice>();

    const Vector3 start{0.5f, 0.2f, -1.0f};
    DevicePose pose = DevicePose::Looking(start, {1.0f, -0.3f, 0.4f});
    pose = LookDevice(pose, 30.0f, -12.0f);  // some turn, so the test is not axis-aligned
    device.SetPose(pose.Position, Platform::SimulatedDevice::LookRotation(pose.Forward()));
    // Makes sure that the pose and the device agree on what forward means; without that the
    // picture checks below would prove nothing.
    ASSERT_NEAR(glm::distance(device.Forward(), pose.Forward()), 0.0f, 1e-3f);

    // Moves only the device. MoveDevice returns a new pose and leaves `pose` as it was, so both
    // steps below start from the same place.
    const auto place = [&device](const DevicePose& p) {
        device.SetPose(p.Position, Platform::SimulatedDevice::LookRotation(p.Forward()));
    };
    // Two units straight ahead, so the target starts in the centre of the picture.
    const Vector3 target = pose.Position + pose.Forward() * 2.0f;
    const Vector3 before = camera.WorldToScreenPoint(target);
    // Stepping right, the world slides left in the picture, without rising or sinking.
    place(MoveDevice(pose, {1, 0, 0}, 0.5));
    const Vector3 afterRight = camera.WorldToScreenPoint(target);
    // At least a full pixel, so that rounding in the projection cannot pass for movement.
    EXPECT_LT(afterRight.x, before.x - 1.0f);
    EXPECT_NEAR(afterRight.y, before.y, 1.0f);
    // Stepping forward, what the phone looks at comes closer and stays in the centre.
    place(MoveDevice(pose, {0, 0, 1}, 0.5));
    const Vector3 afterForward = camera.WorldToScreenPoint(target);
    // The z of a screen point is its depth. Half a second at the default speed covers 0.5, which
    // brings the target from 2.0 to 1.5.
    EXPECT_NEAR(afterForward.z, before.z - 0.5f, 1e-3f);
    EXPECT_NEAR(afterForward.x, before.x, 1.0f);

    // The first of the two settings is the speed: 2 s at 0.5 gives 1.0 along the tilted view
    // direction, not along the floor.
    const DevicePose forward = MoveDevice(pose, {0, 0, 1}, 2.0, {0.5f, 0.25f});
    EXPECT_NEAR(glm::distance(forward.Position, start + pose.Forward() * 1.0f), 0.0f, EPS);
    // Up follows the world's y axis even though the phone is pitched and turned.
    const DevicePose up = MoveDevice(pose, {0, 1, 0}, 0.5);
    EXPECT_NEAR(glm::distance(up.Position, start + Vector3(0, 0.5f, 0)), 0.0f, EPS);
}

TEST(DevicePoseTest, RightDragTurnsRightAndUpDragLooksUpWithinTheLimit) {
    const DevicePose pose = DevicePose::Looking({}, {0, 0, 1});
    const DevicePose right = LookDevice(pose, 40.0f, 0.0f);
    // Measured against the old pose's right side, so a turn the wrong way would give a negative
    // value.
    EXPECT_GT(glm::dot(right.Forward(), pose.Right()), 0.1f);
    EXPECT_NEAR(right.PitchDegrees, 0.0f, EPS);
    const DevicePose up = LookDevice(pose, 0.0f, -40.0f);  // mouse y grows downwards
    EXPECT_GT(up.Forward().y, 0.1f);
    // Very large drags stop at the limit in both directions instead of tipping over the vertical.
    EXPECT_FLOAT_EQ(LookDevice(pose, 0.0f, -100000.0f).PitchDegrees, DevicePose::MAX_PITCH_DEGREES);
    EXPECT_FLOAT_EQ(LookDevice(pose, 0.0f, 100000.0f).PitchDegrees, -DevicePose::MAX_PITCH_DEGREES);
}

TEST(WindowShapeTest, OrientationRequestsDecideTheShape) {
    struct Case {
        ScreenOrientation Requested;
        int Width, Height;
        // The shape the user asked for, which counts only when the scene allows any orientation.
        bool UserLandscape;
        int WantedWidth, WantedHeight;
        bool Rotates;
    };
    const Case cases[] = {
        // A locked scene turns the window whatever the user asked for.
        {ScreenOrientation::Portrait, 960, 540, true, 540, 960, false},
        {ScreenOrientation::Portrait, 540, 960, true, 540, 960, false},
        {ScreenOrientation::PortraitUpsideDown, 800, 600, false, 600, 800, false},
        {ScreenOrientation::LandscapeLeft, 540, 960, false, 960, 540, false},
        {ScreenOrientation::LandscapeRight, 960, 540, false, 960, 540, false},
        // A scene that allows any shape gives the window back the user's: a landscape window the
        // portrait start-up turned becomes landscape again.
        {ScreenOrientation::AutoRotation, 540, 960, true, 960, 540, true},
        {ScreenOrientation::AutoRotation, 960, 540, true, 960, 540, true},
        {ScreenOrientation::AutoRotation, 960, 540, false, 540, 960, true},
        {ScreenOrientation::AutoRotation, 540, 960, false, 540, 960, true},
        {ScreenOrientation::AutoRotation, 700, 700, true, 700, 700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Platform::ToString(c.Requested) << " " << c.Width << "x" << c.Height
                                        << (c.UserLandscape ? " user landscape" : " user portrait"));
        // The sides are kept or swapped, never scaled: 800x600 held in portrait becomes 600x800,
        // and a square stays as it is.
        EXPECT_EQ(WindowSizeFor(c.Requested, c.Width, c.Height, c.UserLandscape),
                  std::make_pair(c.WantedWidth, c.WantedHeight));
        EXPECT_EQ(CanRotate(c.Requested), c.Rotates);
    }
}

TEST(FrameSecondsTest, StallsAndBackwardClocksAreBounded) {
    EXPECT_DOUBLE_EQ(ClampFrameSeconds(0.016), 0.016);
    EXPECT_DOUBLE_EQ(ClampFrameSeconds(7.5), MAX_FRAME_SECONDS);
    EXPECT_DOUBLE_EQ(ClampFrameSeconds(-0.2), 0.0);
    // NaN needs a case of its own, because every comparison with it is false and a plain clamp
    // would let it through.
    EXPECT_DOUBLE_EQ(ClampFrameSeconds(std::nan("")), 0.0);
}

TEST(WindowSizeTextTest, ParsesOnlyWholeSizesInRange) {
    EXPECT_EQ(ParseWindowSize("540x960"), std::make_pair(540, 960));
    EXPECT_EQ(ParseWindowSize("1920X1080"), std::make_pair(1920, 1080));
    // Besides malformed text, the list has sizes just outside the range (63 and 16385) and a
    // number too large for an int, which must be refused and not wrap round.
    for (const char* bad : {"", "540", "x960", "540x", "540x960x2", "-540x960", "540 x960", "63x960", "540x16385",
                            "99999999999x1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ParseWindowSize(bad), std::nullopt);
    }
}

TEST(ScreenshotPathTest, NeverOverwritesAnEarlierShot) {
    int marker = 0;
    // The address of a local variable sets the folder's name apart, and anything left under that
    // name is cleared first, since a leftover shot would shift the numbers expected below.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kelvo-shots-" + std::to_string(reinterpret_cast<std::uintptr_t>(&marker)));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto first = NextScreenshotPath(folder, "20240101-120000");
    EXPECT_EQ(first, folder / "kelvo3d-20240101-120000.png");
    // The next name depends on which files exist, so each shot is written before the next name is
    // asked for; otherwise the same one would come back.
    std::ofstream(first) << "x";
    const auto second = NextScreenshotPath(folder, "20240101-120000");
    // The plain name counts as the first shot, so numbering starts at 2.
    EXPECT_EQ(second, folder / "kelvo3d-20240101-120000-2.png");
    std::ofstream(second) << "x";
    EXPECT_EQ(NextScreenshotPath(folder, "20240101-120000"), folder / "kelvo3d-20240101-120000-3.png");
    std::filesystem::remove_all(folder);
}

struct DuplicateCase {
    const char* Name;
    bool DHeld;
    bool OnFigure;
    bool Duplicates;
    // GoogleTest finds this function by argument lookup and prints the case's name in place of its
    // raw bytes.
    friend void PrintTo(const DuplicateCase& c, std::ostream* out) { *out << c.Name; }
};

class DuplicateKeyTest : public ::testing::TestWithParam<DuplicateCase> {};

// D held as a drag starts on a figure stands for the joystick's held left button, and the camera
// stays where it is until the drag ends; otherwise D is the camera's key as before.
TEST_P(DuplicateKeyTest, DHeldAsADragStartsOnAFigureDuplicatesAndHoldsTheCamera) {
    const DuplicateCase& c = GetParam();
    DuplicateKey key;
    const Vector3 keys{1.0f, 0.0f, 1.0f};  // D and W
    EXPECT_EQ(key.BeginDrag(c.DHeld, c.OnFigure), c.Duplicates);
    EXPECT_EQ(key.Duplicating(), c.Duplicates);
    // While duplicating, the whole movement is held back, W as well as D; otherwise the keys pass
    // through unchanged.
    EXPECT_EQ(key.CameraMove(keys), c.Duplicates ? Vector3(0.0f) : keys);
    // Called for drags that did not duplicate too, where it must change nothing.
    key.EndDrag();
    EXPECT_FALSE(key.Duplicating());
    EXPECT_EQ(key.CameraMove(keys), keys);
}

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Drags, DuplicateKeyTest,
                         ::testing::Values(DuplicateCase{"DOnAFigure", true, true, true},
                                           DuplicateCase{"DOffEveryFigure", true, false, false},
                                           DuplicateCase{"NoKeyOnAFigure", false, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DuplicateKeyDragTest, DPressedDuringADragDoesNotTurnItIntoADuplicate) {
    DuplicateKey key;
    // D is up when the drag starts, which settles the matter until EndDrag. The second call has
    // both conditions met and would duplicate if it were taken as a new drag.
    EXPECT_FALSE(key.BeginDrag(false, true));
    // A second press while one drag lasts is not a new drag.
    EXPECT_FALSE(key.BeginDrag(true, true));
    EXPECT_FALSE(key.Duplicating());
}

}  // namespace
}  // namespace Kelvo3D::Desktop
