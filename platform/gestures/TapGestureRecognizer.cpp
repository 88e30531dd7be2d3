/*
 * Counts taps by keeping one press per finger, lifted or not, until no finger is down.
 * HandleTouches adds and updates presses, fails the series when a limit is broken, and closes the
 * tap on the last lift. The time and centre of that tap are kept to judge the next press, while
 * HandleTimeAdvanced ends a series whose next press does not come.
 */
#include "platform/gestures/TapGestureRecognizer.h"

#include <algorithm>

namespace Kelvo3D::Platform {

void TapGestureRecognizer::HandleTimeAdvanced(double now) {
    // A series that waited too long for its next press is over.
    if (_tapsDone > 0 && _presses.empty() && now - _lastTapEndedAt > MaximumTimeBetweenTaps) Fail();
}

void TapGestureRecognizer::HandleTouches(double now) {
    const float threshold = InchesToPixels(ThresholdInches);
    // The base version is named because the override here returns the fingers of the last
    // completed tap, not those being followed.
    for (const Touch& touch : GestureRecognizer::CurrentTouches()) {
        auto found = std::find_if(_presses.begin(), _presses.end(),
                                  [&](const Press& press) { return press.FingerId == touch.FingerId; });
        if (found == _presses.end()) {
            if (_presses.empty()) {
                // Only the finger that opens a later tap is held against the previous one; further
                // fingers just join it.
                if (_tapsDone > 0 &&
                    (now - _lastTapEndedAt > MaximumTimeBetweenTaps ||
                     glm::distance(touch.Position, _lastTapFocus) > InchesToPixels(MaximumDistanceBetweenTapsInches))) {
                    Fail();
                    return;
                }
                _tapStartedAt = now;
            }
            _presses.push_back({touch.FingerId, touch.Position, touch});
            continue;
        }
        found->Last = touch;
        if (glm::distance(touch.Position, found->Start) > threshold) {
            Fail();
            return;
        }
    }
    if (static_cast<int>(_presses.size()) > MaximumNumberOfTouches() || now - _tapStartedAt > MaximumTapDuration) {
        Fail();
        return;
    }
    if (TouchesDown() > 0) return;

    // Every finger of this tap has lifted.
    if (static_cast<int>(_presses.size()) < MinimumNumberOfTouches()) {
        Fail();
        return;
    }
    Vector2 sum(0.0f);
    _tapTouches.clear();
    for (const Press& press : _presses) {
        sum += press.Last.Position;
        _tapTouches.push_back(press.Last);
    }
    _tapFocus = sum / static_cast<float>(_presses.size());
    _presses.clear();
    ++_tapsDone;
    _lastTapEndedAt = now;
    _lastTapFocus = _tapFocus;
    if (_tapsDone >= std::max(1, NumberOfTapsRequired)) Recognize();
}

void TapGestureRecognizer::HandleReset() {
    // _tapFocus and _tapTouches stay, so a completed tap can still be read after a reset.
    _tapsDone = 0;
    _presses.clear();
}

}  // namespace Kelvo3D::Platform
