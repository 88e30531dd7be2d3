#include "platform/gestures/LongPressGestureRecognizer.h"

namespace Kelvo3D::Platform {
namespace {

// Frame steps add up in floating point: six steps of 1/60 s must reach 0.1 s.
constexpr double TIME_TOLERANCE = 1e-9;

}  // namespace

void LongPressGestureRecognizer::HandleTouches(double now) {
    const int down = TouchesDown();
    if (IsRunning()) {
        if (down > MaximumNumberOfTouches()) {
            KeepPreviousFocus();
            End();
        } else if (down == 0 || down < MinimumNumberOfTouches()) {
            End();
        } else if (Delta() != Vector2(0.0f)) {
            Execute();
        }
        return;
    }
    if (down == 0 || down > MaximumNumberOfTouches() || AnyTouchLifting()) {
        Fail();
        return;
    }
    if (down < MinimumNumberOfTouches()) return;
    if (!_hasStart) {
        _hasStart = true;
        _startTime = now;
        _start = Focus();
    } else if (TouchSetChanged()) {
        _start = Focus();  // another finger within the allowed count: measure from the new centre
    }
    if (glm::distance(Focus(), _start) > InchesToPixels(AllowableMovementInches)) {
        Fail();
        return;
    }
    if (now - _startTime + TIME_TOLERANCE >= MinimumDuration) TryBegin();
}

}  // namespace Kelvo3D::Platform
