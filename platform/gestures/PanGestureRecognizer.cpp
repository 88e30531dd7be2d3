#include "platform/gestures/PanGestureRecognizer.h"

namespace Kelvo3D::Platform {

void PanGestureRecognizer::HandleTouches(double /*now*/) {
    const int down = TouchesDown();
    if (IsRunning()) {
        if (down > MaximumNumberOfTouches()) {
            KeepPreviousFocus();
            End();
        } else if (down < MinimumNumberOfTouches()) {
            End();
        } else if (Delta() != Vector2(0.0f)) {
            Execute();
        }
        return;
    }
    // Too many fingers, or all lifted before the centre went anywhere.
    if (down > MaximumNumberOfTouches() || down == 0) {
        Fail();
        return;
    }
    if (down < MinimumNumberOfTouches() || AnyTouchLifting()) {
        _hasStart = false;
        return;
    }
    // Measured from where the centre was when the current fingers were all down.
    if (!_hasStart || TouchSetChanged()) {
        _start = Focus();
        _hasStart = true;
        return;
    }
    if (glm::distance(Focus(), _start) >= InchesToPixels(ThresholdInches)) TryBegin();
}

}  // namespace Kelvo3D::Platform
