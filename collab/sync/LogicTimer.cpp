/*
 * Update turns clock nanoseconds into whole ticks through an accumulator that carries the
 * remainder from one poll to the next. Start must come first; until then, and after Stop, Update
 * returns at once.
 */
#include "collab/sync/LogicTimer.h"

#include <chrono>

namespace Kelvo3D::Collab {

namespace {
std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

LogicTimer::LogicTimer(std::function<void()> action, Clock clock)
    : _action(std::move(action)), _clock(clock ? std::move(clock) : Clock(SteadyNanoseconds)) {}

void LogicTimer::Start() {
    _accumulator = 0.0;
    _lastTime = 0;
    _startTime = _clock();
    _isReady = true;
}

void LogicTimer::Stop() { _isReady = false; }

void LogicTimer::Update() {
    if (!_isReady) return;
    const std::int64_t elapsed = _clock() - _startTime;
    _accumulator += static_cast<double>(elapsed - _lastTime) / 1e9;
    _lastTime = elapsed;
    // The float constant widened, as peers' clients tick: 0.10000000149011612 s.
    const double step = static_cast<double>(FixedDelta);
    // 0.25 s gained in one poll gives two ticks and leaves about 0.05 s for the next.
    while (_accumulator >= step) {
        if (_action) _action();
        _accumulator -= step;
    }
}

}  // namespace Kelvo3D::Collab
