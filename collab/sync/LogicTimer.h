#pragma once
// A fixed 0.1 s tick polled once a frame: it runs its action once for every whole FixedDelta of
// wall-clock time since the last poll, so the send rate of continuous moves does not follow the
// frame rate. A long frame runs several ticks in a row. Not a thread: nothing runs between polls.

#include <cstdint>
#include <functional>

namespace Kelvo3D::Collab {

class LogicTimer {
public:
    static constexpr float FramesPerSecond = 10.0f;
    static constexpr float FixedDelta = 0.1f;

    // Nanoseconds of a monotonic clock; tests hand in their own.
    using Clock = std::function<std::int64_t()>;

    explicit LogicTimer(std::function<void()> action, Clock clock = {});

    void Start();
    void Stop();
    // Runs the action once per whole tick elapsed since the previous call.
    void Update();
    bool IsReady() const { return _isReady; }

private:
    std::function<void()> _action;
    Clock _clock;
    double _accumulator = 0.0;
    std::int64_t _startTime = 0;
    std::int64_t _lastTime = 0;
    bool _isReady = false;
};

}  // namespace Kelvo3D::Collab
