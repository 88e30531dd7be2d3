/*
 * Turns the angle of the line between two fingers into a signed rotation per update. Measure
 * yields the angle and the span, or fails when there is no usable line. HandleTouches compares
 * with a start angle until the gesture runs and with the last stored angle after that, clearing
 * the reported turn first so that none carries over.
 */
#include "platform/gestures/RotateGestureRecognizer.h"

#include <cmath>
#include <numbers>

namespace Kelvo3D::Platform {
namespace {

float Wrap(float radians) {
    constexpr float pi = std::numbers::pi_v<float>;
    // Angles jump sign at the half turn: from 170 to -170 degrees the raw difference is -340,
    // which becomes a turn of +20.
    radians = std::remainder(radians, 2.0f * pi);
    return radians <= -pi ? radians + 2.0f * pi : radians;
}

}  // namespace

bool RotateGestureRecognizer::Measure(float& angle, float& span) const {
    Vector2 points[2];
    int found = 0;
    for (const Touch& touch : GestureRecognizer::CurrentTouches()) {
        if (touch.Phase == TouchPhase::Ended || touch.Phase == TouchPhase::Canceled) continue;
        points[found] = touch.Position;
        if (++found == 2) break;
    }
    if (found < 2) return false;
    const Vector2 line = points[1] - points[0];
    span = glm::length(line);
    // Written as a negation so that a NaN span fails too.
    if (!(span >= MINIMUM_SPAN_PIXELS)) return false;
    angle = std::atan2(line.y, line.x);
    return true;
}

void RotateGestureRecognizer::HandleTouches(double /*now*/) {
    const int down = TouchesDown();
    _rotationRadians = 0.0f;
    float angle = 0.0f, span = 0.0f;
    if (IsRunning()) {
        if (down < MinimumNumberOfTouches() || down > MaximumNumberOfTouches() || down < 2) {
            End();
            return;
        }
        if (!Measure(angle, span)) return;  // keeps the last angle until the fingers part again
        if (TouchSetChanged()) {
            _previousAngle = angle;
            return;
        }
        const float turn = Wrap(angle - _previousAngle);
        _previousAngle = angle;
        if (turn == 0.0f) return;
        _rotationRadians = turn;
        Execute();
        return;
    }
    if (down > MaximumNumberOfTouches() || down == 0) {
        Fail();
        return;
    }
    if (down < MinimumNumberOfTouches() || down < 2 || AnyTouchLifting() || !Measure(angle, span)) {
        _hasStart = false;
        return;
    }
    if (!_hasStart || TouchSetChanged()) {
        _startAngle = angle;
        _hasStart = true;
        return;
    }
    // Turning 0.2 radians at a span of 200 pixels moves each finger 0.2 * 200 / 2 = 20 pixels.
    if (std::fabs(Wrap(angle - _startAngle)) * span / 2.0f >= InchesToPixels(StartThresholdInches)) {
        _previousAngle = angle;
        TryBegin();
    }
}

void RotateGestureRecognizer::HandleReset() {
    _hasStart = false;
    _rotationRadians = 0.0f;
}

}  // namespace Kelvo3D::Platform
