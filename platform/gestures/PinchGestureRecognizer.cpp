/*
 * Turns the distance between two fingers into a scale factor per update. HandleTouches first
 * stores a start span and asks to begin once the span differs from it by the threshold; while the
 * gesture runs, it compares with the last stored span instead. The factor is set back to 1 at the
 * top of every update, so only an update that goes on to Execute reports a change.
 */
#include "platform/gestures/PinchGestureRecognizer.h"

#include <cmath>

namespace Kelvo3D::Platform {
namespace {

// The first two fingers still down; false when there are fewer.
bool FirstTwo(const std::vector<Touch>& touches, Vector2& a, Vector2& b) {
    int found = 0;
    for (const Touch& touch : touches) {
        if (touch.Phase == TouchPhase::Ended || touch.Phase == TouchPhase::Canceled) continue;
        (found == 0 ? a : b) = touch.Position;
        if (++found == 2) return true;
    }
    return false;
}

}  // namespace

float PinchGestureRecognizer::Span() const {
    Vector2 a, b;
    return FirstTwo(GestureRecognizer::CurrentTouches(), a, b) ? glm::distance(a, b) : 0.0f;
}

void PinchGestureRecognizer::HandleTouches(double /*now*/) {
    const int down = TouchesDown();
    _scaleMultiplier = 1.0f;
    if (IsRunning()) {
        if (down < MinimumNumberOfTouches() || down > MaximumNumberOfTouches() || down < 2) {
            End();
            return;
        }
        const float span = Span();
        if (TouchSetChanged()) {
            // A different finger may now be one of the measured two; that jump in distance is no
            // scaling, so measuring restarts here.
            _previousSpan = span;
            return;
        }
        if (_previousSpan < MINIMUM_SPAN_PIXELS || span < MINIMUM_SPAN_PIXELS) {
            // Too close to measure: remember where the fingers are and wait for a usable span.
            _previousSpan = span;
            return;
        }
        if (span == _previousSpan) return;
        // Spans of 100, 110 and 121 pixels give 1.1 twice, and the product 1.21 matches 121 / 100.
        _scaleMultiplier = span / _previousSpan;
        _previousSpan = span;
        Execute();
        return;
    }
    if (down > MaximumNumberOfTouches() || down == 0) {
        Fail();
        return;
    }
    if (down < MinimumNumberOfTouches() || down < 2 || AnyTouchLifting()) {
        _hasStart = false;
        return;
    }
    const float span = Span();
    if (!_hasStart || TouchSetChanged()) {
        _startSpan = span;
        _hasStart = true;
        return;
    }
    if (std::fabs(span - _startSpan) >= InchesToPixels(ThresholdInches)) {
        _previousSpan = span;
        TryBegin();
    }
}

void PinchGestureRecognizer::HandleReset() {
    _hasStart = false;
    _scaleMultiplier = 1.0f;
}

}  // namespace Kelvo3D::Platform
