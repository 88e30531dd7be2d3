/*
 * Runs the state machine shared by the touch gestures. Each Feed refreshes the followed fingers
 * and the focus, then hands over to the derived HandleTouches, which answers through TryBegin,
 * Execute, End, Fail or Recognize. Those check the current state and the competing recognizers,
 * and SetState then tells the listeners and the GestureSystem. A discrete gesture whose required
 * failures are still open is parked in _pending until ResolvePending settles it. Listeners may
 * drop the last owner, so the methods that hold a self pointer do so to survive their own
 * notifications.
 */
#include "platform/gestures/GestureRecognizer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/gestures/GestureSystem.h"

namespace Kelvo3D::Platform {
namespace {

bool IsTerminal(GestureState state) {
    return state == GestureState::Ended || state == GestureState::Failed || state == GestureState::Cancelled;
}

// A lifting touch still counts as followed for the update that reports it; the next Feed drops it.
bool IsLifting(const Touch& touch) { return touch.Phase == TouchPhase::Ended || touch.Phase == TouchPhase::Canceled; }

}  // namespace

const char* ToString(GestureState state) {
    switch (state) {
    case GestureState::Possible: return "Possible";
    case GestureState::Began: return "Began";
    case GestureState::Executing: return "Executing";
    case GestureState::Ended: return "Ended";
    case GestureState::Failed: return "Failed";
    case GestureState::Cancelled: return "Cancelled";
    }
    return "?";
}

// The maximum is computed from the already corrected minimum, which relies on _minimumTouches
// being declared first. (3, 1) becomes 3 to 3, and (0, 0) becomes 1 to 1.
GestureRecognizer::GestureRecognizer(int minimumTouches, int maximumTouches)
    : _minimumTouches(std::max(1, minimumTouches)), _maximumTouches(std::max(_minimumTouches, maximumTouches)) {}

GestureRecognizer::~GestureRecognizer() = default;

bool GestureRecognizer::IsRunning() const {
    return _state == GestureState::Began || _state == GestureState::Executing;
}

// Raising the minimum pulls the maximum up with it: 1 to 2 with a new minimum of 4 becomes 4 to 4.
void GestureRecognizer::SetMinimumNumberOfTouches(int count) {
    _minimumTouches = std::max(1, count);
    _maximumTouches = std::max(_maximumTouches, _minimumTouches);
}

void GestureRecognizer::SetMaximumNumberOfTouches(int count) { _maximumTouches = std::max(_minimumTouches, count); }

void GestureRecognizer::RequireFailureOf(GestureRecognizer& other) {
    if (&other == this) throw std::invalid_argument("GestureRecognizer::RequireFailureOf: a recognizer cannot wait for itself");
    std::weak_ptr<GestureRecognizer> link = other.weak_from_this();
    // An expired link would be skipped by RequiredFailuresVerdict, so the requirement would
    // silently have no effect; hence the exception.
    if (link.expired())
        throw std::invalid_argument("GestureRecognizer::RequireFailureOf: the other recognizer is not owned by a shared_ptr "
                                    "(make recognizers with std::make_shared)");
    _requiredFailures.push_back(std::move(link));
}

void GestureRecognizer::AllowSimultaneous(GestureRecognizer& other) {
    if (&other == this) return;
    if (weak_from_this().expired() || other.weak_from_this().expired())
        throw std::invalid_argument("GestureRecognizer::AllowSimultaneous: recognizers must be owned by a shared_ptr "
                                    "(make them with std::make_shared)");
    // The two directions are checked separately, so repeated calls add no duplicate links.
    if (!IsSimultaneousWith(other)) _simultaneous.push_back(other.weak_from_this());
    if (!other.IsSimultaneousWith(*this)) other._simultaneous.push_back(weak_from_this());
}

bool GestureRecognizer::IsSimultaneousWith(const GestureRecognizer& other) const {
    return std::any_of(_simultaneous.begin(), _simultaneous.end(), [&](const auto& link) {
        auto locked = link.lock();
        return locked.get() == &other;
    });
}

void GestureRecognizer::SetEnabled(bool enabled) {
    if (enabled == _enabled) return;
    if (!enabled) Detach();
    _enabled = enabled;
}

void GestureRecognizer::Cancel() {
    // Held: a state handler may drop the last owner.
    auto self = weak_from_this().lock();
    _pending = false;
    if (IsRunning())
        SetState(GestureState::Cancelled);
    else if (_state == GestureState::Possible && InProgress())
        SetState(GestureState::Failed);
}

// Cancel comes first because it needs _tracked to tell a gesture in progress from an idle one.
// With the fingers forgotten there is no lift left to wait for, so a terminal state is reset here.
// Fingers still down are not picked up again, since Feed adds a touch only in its Began phase.
void GestureRecognizer::Detach() {
    Cancel();
    _tracked.clear();
    _touches.clear();
    _touchesDown = 0;
    if (_state != GestureState::Possible) ResetToPossible();
}

float GestureRecognizer::InchesToPixels(float inches) { return inches * GestureSystem::Dpi(); }

// Tells a Possible recognizer that may still succeed from an idle one; RequiredFailuresVerdict
// waits for the first and not for the second.
bool GestureRecognizer::InProgress() const { return !_tracked.empty() || _pending || IsWaiting(); }

bool GestureRecognizer::FollowsAnyFingerOf(const GestureRecognizer& other) const {
    for (const auto& mine : _tracked)
        for (const auto& theirs : other._tracked)
            if (mine.Data.FingerId == theirs.Data.FingerId) return true;
    return false;
}

// A success returns at once, while an open requirement only lowers the verdict to 0 and the loop
// goes on, because a later link may have succeeded: one still in progress followed by one that
// Ended gives -1. Links that are expired, disabled or in another system are passed over, as
// waiting for them could hold the gesture back for good.
int GestureRecognizer::RequiredFailuresVerdict() const {
    int verdict = 1;
    for (const auto& link : _requiredFailures) {
        auto other = link.lock();
        if (!other || !other->_enabled || other->_system != _system) continue;
        switch (other->_state) {
        case GestureState::Failed:
        case GestureState::Cancelled: break;
        case GestureState::Began:
        case GestureState::Executing:
        case GestureState::Ended: return -1;
        case GestureState::Possible:
            if (other->InProgress()) verdict = 0;
            break;
        }
    }
    return verdict;
}

// After false the state tells what happened: still Possible means a requirement is open and a
// later update may try again, Failed means this gesture is over.
bool GestureRecognizer::TryBegin() {
    if (_state != GestureState::Possible) return false;
    const int verdict = RequiredFailuresVerdict();
    if (verdict < 0) {
        Fail();
        return false;
    }
    if (verdict == 0) return false;
    if (_system && _system->IsBlocked(*this)) {
        Fail();
        return false;
    }
    SetState(GestureState::Began);
    return true;
}

void GestureRecognizer::Execute() {
    if (IsRunning()) SetState(GestureState::Executing);
}

void GestureRecognizer::End() {
    if (IsRunning()) SetState(GestureState::Ended);
}

void GestureRecognizer::Fail() {
    _pending = false;
    // A running gesture is left alone; it finishes through End or Cancel, so listeners that saw
    // Began do not get Failed.
    if (_state == GestureState::Possible) SetState(GestureState::Failed);
}

void GestureRecognizer::Recognize() {
    if (_state != GestureState::Possible) return;
    const int verdict = RequiredFailuresVerdict();
    if (verdict < 0) {
        Fail();
        return;
    }
    if (verdict == 0) {
        // Its own fingers are done with; new ones belong to whatever comes next.
        _pending = true;
        _tracked.clear();
        _touchesDown = 0;
        return;
    }
    if (_system && _system->IsBlocked(*this)) {
        Fail();
        return;
    }
    SetState(GestureState::Ended);
}

void GestureRecognizer::ResolvePending() {
    if (!_pending || _state != GestureState::Possible) return;
    const int verdict = RequiredFailuresVerdict();
    if (verdict == 0) return;
    // Cleared before SetState, so that listeners and the system no longer see a recognition held
    // back.
    _pending = false;
    SetState(verdict > 0 ? GestureState::Ended : GestureState::Failed);
}

void GestureRecognizer::SetState(GestureState state) {
    auto self = weak_from_this().lock();
    const GestureState previous = _state;
    _state = state;
    // Ended counts as a success only straight from Possible, which is a discrete gesture. A
    // continuous one already beat its competitors at Began.
    const bool succeeded =
        (state == GestureState::Began || state == GestureState::Ended) && previous == GestureState::Possible;
    // Competitors fail before this one's listeners hear of its success, so that a tap held back
    // for the double tap that a drag just beat is reported before the drag; recognizers waiting
    // on this one are decided after its own listeners heard of it.
    if (_system && succeeded) _system->HandleSucceeded(*this);
    OnStateUpdated.Raise(*this);
    // Executing decides nothing for waiting recognizers: the verdict treats it like Began, which
    // was already reported.
    if (_system && state != GestureState::Executing) _system->HandleStateChanged(*this);
}

// Changes the state without raising OnStateUpdated. HandleReset runs last, so a derived class
// finds the base already Possible.
void GestureRecognizer::ResetToPossible() {
    _state = GestureState::Possible;
    _pending = false;
    _delta = Vector2(0.0f);
    HandleReset();
}

void GestureRecognizer::AdvanceTime(double now) {
    // Time matters only before recognition; a running, finished or held-back gesture must not be
    // failed or recognised by a timer.
    if (!_enabled || _state != GestureState::Possible || _pending) return;
    HandleTimeAdvanced(now);
}

// Works on what UpdateFocus saved at its start, so it belongs after that call, as in
// HandleTouches. _previousFocus goes back too, otherwise the next Delta() would be measured from
// the rejected focus.
void GestureRecognizer::KeepPreviousFocus() {
    _focus = _previousFocus = _focusBefore;
    _delta = Vector2(0.0f);
}

void GestureRecognizer::UpdateFocus() {
    _focusBefore = _focus;
    Vector2 sum(0.0f);
    for (const auto& touch : _touches) sum += touch.Position;
    // With no touches the last focus stays, so a tap reported after its fingers lifted still has
    // its place.
    if (!_touches.empty()) _focus = sum / static_cast<float>(_touches.size());
    // With one finger at x 100, a second landing at x 300 moves the centre to 200 though nothing
    // was dragged; the delta is zero, and the next update measures from 200.
    _delta = _touchSetChanged || _touches.empty() ? Vector2(0.0f) : _focus - _previousFocus;
    _previousFocus = _focus;
}

void GestureRecognizer::Feed(const std::vector<const Touch*>& touches, double now) {
    if (!_enabled) return;
    auto self = weak_from_this().lock();

    // Fingers that lifted on the previous update are gone now; so are any Input no longer has.
    const std::size_t before = _tracked.size();
    std::erase_if(_tracked, [&](const Tracked& tracked) {
        if (IsLifting(tracked.Data)) return true;
        return std::none_of(touches.begin(), touches.end(),
                            [&](const Touch* touch) { return touch->FingerId == tracked.Data.FingerId; });
    });
    bool changed = _tracked.size() != before;

    // Done before new touches are taken in, so that a finger landing in this very update can start
    // the next gesture.
    if (IsTerminal(_state) && _tracked.empty()) ResetToPossible();

    bool cancelled = false;
    for (const Touch* touch : touches) {
        auto found = std::find_if(_tracked.begin(), _tracked.end(),
                                  [&](const Tracked& tracked) { return tracked.Data.FingerId == touch->FingerId; });
        if (found != _tracked.end()) {
            found->Data = *touch;
            cancelled = cancelled || touch->Phase == TouchPhase::Canceled;
        } else if (touch->Phase == TouchPhase::Began && !_pending) {
            // Touches in other phases are ignored here, which is how a finger already down stays
            // out until it lifts and presses again.
            _tracked.push_back({*touch});
            changed = true;
        }
    }
    _touchSetChanged = changed;

    _touches.clear();
    _touchesDown = 0;
    _anyLifting = false;
    for (const auto& tracked : _tracked) {
        _touches.push_back(tracked.Data);
        if (IsLifting(tracked.Data))
            _anyLifting = true;
        else
            ++_touchesDown;
    }
    UpdateFocus();
    // The touch list and focus are refreshed even for a finished gesture, but its remaining
    // fingers no longer reach HandleTouches.
    if (_tracked.empty() || IsTerminal(_state) || _pending) return;

    // Acted on after the loop, so listeners see the touches and focus of this update.
    if (cancelled) {
        // The system took a finger away: whatever this was, it is over without a normal end.
        if (IsRunning())
            SetState(GestureState::Cancelled);
        else
            Fail();
        return;
    }
    HandleTouches(now);
}

}  // namespace Kelvo3D::Platform
