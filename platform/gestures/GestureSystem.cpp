#include "platform/gestures/GestureSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/EventSystem.h"

namespace Kelvo3D::Platform {
namespace {

struct State {
    GestureSystem System;
    bool Fed = false;  // by the host's Input
};

bool IsLifting(const Touch& touch) { return touch.Phase == TouchPhase::Ended || touch.Phase == TouchPhase::Canceled; }

// A listener's failure is logged like a component hook's: the other recognizers still get the
// frame, and the input stage goes on.
template <typename Step>
void Guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        Log::Error(std::string("[Gestures] a gesture listener failed: ") + error.what());
    } catch (...) {
        Log::Error("[Gestures] a gesture listener failed with an unknown exception");
    }
}

}  // namespace

GestureSystem::GestureSystem() = default;

GestureSystem::~GestureSystem() {
    for (auto& recognizer : _recognizers) recognizer->_system = nullptr;
}

GestureSystem& GestureSystem::Current() {
    Host& host = Host::Current();
    State& state = host.State<State>();
    if (!state.Fed) {
        state.Fed = true;
        // Input's state is the host's too, so this subscription goes with the host. It feeds only
        // while its own host is current, as the touches and the clock it reads are the current
        // host's.
        Input::OnTouchesUpdated().Subscribe([&host, &state] {
            if (Host::TryCurrent() != &host) return;
            state.System.Process(Input::Touches(), host.RealtimeSinceStartup());
        });
    }
    return state.System;
}

float GestureSystem::Dpi() {
    const float dpi = Host::TryCurrent() ? Screen::Dpi() : 0.0f;
    return std::isfinite(dpi) && dpi > 0.0f ? dpi : FALLBACK_DPI;
}

void GestureSystem::Add(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer || recognizer->_system == this) return;
    if (recognizer->_system) recognizer->_system->Remove(*recognizer);
    // Fingers already down are not this recognizer's: it starts clean.
    recognizer->Detach();
    recognizer->_system = this;
    _recognizers.push_back(std::move(recognizer));
}

bool GestureSystem::Remove(GestureRecognizer& recognizer) {
    auto found = std::find_if(_recognizers.begin(), _recognizers.end(),
                              [&](const auto& entry) { return entry.get() == &recognizer; });
    if (found == _recognizers.end()) return false;
    std::shared_ptr<GestureRecognizer> held = *found;
    // Cancelled while still here, so that its running gesture ends like any other.
    recognizer.Detach();
    _recognizers.erase(std::find(_recognizers.begin(), _recognizers.end(), held));
    recognizer._system = nullptr;
    // Whoever waited for it does not wait for a recognizer that is gone.
    for (const auto& other : std::vector(_recognizers)) other->ResolvePending();
    return true;
}

void GestureSystem::Process(const std::vector<Touch>& touches, double now) {
    std::vector<const Touch*> forRecognizers;
    for (const Touch& touch : touches) {
        if (touch.Phase == TouchPhase::Began && _ignoreTouchesOverUi &&
            EventSystem::IsPointerOverGameObject(touch.FingerId))
            _uiFingers.insert(touch.FingerId);
        const bool ui = _uiFingers.contains(touch.FingerId);
        if (IsLifting(touch)) _uiFingers.erase(touch.FingerId);
        if (!ui) forRecognizers.push_back(&touch);
    }
    std::erase_if(_uiFingers, [&](int finger) {
        return std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.FingerId == finger; });
    });

    // A copy: state handlers may add or remove recognizers meanwhile.
    const std::vector<std::shared_ptr<GestureRecognizer>> order = _recognizers;
    for (const auto& recognizer : order)
        if (recognizer->_system == this) Guarded([&] { recognizer->AdvanceTime(now); });
    for (const auto& recognizer : order)
        if (recognizer->_system == this) Guarded([&] { recognizer->Feed(forRecognizers, now); });
}

void GestureSystem::HandleSucceeded(GestureRecognizer& winner) {
    const std::vector<std::shared_ptr<GestureRecognizer>> others = _recognizers;
    for (const auto& other : others) {
        if (other.get() == &winner || other->_system != this || !other->_enabled) continue;
        if (other->_state != GestureState::Possible || other->_pending) continue;
        if (winner.IsSimultaneousWith(*other) || !winner.FollowsAnyFingerOf(*other)) continue;
        other->Fail();
    }
}

bool GestureSystem::IsBlocked(const GestureRecognizer& candidate) const {
    return std::any_of(_recognizers.begin(), _recognizers.end(), [&](const auto& other) {
        return other.get() != &candidate && other->_enabled && other->IsRunning() &&
               !candidate.IsSimultaneousWith(*other) && candidate.FollowsAnyFingerOf(*other);
    });
}

void GestureSystem::HandleStateChanged(GestureRecognizer& changed) {
    const std::vector<std::shared_ptr<GestureRecognizer>> others = _recognizers;
    for (const auto& other : others)
        if (other.get() != &changed && other->_pending && other->_system == this) other->ResolvePending();
}

}  // namespace Kelvo3D::Platform
