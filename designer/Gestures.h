#pragma once
// The Designer scene's single gesture source: owns the touch-gesture recognizers and republishes
// what they recognise as plain events with screen points (pixels, origin bottom-left, z = 0) and
// amounts. The figures manager, the rotation gizmo and the touch effects listen; none of them
// sees a recognizer. Not the recognizer package itself (platform/gestures) and not a touch
// source (Input): it only translates.
//
// Recognizers, made and registered in this order on the component's first frame:
//   double tap         2 taps                                   → OnDoubleTapUpdated
//   tap                exactly 1 finger; waits for the double tap to fail → OnTapUpdated
//   two-finger tap     exactly 2 fingers                        → OnTapTwoFingersUpdated
//   three-finger tap   exactly 3 fingers                        → OnTapThreeFingersUpdated
//   pan                2 or more fingers                        → OnBeginLift / OnLift / OnEndLift
//   pinch              exactly 2 fingers                        → OnBeginScale / OnScaleUpdated / OnEndScale
//   rotate             start threshold 0.15 in                  → OnBeginRotate / OnRotateUpdated / OnEndRotate
//   long press         exactly 1 finger held 0.1 s              → OnBeginDrag / OnDragUpdated,
//                                                                 OnDragUpdatedWithDelta / OnEndDrag
// Everything else is the package's default; none runs simultaneously with another.
//
// Taps are published only while pointer 0 is not over the UI (and touches that went down on a
// widget never reach a recognizer). Every begin is followed by exactly one end: a gesture that
// is cancelled (a touch taken away by the system, EndActiveGestures, the component disabled)
// publishes its end event like a normal end, so listeners never stay in a half-finished drag,
// lift, scale or rotation.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/events/Event.h"
#include "platform/gestures/GestureRecognizer.h"
#include "platform/host/Singleton.h"
#include "platform/input/Input.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {
class TapGestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotateGestureRecognizer;
class LongPressGestureRecognizer;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Designer {

class Gestures : public Platform::Singleton<Gestures> {
public:
    static constexpr std::string_view TYPE_FULL_NAME = "Kelvo3D.Scenes.Designer.Gestures";

    static constexpr int DOUBLE_TAP_TAPS = 2;
    static constexpr int PAN_MINIMUM_TOUCHES = 2;
    static constexpr float ROTATE_START_THRESHOLD_INCHES = 0.15f;
    static constexpr double DRAG_MINIMUM_DURATION = 0.1;  // seconds
    static constexpr float LIFT_PER_PIXEL = 0.001f;
    static constexpr float ROTATION_DEGREES_PER_RADIAN = -57.29578f;  // degrees, clockwise positive

    using Touches = std::vector<Platform::Touch>;

    Platform::Event<Platform::Vector3> OnTapUpdated;
    Platform::Event<Platform::Vector3> OnDoubleTapUpdated;
    Platform::Event<const Touches&> OnTapTwoFingersUpdated;
    Platform::Event<const Touches&> OnTapThreeFingersUpdated;

    Platform::Event<Platform::Vector3> OnBeginDrag;
    Platform::Event<Platform::Vector3> OnDragUpdated;
    Platform::Event<Platform::Vector3, Platform::Vector3> OnDragUpdatedWithDelta;  // focus, delta
    Platform::Event<Platform::Vector3> OnEndDrag;

    Platform::Event<const Touches&> OnBeginLift;
    Platform::Event<float> OnLift;  // vertical focus movement × LIFT_PER_PIXEL
    Platform::Event<> OnEndLift;

    Platform::Event<const Touches&> OnBeginScale;
    Platform::Event<float> OnScaleUpdated;  // this update's scale multiplier
    Platform::Event<> OnEndScale;

    Platform::Event<const Touches&> OnBeginRotate;
    Platform::Event<float> OnRotateUpdated;  // this update's turn in degrees, clockwise positive
    Platform::Event<> OnEndRotate;

    // Abandons every gesture in progress; those that had begun publish their end events now.
    // The fingers involved do nothing more until they lift. For a listener about to detach its
    // handlers mid-gesture (the figures manager when the gizmo takes over): call this first, so
    // the listener's own drag or lift ends while it still listens.
    void EndActiveGestures();

    // Null before the component's first frame and after its destruction.
    const Platform::TapGestureRecognizer* DoubleTapGesture() const { return _doubleTapGesture.get(); }
    const Platform::TapGestureRecognizer* TapGesture() const { return _tapGesture.get(); }
    const Platform::TapGestureRecognizer* TapTwoFingersGesture() const { return _tapTwoFingersGesture.get(); }
    const Platform::TapGestureRecognizer* TapThreeFingersGesture() const { return _tapThreeFingersGesture.get(); }
    const Platform::PanGestureRecognizer* PanGesture() const { return _panGesture.get(); }
    const Platform::PinchGestureRecognizer* ScaleGesture() const { return _scaleGesture.get(); }
    const Platform::RotateGestureRecognizer* RotateGesture() const { return _rotateGesture.get(); }
    const Platform::LongPressGestureRecognizer* LongPressGesture() const { return _longPressGesture.get(); }

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    // Lives with its scene: a later scene gets a gesture source of its own.
    void OnDestroy() override;

private:
    void HandleTap(Platform::GestureRecognizer& recognizer);
    void HandleDoubleTap(Platform::GestureRecognizer& recognizer);
    void HandleTapTwoFingers(Platform::GestureRecognizer& recognizer);
    void HandleTapThreeFingers(Platform::GestureRecognizer& recognizer);
    void HandlePan(Platform::GestureRecognizer& recognizer);
    void HandleScale(Platform::GestureRecognizer& recognizer);
    void HandleRotate(Platform::GestureRecognizer& recognizer);
    void HandleLongPress(Platform::GestureRecognizer& recognizer);

    std::vector<Platform::GestureRecognizer*> All() const;
    void Subscribe(Platform::GestureRecognizer& recognizer, void (Gestures::*handler)(Platform::GestureRecognizer&));
    void RemoveCallbacks();

    std::shared_ptr<Platform::TapGestureRecognizer> _doubleTapGesture;
    std::shared_ptr<Platform::TapGestureRecognizer> _tapGesture;
    std::shared_ptr<Platform::TapGestureRecognizer> _tapTwoFingersGesture;
    std::shared_ptr<Platform::TapGestureRecognizer> _tapThreeFingersGesture;
    std::shared_ptr<Platform::PanGestureRecognizer> _panGesture;
    std::shared_ptr<Platform::PinchGestureRecognizer> _scaleGesture;
    std::shared_ptr<Platform::RotateGestureRecognizer> _rotateGesture;
    std::shared_ptr<Platform::LongPressGestureRecognizer> _longPressGesture;
    std::vector<std::pair<Platform::GestureRecognizer*, Platform::Subscription>> _callbacks;
};

}  // namespace Kelvo3D::Designer
