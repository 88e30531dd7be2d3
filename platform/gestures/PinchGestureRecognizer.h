#pragma once
// Recognises a pinch of two fingers (minimum and maximum two unless set otherwise; the first two
// followed fingers are measured): the distance between them changing by ThresholdInches from
// what it was when they settled. Began on the update it passes the threshold; Executing on every
// later update the distance changes, with ScaleMultiplier() = new distance / previous distance;
// Ended when fewer than the minimum fingers remain or more than the maximum land.
//
// Fingers closer than MINIMUM_SPAN_PIXELS give no scale (the ratio would explode or divide by
// zero): such updates report no change.

#include "platform/gestures/GestureRecognizer.h"

namespace Kelvo3D::Platform {

class PinchGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float DEFAULT_THRESHOLD_INCHES = 0.1f;
    static constexpr float MINIMUM_SPAN_PIXELS = 1.0f;

    PinchGestureRecognizer() : GestureRecognizer(2, 2) {}

    float ThresholdInches = DEFAULT_THRESHOLD_INCHES;

    // Of this update; 1 when the distance did not change.
    float ScaleMultiplier() const { return _scaleMultiplier; }

protected:
    void HandleTouches(double now) override;
    void HandleReset() override;

private:
    float Span() const;

    bool _hasStart = false;
    float _startSpan = 0.0f;
    float _previousSpan = 0.0f;
    float _scaleMultiplier = 1.0f;
};

}  // namespace Kelvo3D::Platform
