/*
 * Turns the state changes of eight touch recognizers into plain events. OnStart makes the
 * recognizers, attaches one handler to each and then hands them to the gesture system; from there
 * each state change reaches its handler, which raises the matching event. Taps report once, on
 * Ended, while pan, pinch, rotate and long press report a begin, updates and an end. All() gives
 * enabling, cancelling and teardown the same list, and _callbacks remembers the subscriptions so
 * that they can be undone before the component goes away.
 */
#include "designer/Gestures.h"

#include "platform/gestures/GestureSystem.h"
#include "platform/gestures/LongPressGestureRecognizer.h"
#include "platform/gestures/PanGestureRecognizer.h"
#include "platform/gestures/PinchGestureRecognizer.h"
#include "platform/gestures/RotateGestureRecognizer.h"
#include "platform/gestures/TapGestureRecognizer.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/EventSystem.h"

namespace Kelvo3D::Designer {

using Platform::GestureRecognizer;
using Platform::GestureState;
using Platform::Vector2;
using Platform::Vector3;

namespace {

// Used for positions and for movements alike: HandleLongPress passes the drag delta through it
// too.
Vector3 Point(Vector2 screen) { return {screen.x, screen.y, 0.0f}; }

// Asks about pointer 0 alone, also for two- and three-finger taps. Only the tap handlers call it,
// so a drag, lift, pinch or rotation that passes over the UI keeps reporting.
bool IsOverUi() { return Platform::EventSystem::IsPointerOverGameObject(0); }

// Cancelled only follows a gesture that had begun: it ends for the listeners like Ended.
bool IsEnd(GestureState state) { return state == GestureState::Ended || state == GestureState::Cancelled; }

}  // namespace

// The double tap has to be made first because the single tap takes a reference to it.
void Gestures::OnStart() {
    auto& system = Platform::GestureSystem::Current();

    _doubleTapGesture = std::make_shared<Platform::TapGestureRecognizer>();
    _doubleTapGesture->NumberOfTapsRequired = DOUBLE_TAP_TAPS;

    _tapGesture = std::make_shared<Platform::TapGestureRecognizer>();
    _tapGesture->SetNumberOfTouchesRequired(1);
    // Without this the first tap of a double tap would already be reported as a single tap. The
    // price is that a single tap is reported only once a second one can no longer follow.
    _tapGesture->RequireFailureOf(*_doubleTapGesture);

    _tapTwoFingersGesture = std::make_shared<Platform::TapGestureRecognizer>();
    _tapTwoFingersGesture->SetNumberOfTouchesRequired(2);

    _tapThreeFingersGesture = std::make_shared<Platform::TapGestureRecognizer>();
    _tapThreeFingersGesture->SetNumberOfTouchesRequired(3);

    _panGesture = std::make_shared<Platform::PanGestureRecognizer>();
    // Two fingers at least, so that a one-finger drag is left to the long press below.
    _panGesture->SetMinimumNumberOfTouches(PAN_MINIMUM_TOUCHES);

    _scaleGesture = std::make_shared<Platform::PinchGestureRecognizer>();
    _scaleGesture->SetMinimumNumberOfTouches(2);
    _scaleGesture->SetMaximumNumberOfTouches(2);

    _rotateGesture = std::make_shared<Platform::RotateGestureRecognizer>();
    _rotateGesture->StartThresholdInches = ROTATE_START_THRESHOLD_INCHES;

    _longPressGesture = std::make_shared<Platform::LongPressGestureRecognizer>();
    _longPressGesture->SetMinimumNumberOfTouches(1);
    _longPressGesture->SetMaximumNumberOfTouches(1);
    _longPressGesture->MinimumDuration = DRAG_MINIMUM_DURATION;

    // Handlers are attached before the recognizers join the system, so no state change can pass
    // unheard.
    Subscribe(*_doubleTapGesture, &Gestures::HandleDoubleTap);
    Subscribe(*_tapGesture, &Gestures::HandleTap);
    Subscribe(*_tapTwoFingersGesture, &Gestures::HandleTapTwoFingers);
    Subscribe(*_tapThreeFingersGesture, &Gestures::HandleTapThreeFingers);
    Subscribe(*_panGesture, &Gestures::HandlePan);
    Subscribe(*_scaleGesture, &Gestures::HandleScale);
    Subscribe(*_rotateGesture, &Gestures::HandleRotate);
    Subscribe(*_longPressGesture, &Gestures::HandleLongPress);

    system.Add(_doubleTapGesture);
    system.Add(_tapGesture);
    system.Add(_tapTwoFingersGesture);
    system.Add(_tapThreeFingersGesture);
    system.Add(_panGesture);
    system.Add(_scaleGesture);
    system.Add(_rotateGesture);
    system.Add(_longPressGesture);
}

// Does nothing until OnStart has made the recognizers, since All() is empty before that;
// afterwards it reverses the SetEnabled(false) of OnDisable.
void Gestures::OnEnable() {
    for (GestureRecognizer* recognizer : All()) recognizer->SetEnabled(true);
}

void Gestures::OnDisable() {
    // Torn down with its scene: the listeners go with it and want no late ends.
    if (Object().IsDestroying()) {
        RemoveCallbacks();
        return;
    }
    // Disabling abandons the gestures in progress; their ends reach the listeners now.
    for (GestureRecognizer* recognizer : All()) recognizer->SetEnabled(false);
}

void Gestures::OnDestroy() {
    // Replaces the base's handler: the instance lookup must keep working for the next scene.
    RemoveCallbacks();
    // Runs after the callbacks are gone, so a state change caused by the removal reaches no
    // handler. A recognizer without a system is skipped.
    for (GestureRecognizer* recognizer : All())
        if (auto* system = recognizer->System()) system->Remove(*recognizer);
}

// The callbacks stay attached here, so a cancelled gesture passes through its handler and IsEnd to
// the end event before this returns to the caller.
void Gestures::EndActiveGestures() {
    for (GestureRecognizer* recognizer : All()) recognizer->Cancel();
}

std::vector<GestureRecognizer*> Gestures::All() const {
    // The first recognizer stands for all eight, because OnStart makes them together.
    if (!_doubleTapGesture) return {};
    return {_doubleTapGesture.get(), _tapGesture.get(),    _tapTwoFingersGesture.get(), _tapThreeFingersGesture.get(),
            _panGesture.get(),       _scaleGesture.get(), _rotateGesture.get(),        _longPressGesture.get()};
}

// The lambda holds a bare this, and the gesture system shares ownership of the recognizers, so
// RemoveCallbacks has to run before this object dies.
void Gestures::Subscribe(GestureRecognizer& recognizer, void (Gestures::*handler)(GestureRecognizer&)) {
    const auto subscription =
        recognizer.OnStateUpdated.Subscribe([this, handler](GestureRecognizer& changed) { (this->*handler)(changed); });
    _callbacks.emplace_back(&recognizer, subscription);
}

// Clearing the list makes a second call harmless: teardown can come here from OnDisable and again
// from OnDestroy.
void Gestures::RemoveCallbacks() {
    for (auto& [recognizer, subscription] : _callbacks) recognizer->OnStateUpdated.Unsubscribe(subscription);
    _callbacks.clear();
}

void Gestures::HandleTap(GestureRecognizer& recognizer) {
    if (recognizer.State() == GestureState::Ended && !IsOverUi()) OnTapUpdated.Raise(Point(recognizer.Focus()));
}

void Gestures::HandleDoubleTap(GestureRecognizer& recognizer) {
    if (recognizer.State() == GestureState::Ended && !IsOverUi()) OnDoubleTapUpdated.Raise(Point(recognizer.Focus()));
}

void Gestures::HandleTapTwoFingers(GestureRecognizer& recognizer) {
    if (recognizer.State() == GestureState::Ended && !IsOverUi()) OnTapTwoFingersUpdated.Raise(recognizer.CurrentTouches());
}

void Gestures::HandleTapThreeFingers(GestureRecognizer& recognizer) {
    if (recognizer.State() == GestureState::Ended && !IsOverUi())
        OnTapThreeFingersUpdated.Raise(recognizer.CurrentTouches());
}

// Movement is scaled by LIFT_PER_PIXEL: a focus that moves up 50 pixels in one update raises
// OnLift with 0.05. Sideways movement is ignored.
void Gestures::HandlePan(GestureRecognizer& recognizer) {
    const GestureState state = recognizer.State();
    if (state == GestureState::Began)
        OnBeginLift.Raise(recognizer.CurrentTouches());
    else if (state == GestureState::Executing)
        OnLift.Raise(recognizer.Delta().y * LIFT_PER_PIXEL);
    else if (IsEnd(state))
        OnEndLift.Raise();
}

// Reads the factor from _scaleGesture because the handler receives only the base type; it is the
// same recognizer. Factors are per update, so listeners multiply them up: 1.1 twice makes 1.21.
void Gestures::HandleScale(GestureRecognizer& recognizer) {
    const GestureState state = recognizer.State();
    if (state == GestureState::Began)
        OnBeginScale.Raise(recognizer.CurrentTouches());
    else if (state == GestureState::Executing)
        OnScaleUpdated.Raise(_scaleGesture->ScaleMultiplier());
    else if (IsEnd(state))
        OnEndScale.Raise();
}

// The negative constant converts to degrees and flips the direction in one step: 0.1 radians
// becomes about -5.73 degrees.
void Gestures::HandleRotate(GestureRecognizer& recognizer) {
    const GestureState state = recognizer.State();
    if (state == GestureState::Began)
        OnBeginRotate.Raise(recognizer.CurrentTouches());
    else if (state == GestureState::Executing)
        OnRotateUpdated.Raise(_rotateGesture->RotationRadians() * ROTATION_DEGREES_PER_RADIAN);
    else if (IsEnd(state))
        OnEndRotate.Raise();
}

void Gestures::HandleLongPress(GestureRecognizer& recognizer) {
    const GestureState state = recognizer.State();
    const Vector3 focus = Point(recognizer.Focus());
    if (state == GestureState::Began) {
        OnBeginDrag.Raise(focus);
    } else if (state == GestureState::Executing) {
        // Both events carry the same focus, and the plain one is raised first.
        OnDragUpdated.Raise(focus);
        OnDragUpdatedWithDelta.Raise(focus, Point(recognizer.Delta()));
    } else if (IsEnd(state)) {
        OnEndDrag.Raise(focus);
    }
}

}  // namespace Kelvo3D::Designer
