#pragma once
// Recognises a pan: the centre of between the minimum and the maximum number of fingers moving
// ThresholdInches from where it was when the fingers settled. Began on the update it passes the
// threshold, Executing on every later update in which the centre moves (Delta() is that
// movement), Ended when fewer than the minimum fingers remain (or more than the maximum land).
// A finger landing or lifting moves the centre without counting as movement.

#include "platform/gestures/GestureRecognizer.h"

namespace Kelvo3D::Platform {

class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float DEFAULT_THRESHOLD_INCHES = 0.1f;
    static constexpr int DEFAULT_MAXIMUM_TOUCHES = 10;

    PanGestureRecognizer() : GestureRecognizer(1, DEFAULT_MAXIMUM_TOUCHES) {}

    float ThresholdInches = DEFAULT_THRESHOLD_INCHES;

protected:
    void HandleTouches(double now) override;
    void HandleReset() override { _hasStart = false; }

private:
    bool _hasStart = false;
    Vector2 _start{0.0f};
};

}  // namespace Kelvo3D::Platform
