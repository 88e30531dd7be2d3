#pragma once
// Recognises a rotation of two fingers (minimum and maximum two unless set otherwise; the line
// from the first followed finger to the second is measured). Began once the fingers have turned
// far enough that each has travelled StartThresholdInches along its arc (angle × half the
// distance between them); Executing on every later update the line turns, with
// RotationRadians() = the turn of this update, counter-clockwise positive on the screen (y up),
// always within (−π, π]; Ended when fewer than the minimum fingers remain or more than the
// maximum land. Fingers closer than MINIMUM_SPAN_PIXELS give no angle: such updates report no
// turn.

#include "platform/gestures/GestureRecognizer.h"

namespace Kelvo3D::Platform {

class RotateGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float DEFAULT_START_THRESHOLD_INCHES = 0.1f;
    static constexpr float MINIMUM_SPAN_PIXELS = 1.0f;

    RotateGestureRecognizer() : GestureRecognizer(2, 2) {}

    float StartThresholdInches = DEFAULT_START_THRESHOLD_INCHES;

    float RotationRadians() const { return _rotationRadians; }

protected:
    void HandleTouches(double now) override;
    void HandleReset() override;

private:
    // False when fewer than two fingers are down or they are too close for an angle.
    bool Measure(float& angle, float& span) const;

    bool _hasStart = false;
    float _startAngle = 0.0f;
    float _previousAngle = 0.0f;
    float _rotationRadians = 0.0f;
};

}  // namespace Kelvo3D::Platform
