#pragma once
// Recognises taps: NumberOfTapsRequired presses in a row, each with between the minimum and the
// maximum number of fingers (both NumberOfTouchesRequired unless set apart), none moving far,
// none held long, the taps close together in time and place. Recognised (Ended) on the update
// the last finger of the last tap lifts — or later, once the recognizers it must wait for have
// failed. Discrete: it never Begins.
//
// Focus() and CurrentTouches() then describe the recognised tap: its fingers where they lifted.

#include <vector>

#include "platform/gestures/GestureRecognizer.h"

namespace Kelvo3D::Platform {

class TapGestureRecognizer : public GestureRecognizer {
public:
    // The same window as the host's own tap counting (Input::TapCount).
    static constexpr double DEFAULT_MAXIMUM_TAP_DURATION = 0.5;         // seconds from press to lift
    static constexpr double DEFAULT_MAXIMUM_TIME_BETWEEN_TAPS = 0.3;    // seconds from a lift to the next press
    static constexpr float DEFAULT_THRESHOLD_INCHES = 0.15f;           // a finger moving farther is no tap
    static constexpr float DEFAULT_MAXIMUM_DISTANCE_BETWEEN_TAPS_INCHES = 0.25f;

    TapGestureRecognizer() : GestureRecognizer(1, 1) {}

    int NumberOfTapsRequired = 1;
    double MaximumTapDuration = DEFAULT_MAXIMUM_TAP_DURATION;
    double MaximumTimeBetweenTaps = DEFAULT_MAXIMUM_TIME_BETWEEN_TAPS;
    float ThresholdInches = DEFAULT_THRESHOLD_INCHES;
    float MaximumDistanceBetweenTapsInches = DEFAULT_MAXIMUM_DISTANCE_BETWEEN_TAPS_INCHES;

    // Sets the minimum and the maximum number of fingers at once.
    void SetNumberOfTouchesRequired(int count) {
        SetMinimumNumberOfTouches(count);
        SetMaximumNumberOfTouches(count);
    }

    Vector2 Focus() const override { return _tapFocus; }
    const std::vector<Touch>& CurrentTouches() const override { return _tapTouches; }

protected:
    void HandleTimeAdvanced(double now) override;
    void HandleTouches(double now) override;
    void HandleReset() override;
    bool IsWaiting() const override { return _tapsDone > 0; }

private:
    struct Press {
        int FingerId;
        Vector2 Start;
        Touch Last;
    };

    int _tapsDone = 0;
    double _tapStartedAt = 0.0;
    double _lastTapEndedAt = 0.0;
    Vector2 _lastTapFocus{0.0f};
    std::vector<Press> _presses;  // fingers of the tap in progress, lifted ones included
    Vector2 _tapFocus{0.0f};
    std::vector<Touch> _tapTouches;
};

}  // namespace Kelvo3D::Platform
