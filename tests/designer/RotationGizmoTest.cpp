/*
 * Drives the rotation gizmo as a finger would and checks what the target, the gizmo and the events
 * do. The fixture sets up a main camera, a pivot to turn and the gizmo, and logs the events as
 * strings in one list, so that their order can be compared. Points on the rings are computed in
 * space and projected to the screen, then handed to BeginDrag and UpdateDrag or, near the end, to
 * the gesture source and touch input. The gizmo must be shown and ticked before such points are
 * computed, since they depend on its current scale.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "designer/Gestures.h"
#include "designer/GizmoMeshes.h"
#include "designer/Raycaster.h"
#include "designer/RotationGizmo.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/input/Input.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Designer {
namespace {

using Platform::Quaternion;
using Platform::SceneObject;
using Platform::Vector3;
using ::testing::ElementsAre;

constexpr double FRAME = 1.0 / 60.0;
// U+00BA is the masculine ordinal indicator, not the degree sign U+00B0; the two look alike, but
// the labels are compared by their bytes.
const std::string DEG = "\u00BA";

// The ring's axis and the two in-plane directions its parts are laid out on (see GizmoHandle).
struct RingFrame {
    Vector3 Axis;
    Vector3 A;
    Vector3 B;
};

// A and B are unit vectors at right angles, but A × B gives the axis itself for Z only; for X and
// Y it points the other way. Positive angles from A toward B therefore turn about −X, −Y and +Z.
RingFrame FrameOf(Axis axis) {
    switch (axis) {
        case Axis::X:
            return {Platform::VECTOR_RIGHT, Platform::VECTOR_FORWARD, Platform::VECTOR_UP};
        case Axis::Y:
            return {Platform::VECTOR_UP, Platform::VECTOR_RIGHT, Platform::VECTOR_FORWARD};
        case Axis::Z:
            break;
    }
    return {Platform::VECTOR_FORWARD, Platform::VECTOR_RIGHT, Platform::VECTOR_UP};
}

Vector3 InPlane(const RingFrame& frame, float degrees) {
    const float t = glm::radians(degrees);
    return std::cos(t) * frame.A + std::sin(t) * frame.B;
}

bool SameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 1e-4f) {
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so a tolerance of 1e-4 lets through
    // about 1.6 degrees and 1e-6 about 0.16. NaN makes the comparison false.
    return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) > 1.0f - tolerance;
}

bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A camera above, right of and in front of a pivot at the origin; the gizmo in the same scene.
// From there the visible quarter of each ring is the one toward (+x, +y, −z).
class RotationGizmoTest : public ::testing::Test {
protected:
    static constexpr Vector3 CAMERA_POSITION{1.2f, 1.5f, -2.0f};
    // Mid-angles of the quarter each ring shows toward CAMERA_POSITION.
    static float VisibleMidAngle(Axis axis) {
        switch (axis) {
            case Axis::X:
                return 135.0f;  // part 3, (−z, +y)
            case Axis::Y:
                return 315.0f;  // part 1, (+x, −z)
            case Axis::Z:
                break;
        }
        return 45.0f;  // part 0, (+x, +y)
    }

    // Leaves the gizmo hidden, so a test has to call Show itself. The subscriptions come last,
    // which keeps events raised during the setup out of _events.
    RotationGizmoTest() {
        Platform::Log::SetConsoleEnabled(false);
        Platform::Screen::SetSize(1080, 1920);
        _cameraObject = &SceneObject::Create("Camera");
        _camera = &_cameraObject->AddComponent<Platform::Camera>();
        _camera->IsMain = true;
        PlaceCamera(CAMERA_POSITION);
        _pivot = &SceneObject::Create("Pivot").GetTransform();
        _pivot->SetRotation(PIVOT_START);
        _gizmo = &SceneObject::Create("RotationGizmo").AddComponent<RotationGizmo>();
        Raycaster::Initialize();

        _subscriptions.push_back(
            _gizmo->OnBeginRotate.SubscribeScoped([this] { _events.push_back("Begin"); }));
        _subscriptions.push_back(_gizmo->OnRotateUpdated.SubscribeScoped([this](const Quaternion& rotation) {
            _events.push_back("Update");
            _lastUpdate = rotation;
        }));
        _subscriptions.push_back(_gizmo->OnEndRotate.SubscribeScoped([this](const Quaternion& rotation) {
            _events.push_back("End");
            _ends.push_back(rotation);
        }));
        _subscriptions.push_back(_gizmo->OnAngleChanged.SubscribeScoped(
            [this](const std::string& label) { _events.push_back("Angle:" + label); }));
    }

    void PlaceCamera(const Vector3& position) {
        _cameraObject->GetTransform().SetPosition(position);
        _cameraObject->GetTransform().SetRotation(Platform::SimulatedDevice::LookRotation(-position));
    }

    void ShowAndSettle() {
        _gizmo->Show(*_pivot);
        // The tick runs the per-frame layout, which sets the scale for the camera's distance and
        // picks the arc to show on each ring; points computed from RootScale count on it.
        _host.Tick(FRAME);
    }

    float RootScale() const { return _gizmo->Root().GetTransform().LocalScale().x; }

    // The screen point of a gizmo-local point (root units, before any re-orientation).
    Vector3 ScreenOfLocal(const Vector3& local) const {
        // The root's rotation is left out, so the result stays tied to the starting axes even
        // while a ring is being turned. Used after a drag has begun, it still means an angle
        // measured from the original layout.
        const Vector3 world = _gizmo->Root().GetTransform().Position() + local * RootScale() * _gizmo->RingScale();
        const Vector3 screen = _camera->WorldToScreenPoint(world);
        return {screen.x, screen.y, 0.0f};
    }

    // On ring `axis` at `degrees` (from A toward B) and `radius` root units from the centre.
    Vector3 RingPoint(Axis axis, float degrees, float radius = GizmoMeshes::RING_RADIUS) const {
        return ScreenOfLocal(InPlane(FrameOf(axis), degrees) * radius);
    }

    void GrabRing(Axis axis) { _gizmo->BeginDrag(RingPoint(axis, VisibleMidAngle(axis))); }

    // The finger `degrees` about the drag plane's normal away from where ring `axis` was grabbed.
    Vector3 AboutNormal(Axis axis, float degrees, float radius) const {
        // The working plane is that of the ring only once a drag on the ring has begun, so
        // GrabRing has to come first. The sign of the normal is not fixed here; tests that check
        // the direction of a turn use the same normal.
        const Vector3 n = Raycaster::WorkingPlane().Normal;
        const Vector3 start = InPlane(FrameOf(axis), VisibleMidAngle(axis));
        return ScreenOfLocal(glm::angleAxis(glm::radians(degrees), n) * start * radius);
    }

    // Counts the shown arcs of a ring: one after a frame's layout, none while a ring is turned,
    // and all of them right after a ring drag ends.
    int ActiveParts(Axis axis) const {
        int count = 0;
        for (int k = 0; k < GizmoHandle::PART_COUNT; ++k)
            count += _gizmo->Handle(axis).Part(k)->ActiveSelf() ? 1 : 0;
        return count;
    }

    // Not the identity, because with it a turn multiplied in on the wrong side would give the same
    // result as the right one.
    static inline const Quaternion PIVOT_START = Platform::EulerToQuaternion({10.0f, 20.0f, 30.0f});

    Platform::Host _host;
    SceneObject* _cameraObject = nullptr;
    Platform::Camera* _camera = nullptr;
    Platform::Transform* _pivot = nullptr;
    RotationGizmo* _gizmo = nullptr;
    // Declared after _host and so destroyed before it: by the time the host goes, the lambdas that
    // write to _events are detached.
    std::vector<Platform::ScopedSubscription> _subscriptions;
    std::vector<std::string> _events;
    std::vector<Quaternion> _ends;
    Quaternion _lastUpdate = Platform::IdentityQuaternion();
};

// ---- Picking ---------------------------------------------------------------------------------

TEST_F(RotationGizmoTest, RingIsPickedThroughFiguresAndOtherLayers) {
    ShowAndSettle();
    const Vector3 screenPoint = RingPoint(Axis::Z, VisibleMidAngle(Axis::Z));
    // A figure and a default-layer object right in front of the ring, on the same ray.
    const auto ray = _camera->ScreenPointToRay(screenPoint);
    const Vector3 world =
        _gizmo->Root().GetTransform().Position() +
        InPlane(FrameOf(Axis::Z), VisibleMidAngle(Axis::Z)) * GizmoMeshes::RING_RADIUS * RootScale() * _gizmo->RingScale();
    const float distance = glm::distance(ray.Origin, world);
    for (int layer : {Raycaster::FIGURES_LAYER, 0}) {
        auto& blocker = SceneObject::Create("Blocker" + std::to_string(layer));
        blocker.SetLayer(layer);
        // Both blockers sit on the ray between camera and ring, the figure at 0.6 and the
        // default-layer object at 0.4 of the way.
        blocker.GetTransform().SetPosition(ray.GetPoint(distance * (layer == 0 ? 0.4f : 0.6f)));
        blocker.AddComponent<Platform::MeshCollider>().SetSharedMesh(Platform::PrimitiveMeshes::Cube(0.3f));
        // Proves that the blocker can be hit on this ray; without this check, a misplaced one
        // would let the test pass for no reason. The mask 1 << layer keeps the cast to that one
        // layer.
        ASSERT_TRUE(Platform::Physics::Raycast(ray, 5.0f, 1 << layer));
    }

    _gizmo->BeginDrag(screenPoint);
    EXPECT_TRUE(_gizmo->IsRotatingTarget());
    EXPECT_THAT(_events, ElementsAre("Begin"));
    EXPECT_EQ(_gizmo->AngleIndicatorColor(), RotationGizmo::COLOR_Z);
    EXPECT_TRUE(_gizmo->RotationCircle().ActiveSelf());
    // Every ring's arcs give way to the rotation circle while a ring is turned.
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) EXPECT_EQ(ActiveParts(axis), 0);
}

TEST_F(RotationGizmoTest, DragsThatMissTheGizmoDoNothing) {
    ShowAndSettle();
    _gizmo->BeginDrag({3.0f, 3.0f, 0.0f});  // a screen corner
    EXPECT_FALSE(_gizmo->IsRotating());
    _gizmo->UpdateDrag({600.0f, 900.0f, 0.0f}, {});
    EXPECT_TRUE(SameRotation(_pivot->Rotation(), PIVOT_START));

    // Hidden, the rings cannot be picked either.
    _gizmo->Hide();
    _events.clear();
    // Hide leaves the root's scale as it was, so this is still the point where the ring was shown;
    // the drag now misses because the gizmo is hidden.
    _gizmo->BeginDrag(RingPoint(Axis::Z, VisibleMidAngle(Axis::Z)));
    EXPECT_FALSE(_gizmo->IsRotating());
    EXPECT_TRUE(_events.empty());
}

// ---- Per-frame layout ------------------------------------------------------------------------

// Whatever the figure's size (so the camera's distance) and the screen's orientation, the rings
// span about half the short side, centred on the figure's screen point: the projected bounds of
// every arc of the three rings, shown or not.
TEST_F(RotationGizmoTest, SpansHalfTheShortSideCentredOnItsFigure) {
    struct Case {
        float FigureSize;
        int Width, Height;
    };
    // The two sizes put the camera about 0.41 and 4.12 from the origin, a factor of ten, each in
    // portrait and in landscape.
    const Case cases[] = {{0.1f, 1080, 1920}, {1.0f, 1080, 1920}, {0.1f, 1920, 1080}, {1.0f, 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.FigureSize << " m figure on " << c.Width << "x" << c.Height);
        Platform::Screen::SetSize(c.Width, c.Height);
        // The figure off to one side and below the view's middle, framed from four sizes away.
        const Vector3 figure(0.3f * c.FigureSize, -0.2f * c.FigureSize, 0.0f);
        _pivot->SetPosition(figure);
        _cameraObject->GetTransform().SetPosition(Vector3(0.0f, 1.0f, -4.0f) * c.FigureSize);
        // (0, −0.25, 1) is the direction from the camera to the origin, since the camera sits at
        // (0, 1, −4) times the size. The origin is thus the middle of the view, and the figure
        // lies off it.
        _cameraObject->GetTransform().SetRotation(Platform::SimulatedDevice::LookRotation({0.0f, -0.25f, 1.0f}));
        _gizmo->Show(*_pivot);
        _host.Tick(FRAME);

        float lowX = 1e9f, lowY = 1e9f, highX = -1e9f, highY = -1e9f;
        for (Axis axis : {Axis::X, Axis::Y, Axis::Z})
            for (int k = 0; k < GizmoHandle::PART_COUNT; ++k) {
                SceneObject* part = _gizmo->Handle(axis).Part(k);
                const auto& mesh = part->GetComponent<Platform::MeshFilter>()->SharedMesh();
                const Platform::Matrix4 toWorld = part->GetTransform().LocalToWorldMatrix();
                for (const Vector3& v : mesh->Vertices()) {
                    const Vector3 screen = _camera->WorldToScreenPoint(Vector3(toWorld * Platform::Vector4(v, 1.0f)));
                    lowX = std::min(lowX, screen.x), highX = std::max(highX, screen.x);
                    lowY = std::min(lowY, screen.y), highY = std::max(highY, screen.y);
                }
            }
        const float shortSide = static_cast<float>(std::min(c.Width, c.Height));
        // With a short side of 1080 pixels this allows spans from 486 to 594 in both directions;
        // the long side plays no part.
        EXPECT_NEAR((highX - lowX) / shortSide, 0.5f, 0.05f);
        EXPECT_NEAR((highY - lowY) / shortSide, 0.5f, 0.05f);
        const Vector3 centre = _camera->WorldToScreenPoint(figure);
        EXPECT_NEAR((lowX + highX) * 0.5f, centre.x, 0.02f * shortSide);
        EXPECT_NEAR((lowY + highY) * 0.5f, centre.y, 0.02f * shortSide);
        // Inside the screen, not clipped.
        EXPECT_GE(lowX, 0.0f);
        EXPECT_LE(highX, static_cast<float>(c.Width));
        EXPECT_GE(lowY, 0.0f);
        EXPECT_LE(highY, static_cast<float>(c.Height));
    }
}

TEST_F(RotationGizmoTest, KeepsItsScreenSizeAndShowsTheQuarterFacingTheCamera) {
    // One position in each of the eight octants around the pivot, so every quarter of each ring
    // gets its turn. The last one is closer, about 1.36 against 2.77 for the rest, which makes the
    // scale change as well.
    const Vector3 positions[] = {{1.2f, 1.5f, -2.0f},   {-1.2f, 1.5f, -2.0f}, {1.2f, -1.5f, -2.0f},
                                 {-1.2f, -1.5f, -2.0f}, {1.2f, 1.5f, 2.0f},   {-1.2f, 1.5f, 2.0f},
                                 {1.2f, -1.5f, 2.0f},   {-0.6f, -0.7f, 1.0f}};
    _gizmo->Show(*_pivot);
    for (const Vector3& position : positions) {
        SCOPED_TRACE(testing::Message()
                     << "camera at " << position.x << ", " << position.y << ", " << position.z);
        PlaceCamera(position);
        _host.Tick(FRAME);
        EXPECT_NEAR(RootScale(), glm::length(position) * RotationGizmo::SCALE_MULTIPLIER, 1e-4f);
        EXPECT_NEAR(_gizmo->AngleImage().GetTransform().LocalScale().x, RootScale(), 1e-4f);
        for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
            ASSERT_EQ(ActiveParts(axis), 1);
            // The one shown is the arc nearest to the camera.
            int nearest = -1;
            float best = 1e9f;
            int shown = -1;
            for (int k = 0; k < GizmoHandle::PART_COUNT; ++k) {
                SceneObject* part = _gizmo->Handle(axis).Part(k);
                const auto& vertices = part->GetComponent<Platform::MeshFilter>()->SharedMesh()->Vertices();
                Vector3 centroid(0.0f);
                for (const Vector3& v : vertices) centroid += v;
                // The mean is taken in the part's own space and transformed once; for an affine
                // transform this equals the mean of the transformed vertices.
                centroid =
                    part->GetTransform().TransformPoint(centroid / static_cast<float>(vertices.size()));
                const float d = glm::distance(centroid, position);
                if (d < best) best = d, nearest = k;
                if (part->ActiveSelf()) shown = k;
            }
            EXPECT_EQ(shown, nearest) << "ring " << static_cast<int>(axis);
        }
    }
}

// ---- Rotation --------------------------------------------------------------------------------

struct RingDragCase {
    const char* Name;
    Axis RingAxis;
    float Degrees;  // from A toward B, that is about cross(A, B), the ring's axis up to its sign
};

class RingDragTest : public RotationGizmoTest, public ::testing::WithParamInterface<RingDragCase> {};

TEST_P(RingDragTest, TurnsTheTargetAboutTheRingAxisAndLabelsTheAngle) {
    const RingDragCase& c = GetParam();
    ShowAndSettle();
    const Quaternion rootBefore = _gizmo->Root().GetTransform().Rotation();
    GrabRing(c.RingAxis);
    ASSERT_TRUE(_gizmo->IsRotatingTarget());
    // The drag plane is the ring's own plane, through the centre.
    EXPECT_NEAR(std::abs(glm::dot(Raycaster::WorkingPlane().Normal, FrameOf(c.RingAxis).Axis)), 1.0f, 1e-5f);

    // Far from the centre: the ring radius is outside the snapping zone.
    const RingFrame frame = FrameOf(c.RingAxis);
    // Two moves show that each update counts from the grab and does not add to the one before: 45
    // and then 90 degrees must end at 90, not 135.
    for (float step : {c.Degrees * 0.5f, c.Degrees}) {
        _gizmo->UpdateDrag(RingPoint(c.RingAxis, VisibleMidAngle(c.RingAxis) + step), {});
        _host.Tick(FRAME);
    }
    const Quaternion expected =
        glm::angleAxis(glm::radians(c.Degrees), glm::cross(frame.A, frame.B)) * PIVOT_START;
    EXPECT_TRUE(SameRotation(_pivot->Rotation(), expected));
    EXPECT_TRUE(SameRotation(_lastUpdate, expected));
    ASSERT_FALSE(_events.empty());
    EXPECT_EQ(_events.back(), "Angle:" + std::to_string(static_cast<int>(std::abs(c.Degrees))) + DEG);

    // The end point passed here is the zero vector, yet the reported rotation must be the one from
    // the last update.
    _gizmo->EndDrag({});
    ASSERT_EQ(_ends.size(), 1u);
    EXPECT_TRUE(SameRotation(_ends[0], expected));
    EXPECT_TRUE(SameRotation(_pivot->Rotation(), expected));
    // The gizmo snaps back; the target keeps its turn.
    EXPECT_TRUE(SameRotation(_gizmo->Root().GetTransform().Rotation(), rootBefore));
    // No frame has been ticked since the drag ended, so all arcs are back; the next layout narrows
    // them to one per ring again.
    EXPECT_EQ(ActiveParts(c.RingAxis), GizmoHandle::PART_COUNT);
    EXPECT_FALSE(_gizmo->RotationCircle().ActiveSelf());
    EXPECT_EQ(_gizmo->AngleImage().FillAmount(), 0.0f);
}

// Both directions on each of the three rings. The last argument turns Name into the end of the
// test's name, so the names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rings, RingDragTest,
    ::testing::Values(RingDragCase{"XForward", Axis::X, 90.0f}, RingDragCase{"XBack", Axis::X, -60.0f},
                      RingDragCase{"YForward", Axis::Y, 90.0f}, RingDragCase{"YBack", Axis::Y, -135.0f},
                      RingDragCase{"ZForward", Axis::Z, 90.0f}, RingDragCase{"ZBack", Axis::Z, -45.0f}),
    [](const auto& info) { return std::string(info.param.Name); });

struct SnapCase {
    float FingerDegrees;  // about the drag plane's normal
    float TargetDegrees;
    // The gizmo follows a step only when the finger is close to it, so this can be 0 while the
    // target has snapped to 45.
    float RootDegrees;
};

class SnapTest : public RotationGizmoTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(SnapTest, NearTheCentreTheTargetSnapsTo45DegreeSteps) {
    const SnapCase& c = GetParam();
    ShowAndSettle();
    const Quaternion rootBefore = _gizmo->Root().GetTransform().Rotation();
    GrabRing(Axis::Y);
    const Vector3 n = Raycaster::WorkingPlane().Normal;
    _gizmo->UpdateDrag(AboutNormal(Axis::Y, c.FingerDegrees, RotationGizmo::SNAP_DISTANCE * 0.5f), {});

    EXPECT_TRUE(
        SameRotation(_pivot->Rotation(), glm::angleAxis(glm::radians(c.TargetDegrees), n) * PIVOT_START));
    EXPECT_TRUE(SameRotation(_gizmo->Root().GetTransform().Rotation(),
                             glm::angleAxis(glm::radians(c.RootDegrees), n) * rootBefore));
}

// 60 / 45 ≈ 1.33 rounds to one step, so the target goes to 45; the finger is 15 degrees off, too
// far for the gizmo, which stays at 0. 47 and 88 are 2 degrees off their steps and take both
// along. −30 rounds to −45 and −3 to 0.
INSTANTIATE_TEST_SUITE_P(Angles, SnapTest,
                         ::testing::Values(SnapCase{47.0f, 45.0f, 45.0f}, SnapCase{60.0f, 45.0f, 0.0f},
                                           SnapCase{88.0f, 90.0f, 90.0f}, SnapCase{-30.0f, -45.0f, 0.0f},
                                           SnapCase{-3.0f, 0.0f, 0.0f}));

TEST_F(RotationGizmoTest, OutsideTheZoneTheSameAngleIsNotSnapped) {
    ShowAndSettle();
    GrabRing(Axis::Y);
    const Vector3 n = Raycaster::WorkingPlane().Normal;
    // 1.2 times the snap distance lies just outside the zone, and 60 degrees, which would become
    // 45 inside, must stay 60.
    _gizmo->UpdateDrag(AboutNormal(Axis::Y, 60.0f, RotationGizmo::SNAP_DISTANCE * 1.2f), {});
    EXPECT_TRUE(SameRotation(_pivot->Rotation(), glm::angleAxis(glm::radians(60.0f), n) * PIVOT_START));
}

// ---- Swept-angle display ---------------------------------------------------------------------

struct SweepCase {
    const char* Name;
    std::vector<float> Steps;  // finger angles about the drag plane's normal, in order
    FillDirection Direction;
    float Swept;  // degrees the fill covers, signed about the normal
};

class SweepTest : public RotationGizmoTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepTest, FillCoversTheAngleSweptAndTheLabelNamesIt) {
    const SweepCase& c = GetParam();
    ShowAndSettle();
    GrabRing(Axis::Z);
    const Vector3 n = Raycaster::WorkingPlane().Normal;
    // The sweep builds up over the steps, so each must be less than half a turn from the last for
    // its direction to be clear.
    for (float step : c.Steps) _gizmo->UpdateDrag(AboutNormal(Axis::Z, step, GizmoMeshes::RING_RADIUS), {});

    GizmoAngleFill& fill = _gizmo->AngleImage();
    EXPECT_EQ(fill.Direction(), c.Direction);
    EXPECT_NEAR(fill.FillAmount(), std::abs(c.Swept) / 360.0f, 1e-4f);
    EXPECT_EQ(_events.back(),
              "Angle:" + std::to_string(static_cast<int>(std::round(std::abs(c.Swept)))) + DEG);

    // Every point of the pie lies between the grab direction and the finger, on the swept side.
    EXPECT_NEAR(glm::dot(_gizmo->AngleCanvas().GetTransform().Forward(), n), 1.0f, 1e-4f);
    const Vector3 start = InPlane(FrameOf(Axis::Z), VisibleMidAngle(Axis::Z));
    const Vector3 centre = fill.GetTransform().Position();
    const auto& vertices = fill.Object().GetComponent<Platform::MeshFilter>()->SharedMesh()->Vertices();
    ASSERT_FALSE(vertices.empty());
    for (const Vector3& local : vertices) {
        const Vector3 offset = fill.GetTransform().TransformPoint(local) - centre;
        // The pie's tip at the centre has no direction; normalising it would give NaN.
        if (glm::length(offset) < 1e-4f) continue;
        const Vector3 u = glm::normalize(offset);
        EXPECT_NEAR(glm::dot(u, n), 0.0f, 1e-4f);
        float at = glm::degrees(std::atan2(glm::dot(n, glm::cross(start, u)), glm::dot(start, u)));
        // atan2 returns −180 to 180, so for sweeps past half a turn the angle is moved to the
        // swept side: with a sweep of −200, a point at 170 becomes −190 and lies within 200. The
        // margin of 0.01 keeps points at the start itself from jumping a full turn.
        if (c.Swept > 0.0f && at < -0.01f) at += 360.0f;
        if (c.Swept < 0.0f && at > 0.01f) at -= 360.0f;
        EXPECT_LE(std::abs(at), std::abs(c.Swept) + 0.01f);
        EXPECT_GE(at * c.Swept, -0.01f);
    }
}

// From −170 to 160 the short way is −30, which makes −200; taken by itself, 160 would look like a
// positive sweep. From −20 to 20 the finger crosses the start, so the sweep begins anew and ends
// at +20, counterclockwise.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, SweepTest,
    ::testing::Values(
        SweepCase{"Positive", {40.0f, 90.0f}, FillDirection::CounterClockwise, 90.0f},
        SweepCase{"Negative", {-10.0f, -30.0f}, FillDirection::Clockwise, -30.0f},
        SweepCase{
            "NegativePastHalfATurn", {-60.0f, -120.0f, -170.0f, 160.0f}, FillDirection::Clockwise, -200.0f},
        // Back across the start: counting from 0 again.
        SweepCase{"BackAcrossTheStart", {-20.0f, 20.0f}, FillDirection::CounterClockwise, 20.0f}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RotationGizmoTest, NextSweepFillsFromZeroAgainAfterAClockwiseOne) {
    ShowAndSettle();
    GrabRing(Axis::Z);
    _gizmo->UpdateDrag(AboutNormal(Axis::Z, -30.0f, GizmoMeshes::RING_RADIUS), {});
    ASSERT_EQ(_gizmo->AngleImage().Direction(), FillDirection::Clockwise);
    _gizmo->EndDrag({});

    GrabRing(Axis::Z);
    _gizmo->UpdateDrag(AboutNormal(Axis::Z, 20.0f, GizmoMeshes::RING_RADIUS), {});
    EXPECT_EQ(_gizmo->AngleImage().Direction(), FillDirection::CounterClockwise);
    EXPECT_NEAR(_gizmo->AngleImage().FillAmount(), 20.0f / 360.0f, 1e-4f);
}

// ---- Helpers ---------------------------------------------------------------------------------

TEST_F(RotationGizmoTest, HelperTurnsOnlyTheGizmo) {
    ShowAndSettle();
    const RingFrame frame = FrameOf(Axis::Z);
    const Vector3 helperAt = glm::normalize(frame.A + frame.B) * GizmoMeshes::HELPER_DISTANCE;
    const Vector3 n = Platform::VECTOR_FORWARD;
    _gizmo->BeginDrag(ScreenOfLocal(helperAt));
    // A drag that starts on a helper counts as a rotation, but not as one of the target, so the
    // two queries differ here.
    ASSERT_TRUE(_gizmo->IsRotating());
    EXPECT_FALSE(_gizmo->IsRotatingTarget());
    _gizmo->UpdateDrag(ScreenOfLocal(glm::angleAxis(glm::radians(60.0f), n) * helperAt), {});
    _gizmo->EndDrag({});

    // Unlike after a ring drag, the gizmo keeps this turn when the drag ends. The root starts
    // without rotation, so the expected value is the turn alone.
    EXPECT_TRUE(
        SameRotation(_gizmo->Root().GetTransform().Rotation(), glm::angleAxis(glm::radians(60.0f), n)));
    EXPECT_TRUE(SameRotation(_pivot->Rotation(), PIVOT_START));
    // Nothing to forward or record: only the label is cleared.
    EXPECT_THAT(_events, ElementsAre("Angle:"));
}

// ---- Degenerate input and repeated ends ------------------------------------------------------

TEST_F(RotationGizmoTest, FingerOnTheCentreLeavesTheRotationAsItWas) {
    ShowAndSettle();
    GrabRing(Axis::Z);
    _gizmo->UpdateDrag(RingPoint(Axis::Z, VisibleMidAngle(Axis::Z) + 30.0f), {});
    const Quaternion turned = _pivot->Rotation();
    const Quaternion root = _gizmo->Root().GetTransform().Rotation();
    const std::size_t eventsBefore = _events.size();

    // At the centre there is no direction from the centre to the finger and so no angle; the
    // update has to be dropped whole, without a new rotation or an event.
    _gizmo->UpdateDrag(ScreenOfLocal(Vector3(0.0f)), {});
    EXPECT_TRUE(IsFinite(_pivot->Rotation()));
    EXPECT_TRUE(SameRotation(_pivot->Rotation(), turned, 1e-6f));
    EXPECT_TRUE(SameRotation(_gizmo->Root().GetTransform().Rotation(), root, 1e-6f));
    EXPECT_EQ(_events.size(), eventsBefore);

    _gizmo->EndDrag({});
    ASSERT_EQ(_ends.size(), 1u);
    EXPECT_TRUE(IsFinite(_ends[0]));
    EXPECT_TRUE(SameRotation(_ends[0], turned, 1e-6f));
}

TEST_F(RotationGizmoTest, OnlyARingDragEndsARotation) {
    ShowAndSettle();
    GrabRing(Axis::X);
    _gizmo->UpdateDrag(RingPoint(Axis::X, VisibleMidAngle(Axis::X) + 45.0f), {});
    _gizmo->EndDrag({});
    ASSERT_EQ(_ends.size(), 1u);

    // A drag beside the gizmo, then hiding it: neither is a rotation to record or send again.
    _gizmo->BeginDrag({3.0f, 3.0f, 0.0f});
    _gizmo->UpdateDrag({500.0f, 800.0f, 0.0f}, {});
    _gizmo->EndDrag({500.0f, 800.0f, 0.0f});
    _gizmo->Hide();
    EXPECT_EQ(_ends.size(), 1u);
    EXPECT_EQ(std::count(_events.begin(), _events.end(), "Begin"), 1);
}

TEST_F(RotationGizmoTest, HidingMidDragEndsTheRotationOnce) {
    ShowAndSettle();
    const Quaternion rootBefore = _gizmo->Root().GetTransform().Rotation();
    GrabRing(Axis::Y);
    _gizmo->UpdateDrag(RingPoint(Axis::Y, VisibleMidAngle(Axis::Y) + 90.0f), {});
    // Read before Hide, which drops the target and must report this same rotation.
    const Quaternion turned = _pivot->Rotation();
    _gizmo->Hide();

    ASSERT_EQ(_ends.size(), 1u);
    EXPECT_TRUE(SameRotation(_ends[0], turned, 1e-6f));
    EXPECT_FALSE(_gizmo->IsShow());
    EXPECT_FALSE(_gizmo->IsRotating());
    EXPECT_EQ(_gizmo->Target(), nullptr);
    EXPECT_TRUE(SameRotation(_gizmo->Root().GetTransform().Rotation(), rootBefore));
    _gizmo->Hide();
    EXPECT_EQ(_ends.size(), 1u);
}

TEST_F(RotationGizmoTest, EventsComeInOrder) {
    ShowAndSettle();
    GrabRing(Axis::Z);
    _gizmo->UpdateDrag(AboutNormal(Axis::Z, 30.0f, GizmoMeshes::RING_RADIUS), {});
    _gizmo->UpdateDrag(AboutNormal(Axis::Z, 90.0f, GizmoMeshes::RING_RADIUS), {});
    _gizmo->EndDrag({});
    // The label follows each update, and the empty label that clears it comes after End.
    EXPECT_THAT(_events, ElementsAre("Begin", "Update", "Angle:30" + DEG, "Update", "Angle:90" + DEG, "End",
                                     "Angle:"));
}

// ---- Show, hide and the gesture source -------------------------------------------------------

TEST_F(RotationGizmoTest, ShowPlacesTheGizmoOnTheTargetAndHideTakesItAway) {
    _pivot->SetPosition({0.3f, -0.2f, 0.4f});
    EXPECT_FALSE(_gizmo->IsShow());
    _gizmo->Show(*_pivot);
    EXPECT_TRUE(_gizmo->IsShow());
    EXPECT_EQ(_gizmo->Target(), _pivot);
    EXPECT_TRUE(Platform::VectorsEqual(_gizmo->Root().GetTransform().Position(), _pivot->Position()));
    EXPECT_TRUE(Platform::VectorsEqual(_gizmo->AngleCanvas().GetTransform().Position(), _pivot->Position()));
    EXPECT_FALSE(_gizmo->RotationCircle().ActiveSelf());

    _gizmo->Hide();
    EXPECT_FALSE(_gizmo->IsShow());
    EXPECT_EQ(_gizmo->Target(), nullptr);
    // Hidden, the gizmo does not lay itself out (no update of its scale).
    const float scale = RootScale();
    // Twice the distance would double the scale if the layout still ran, so the exact equality
    // shows that it does not.
    PlaceCamera(CAMERA_POSITION * 2.0f);
    _host.Tick(FRAME);
    EXPECT_EQ(RootScale(), scale);
}

TEST_F(RotationGizmoTest, DragHandlersAreAttachedExactlyWhileShown) {
    auto& gestures = SceneObject::Create("Gestures").AddComponent<Gestures>();
    _gizmo->SetGestures(&gestures);
    // The point is worked out while the gizmo is briefly shown, because the ring's scale comes
    // from the layout; hiding it again leaves the point usable for the checks before and after the
    // next Show.
    const Vector3 grab = [&] {
        _gizmo->Show(*_pivot);
        _host.Tick(FRAME);
        const Vector3 point = RingPoint(Axis::Z, VisibleMidAngle(Axis::Z));
        _gizmo->Hide();
        return point;
    }();
    _events.clear();

    gestures.OnBeginDrag.Raise(grab);
    EXPECT_TRUE(_events.empty());

    _gizmo->Show(*_pivot);
    _gizmo->Show(*_pivot);  // attaching twice does nothing
    EXPECT_EQ(gestures.OnBeginDrag.ListenerCount(), 1u);
    _host.Tick(FRAME);
    gestures.OnBeginDrag.Raise(grab);
    gestures.OnDragUpdatedWithDelta.Raise(RingPoint(Axis::Z, VisibleMidAngle(Axis::Z) + 90.0f),
                                          Vector3(1.0f));
    gestures.OnEndDrag.Raise(Vector3(0.0f));
    EXPECT_THAT(_events, ElementsAre("Begin", "Update", "Angle:90" + DEG, "End", "Angle:"));

    _gizmo->Hide();
    EXPECT_FALSE(gestures.OnBeginDrag.HasListeners());
    EXPECT_FALSE(gestures.OnDragUpdatedWithDelta.HasListeners());
    EXPECT_FALSE(gestures.OnEndDrag.HasListeners());
}

TEST_F(RotationGizmoTest, OneFingerHeldOnARingTurnsTheTarget) {
    auto& gestures = SceneObject::Create("Gestures").AddComponent<Gestures>();
    _gizmo->SetGestures(&gestures);
    ShowAndSettle();
    const Platform::Vector2 grab(RingPoint(Axis::Z, VisibleMidAngle(Axis::Z)));
    const Platform::Vector2 turned(RingPoint(Axis::Z, VisibleMidAngle(Axis::Z) + 90.0f));

    ASSERT_TRUE(Platform::Input::PressTouch(0, grab));
    // Held past the long-press minimum before it counts as a drag.
    for (int i = 0; i < 12; ++i) _host.Tick(FRAME);
    ASSERT_TRUE(_gizmo->IsRotatingTarget());
    for (int i = 1; i <= 10; ++i) {
        // The finger moves in a straight line, not along the ring, so midway it is nearer to the
        // centre; what counts is where it ends, back on the ring at 90 degrees.
        Platform::Input::MoveTouch(0, glm::mix(grab, turned, static_cast<float>(i) / 10.0f));
        _host.Tick(FRAME);
    }
    Platform::Input::MoveTouch(0, turned);
    _host.Tick(FRAME);
    Platform::Input::ReleaseTouch(0);
    _host.Tick(FRAME);

    ASSERT_EQ(_ends.size(), 1u);
    const Quaternion expected = glm::angleAxis(glm::radians(90.0f), Platform::VECTOR_FORWARD) * PIVOT_START;
    // 1e-3 allows about 5 degrees here; the next check is stricter, since the reported rotation
    // must be the target's own.
    EXPECT_TRUE(SameRotation(_pivot->Rotation(), expected, 1e-3f));
    EXPECT_TRUE(SameRotation(_ends[0], _pivot->Rotation(), 1e-6f));
}

TEST_F(RotationGizmoTest, DestroyedGizmoLeavesTheGestureSource) {
    auto& gestures = SceneObject::Create("Gestures").AddComponent<Gestures>();
    _gizmo->SetGestures(&gestures);
    _gizmo->Show(*_pivot);
    ASSERT_TRUE(gestures.OnBeginDrag.HasListeners());
    // From here on _gizmo must not be used: the object is destroyed, and the listeners are checked
    // after the next frame.
    SceneObject::Destroy(_gizmo->Object());
    _host.Tick(FRAME);
    EXPECT_FALSE(gestures.OnBeginDrag.HasListeners());
    gestures.OnEndDrag.Raise(Vector3(0.0f));  // reaches nothing
}

TEST_F(RotationGizmoTest, DisablingClearsTheLabel) {
    ShowAndSettle();
    _events.clear();
    _gizmo->SetEnabled(false);
    EXPECT_THAT(_events, ElementsAre("Angle:"));
}

}  // namespace
}  // namespace Kelvo3D::Designer
