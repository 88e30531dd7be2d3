#pragma once
// Recognises a press held still: between the minimum and the maximum number of fingers (one
// unless set otherwise) down for MinimumDuration seconds without the centre moving more than
// AllowableMovementInches. Began on the update the duration is reached; after that the fingers
// may move freely: Executing on every update the centre moves (Delta() is that movement), Ended
// when the fingers lift — or when more than the maximum land, which ends the press rather than
// turning it into something else. Lifting, moving too far or adding fingers before the
// duration fails it.

#include "platform/gestures/GestureRecognizer.h"

namespace Kelvo3D::Platform {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double DEFAULT_MINIMUM_DURATION = 0.5;  // seconds
    static constexpr float DEFAULT_ALLOWABLE_MOVEMENT_INCHES = 0.25f;

    LongPressGestureRecognizer() : GestureRecognizer(1, 1) {}

    double MinimumDuration = DEFAULT_MINIMUM_DURATION;
    float AllowableMovementInches = DEFAULT_ALLOWABLE_MOVEMENT_INCHES;

protected:
    void HandleTouches(double now) override;
    void HandleReset() override { _hasStart = false; }

private:
    bool _hasStart = false;
    double _startTime = 0.0;
    Vector2 _start{0.0f};
};

}  // namespace Kelvo3D::Platform
