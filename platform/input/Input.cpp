/*
 * Turns injected touches into touch data that changes once per input stage. The press, move,
 * release and cancel calls check a finger against Projected and queue a request. RunInputStage,
 * hooked into the host on first use, applies the queue to Live, informs EventSystem and copies the
 * result to Published. Touches, TouchCount and GetTouch therefore show an injected touch only
 * after a stage has run, while IsFingerDown and FingerPosition answer from Projected at once.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Screen.h"
#include "platform/ui/EventSystem.h"

namespace Kelvo3D::Platform {
namespace {

enum class RequestKind { Press, Move, Release, Cancel };

struct Request {
    RequestKind Kind;
    int FingerId;
    Vector2 Position;
};

struct LiveTouch {
    Touch Data;
    double BeganAt = 0.0;
    Vector2 PressPosition{0.0f};
    float FarthestFromPress = 0.0f;
};

struct LastTap {
    bool Valid = false;
    double EndedAt = 0.0;
    Vector2 Position{0.0f};
    int Count = 0;
};

struct State {
    bool Hooked = false;  // into the host's input stage
    std::vector<Request> Queue;
    // Where each finger will be once the queue is applied; the injection calls check against it.
    std::map<int, Vector2> Projected;
    // Working copies, with the press history that decides whether a touch was a tap.
    std::vector<LiveTouch> Live;
    // What readers get. It keeps the previous stage's touches while UI handlers run during a
    // stage.
    std::vector<Touch> Published;
    LastTap PreviousTap;
    Event<> OnTouchesUpdated;
};

void RunInputStage(State& state);

// The state of the current host, made (and the host's input hook registered) on first use, so
// a host that never sees a touch pays nothing.
State& Current() {
    Host& host = Host::Current();
    State& state = host.State<State>();
    if (!state.Hooked) {
        state.Hooked = true;
        // The host owns both the hook and the state, and runs its hooks only while it lives.
        host.AddInputHook([&state] { RunInputStage(state); });
    }
    return state;
}

LiveTouch* FindLive(State& state, int fingerId) {
    for (auto& touch : state.Live)
        if (touch.Data.FingerId == fingerId) return &touch;
    return nullptr;
}

// Converts inches to pixels: a limit of 0.1 inch, for instance, would be 42 pixels at 420 dpi.
float MultiTapDistance() { return Input::MULTI_TAP_DISTANCE_INCHES * Screen::Dpi(); }

// Continues the count when the press follows the previous tap soon enough and close enough. After
// a tap with count 1 such a press gets 2, and if it ends as a tap too, the next gets 3.
int TapCountFor(const State& state, Vector2 position, double now) {
    const LastTap& tap = state.PreviousTap;
    if (tap.Valid && now - tap.EndedAt <= Input::MULTI_TAP_INTERVAL &&
        glm::distance(tap.Position, position) <= MultiTapDistance())
        return tap.Count + 1;
    return 1;
}

void RunInputStage(State& state) {
    const double now = Host::Current().Time();

    // Ended and cancelled touches stay for one stage so that readers see their last phase, and go
    // at the start of the next. This also frees the finger id for a new press.
    state.Live.erase(std::remove_if(state.Live.begin(), state.Live.end(),
                                    [](const LiveTouch& t) {
                                        return t.Data.Phase == TouchPhase::Ended ||
                                               t.Data.Phase == TouchPhase::Canceled;
                                    }),
                     state.Live.end());
    for (auto& touch : state.Live) {
        // A touch with no request in this stage stays at these values; the steps of moves add up
        // from zero.
        touch.Data.Phase = TouchPhase::Stationary;
        touch.Data.DeltaPosition = Vector2(0.0f);
    }

    // UI handlers called below may inject touches of their own; those go after what is queued now.
    std::vector<Request> queue = std::move(state.Queue);
    // A moved-from vector has no guaranteed content, and handlers may push to this one during the
    // loop.
    state.Queue.clear();
    std::vector<Request> deferred;
    std::set<int> deferredFingers;
    std::set<int> changedPhase;  // began, ended or was cancelled this frame
    std::set<int> moved;

    auto defer = [&](const Request& request) {
        deferred.push_back(request);
        deferredFingers.insert(request.FingerId);
    };

    for (const Request& request : queue) {
        // A finger gets at most one phase change per stage, so readers miss none. With press, move
        // and release queued together, the press is applied now and the other two wait; the next
        // stage applies both and publishes Ended with the move's delta. Once one request of a
        // finger is deferred, its later ones must follow to stay in order.
        if (deferredFingers.contains(request.FingerId) || changedPhase.contains(request.FingerId)) {
            defer(request);
            continue;
        }
        LiveTouch* live = FindLive(state, request.FingerId);
        switch (request.Kind) {
        case RequestKind::Press: {
            if (live) {  // cannot happen through the checked injection calls; keep order anyway
                defer(request);
                break;
            }
            LiveTouch touch;
            touch.Data.FingerId = request.FingerId;
            touch.Data.Position = request.Position;
            touch.Data.Phase = TouchPhase::Began;
            touch.Data.TapCount = TapCountFor(state, request.Position, now);
            touch.BeganAt = now;
            touch.PressPosition = request.Position;
            state.Live.push_back(touch);
            changedPhase.insert(request.FingerId);
            EventSystem::PointerDown(request.FingerId, request.Position);
            break;
        }
        case RequestKind::Move: {
            if (!live) break;
            const Vector2 step = request.Position - live->Data.Position;
            live->Data.Position = request.Position;
            // Sums the moves of one stage: from x = 0 to 3 and then to 5 gives 3 + 2 = 5.
            live->Data.DeltaPosition += step;
            // Keeps the maximum, so a finger that strays and comes back to its press position does
            // not count as a tap.
            live->FarthestFromPress =
                std::max(live->FarthestFromPress, glm::distance(live->PressPosition, request.Position));
            // A move to the same place leaves the phase as it is.
            if (step != Vector2(0.0f)) live->Data.Phase = TouchPhase::Moved;
            moved.insert(request.FingerId);
            EventSystem::PointerMove(request.FingerId, request.Position);
            break;
        }
        case RequestKind::Release:
        case RequestKind::Cancel: {
            if (!live) break;
            const bool cancelled = request.Kind == RequestKind::Cancel;
            live->Data.Phase = cancelled ? TouchPhase::Canceled : TouchPhase::Ended;
            changedPhase.insert(request.FingerId);
            const bool wasTap = !cancelled && now - live->BeganAt <= Input::MAX_TAP_DURATION &&
                                live->FarthestFromPress <= MultiTapDistance();
            // A cancel, a long press or a drag clears the previous tap, so the next press counts
            // from 1 again.
            if (wasTap)
                state.PreviousTap = LastTap{true, now, live->PressPosition, live->Data.TapCount};
            else
                state.PreviousTap = LastTap{};
            // A release request carries no position; the last one applied to the touch is used.
            if (cancelled)
                EventSystem::CancelAllPointers();
            else
                EventSystem::PointerUp(request.FingerId, live->Data.Position);
            break;
        }
        }
    }
    // Deferred requests go before those injected by handlers during this stage. If a finger's
    // release was deferred and a handler has pressed it again, the release still comes first.
    deferred.insert(deferred.end(), state.Queue.begin(), state.Queue.end());
    state.Queue = std::move(deferred);

    state.Published.clear();
    for (const auto& touch : state.Live) state.Published.push_back(touch.Data);
    // Raised last so that listeners read this stage's touches, and also when there are none.
    state.OnTouchesUpdated.Raise();
}

}  // namespace

const char* ToString(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

int Input::TouchCount() { return static_cast<int>(Current().Published.size()); }

// The reference holds until the next input stage rebuilds the published list.
const Touch& Input::GetTouch(int index) {
    const auto& touches = Current().Published;
    if (index < 0 || index >= static_cast<int>(touches.size()))
        throw std::out_of_range("Input::GetTouch: no touch " + std::to_string(index) + " (there are " +
                                std::to_string(touches.size()) + ")");
    return touches[static_cast<std::size_t>(index)];
}

const std::vector<Touch>& Input::Touches() { return Current().Published; }

// Checks where the finger will be, not what is published, so a finger can be pressed, released and
// pressed again before a stage runs. The stage spreads those changes over later frames.
bool Input::PressTouch(int fingerId, Vector2 position) {
    State& state = Current();
    if (state.Projected.contains(fingerId)) return false;
    state.Projected[fingerId] = position;
    state.Queue.push_back({RequestKind::Press, fingerId, position});
    return true;
}

bool Input::MoveTouch(int fingerId, Vector2 position) {
    State& state = Current();
    auto found = state.Projected.find(fingerId);
    if (found == state.Projected.end()) return false;
    found->second = position;
    state.Queue.push_back({RequestKind::Move, fingerId, position});
    return true;
}

// Forgets the finger at once, so further moves are refused although the touch stays published
// until the stage has handled the release.
bool Input::ReleaseTouch(int fingerId) {
    State& state = Current();
    if (state.Projected.erase(fingerId) == 0) return false;
    state.Queue.push_back({RequestKind::Release, fingerId, {}});
    return true;
}

bool Input::CancelTouch(int fingerId) {
    State& state = Current();
    if (state.Projected.erase(fingerId) == 0) return false;
    state.Queue.push_back({RequestKind::Cancel, fingerId, {}});
    return true;
}

bool Input::IsFingerDown(int fingerId) { return Current().Projected.contains(fingerId); }

// A finger that is not down gives zero, the same as one at the origin; IsFingerDown tells them
// apart.
Vector2 Input::FingerPosition(int fingerId) {
    const auto& projected = Current().Projected;
    auto found = projected.find(fingerId);
    return found == projected.end() ? Vector2(0.0f) : found->second;
}

Event<>& Input::OnTouchesUpdated() { return Current().OnTouchesUpdated; }

}  // namespace Kelvo3D::Platform
