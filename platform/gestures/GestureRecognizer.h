#pragma once
// Base of the touch-gesture recognizers: the state a gesture is in, the touches it follows, its
// focus, and the rules that decide between recognizers that see the same fingers. A recognizer
// is fed by the GestureSystem it is added to (once per frame, after the input stage); it never
// reads Input itself and knows nothing of widgets. Not a touch source: see platform/input.
//
// States:
//   Possible   nothing recognised yet (also while a multi-tap waits for its next tap)
//   Began      a continuous gesture started                       (continuous only)
//   Executing  a continuous gesture moved this update; raised again for every update
//   Ended      a continuous gesture finished, or a discrete one (a tap) was recognised
//   Failed     what the fingers did is not this gesture
//   Cancelled  a gesture that had begun was taken away (a touch cancelled by the system,
//              Cancel(), the recognizer disabled or removed); it never ends normally
// Ended, Failed and Cancelled last until every finger the recognizer follows has lifted; then
// the recognizer is Possible again. OnStateUpdated is raised on every change and on every
// Executing update, so that a listener that saw Began always sees Ended or Cancelled later.
//
// Arbitration: when a recognizer begins (or a discrete one is recognised), every other
// recognizer that still is Possible and follows one of its fingers fails, unless the two were
// allowed to run simultaneously; a recognizer cannot begin while another such one is running.
// RequireFailureOf(other) holds a recognition back until `other` has failed (or is idle) and
// turns it into a failure when `other` succeeds.
//
// Only touches whose press the recognizer saw are followed: fingers already down when it was
// added (or enabled) are ignored until they lift. Distances are in inches of the screen and are
// turned into pixels with the screen's density at the time they are used.
//
// Recognizers are shared objects (make them with std::make_shared): the failure and
// simultaneity links hold weak references. Frame thread only.

#include <memory>
#include <vector>

#include "platform/events/Event.h"
#include "platform/input/Input.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class GestureSystem;

enum class GestureState { Possible, Began, Executing, Ended, Failed, Cancelled };

const char* ToString(GestureState state);

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // Raised with this recognizer on every state change and every Executing update.
    Event<GestureRecognizer&> OnStateUpdated;

    GestureState State() const { return _state; }
    // Began or Executing.
    bool IsRunning() const;

    // How many fingers the gesture needs; a gesture that gets more than the maximum fails, or
    // ends when it was running. Values below 1 are taken as 1; a maximum below the minimum is
    // raised to it.
    int MinimumNumberOfTouches() const { return _minimumTouches; }
    int MaximumNumberOfTouches() const { return _maximumTouches; }
    void SetMinimumNumberOfTouches(int count);
    void SetMaximumNumberOfTouches(int count);

    // Throws std::invalid_argument for itself or for a recognizer not owned by a shared_ptr.
    void RequireFailureOf(GestureRecognizer& other);
    // Both ways: neither fails the other by beginning, and each may begin while the other runs.
    void AllowSimultaneous(GestureRecognizer& other);
    bool IsSimultaneousWith(const GestureRecognizer& other) const;

    // A disabled recognizer abandons its gesture (see Cancel) and ignores touches until enabled;
    // fingers down meanwhile stay ignored until they lift.
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);

    // Abandons the gesture in progress: a running one is Cancelled, a Possible one that follows
    // fingers (or waits for its next tap) Failed. The fingers stay ignored until they lift.
    void Cancel();

    // The centre of the followed touches in screen pixels (origin bottom-left); for a tap, the
    // centre of the recognised tap's touches where they lifted.
    virtual Vector2 Focus() const { return _focus; }
    // Focus movement since the previous update; zero on an update where the set of fingers
    // changed, so that a finger landing or lifting is not taken as movement.
    Vector2 Delta() const { return _delta; }
    // The followed touches of this update, those lifting in it included; for a tap, the
    // recognised tap's touches.
    virtual const std::vector<Touch>& CurrentTouches() const { return _touches; }

    GestureSystem* System() const { return _system; }

protected:
    GestureRecognizer(int minimumTouches, int maximumTouches);

    // Called once per frame before touches are fed, with the unscaled time in seconds.
    virtual void HandleTimeAdvanced(double /*now*/) {}
    // Called once per frame while the recognizer is Possible or running and follows touches
    // (or just got new ones); `now` as above.
    virtual void HandleTouches(double now) = 0;
    // The recognizer is Possible again; forget the previous gesture.
    virtual void HandleReset() {}
    // Whether a Possible recognizer is in the middle of a gesture without touching fingers
    // (a multi-tap between taps).
    virtual bool IsWaiting() const { return false; }

    // Fingers followed that have not lifted (those lifting this update not counted).
    int TouchesDown() const { return _touchesDown; }
    // Whether the set of followed fingers changed this update (a press, or a lift last update).
    bool TouchSetChanged() const { return _touchSetChanged; }
    bool AnyTouchLifting() const { return _anyLifting; }
    static float InchesToPixels(float inches);

    // For an update whose touches are not the gesture's own (a finger too many just landed):
    // Focus() and Delta() go back to what the previous update said.
    void KeepPreviousFocus();

    // Transitions for the derived recognizers. TryBegin: Possible → Began when no failure
    // requirement is open and no competitor runs; false (and maybe Failed) otherwise.
    bool TryBegin();
    void Execute();
    void End();
    void Fail();
    // Discrete recognition: Possible → Ended, or held back until the required failures are in.
    void Recognize();

private:
    friend class GestureSystem;

    struct Tracked {
        Touch Data;
    };

    void Feed(const std::vector<const Touch*>& touches, double now);
    void AdvanceTime(double now);
    void SetState(GestureState state);
    void ResetToPossible();
    void Detach();
    bool InProgress() const;
    bool FollowsAnyFingerOf(const GestureRecognizer& other) const;
    // -1: a required recognizer succeeded; 0: still open; 1: all failed or idle.
    int RequiredFailuresVerdict() const;
    void ResolvePending();
    void UpdateFocus();

    GestureState _state = GestureState::Possible;
    int _minimumTouches;
    int _maximumTouches;
    bool _enabled = true;
    bool _pending = false;  // recognised, waiting for required failures
    std::vector<Tracked> _tracked;
    std::vector<Touch> _touches;
    int _touchesDown = 0;
    bool _touchSetChanged = false;
    bool _anyLifting = false;
    Vector2 _focus{0.0f};
    Vector2 _previousFocus{0.0f};
    Vector2 _focusBefore{0.0f};
    Vector2 _delta{0.0f};
    std::vector<std::weak_ptr<GestureRecognizer>> _requiredFailures;
    std::vector<std::weak_ptr<GestureRecognizer>> _simultaneous;
    GestureSystem* _system = nullptr;
};

}  // namespace Kelvo3D::Platform
