#pragma once
// A frame loop with a stepped clock, calling the scheduler in the host's order. The scheduler is
// current for the fixture's whole life, so test bodies run as if inside an update.

#include <cstdint>
#include <functional>

#include "platform/tasks/FrameScheduler.h"

namespace Kelvo3D::Platform::Testing {

enum class FramePhase { Outside, Update, Continuations, LateUpdate, EndOfFrame };

class SteppedFrames {
public:
    FrameScheduler Scheduler;
    double TimeScale = 1.0;

    SteppedFrames() : _current(Scheduler) {}

    // One frame of `dt` real seconds; frame time advances by dt * TimeScale, summed the way a host
    // sums it (so the float error of the sum is part of what is tested).
    void Step(double dt, const std::function<void()>& update = {}) {
        _time.Time += dt * TimeScale;
        _time.RealTime += dt;
        _time.WallClock += dt;
        _time.DeltaTime = dt * TimeScale;
        ++_time.FrameCount;
        Scheduler.BeginFrame(_time);
        _phase = FramePhase::Update;
        if (update) update();
        _phase = FramePhase::Continuations;
        Scheduler.RunContinuations();
        _phase = FramePhase::LateUpdate;
        _phase = FramePhase::EndOfFrame;
        Scheduler.RunEndOfFrame();
        _phase = FramePhase::Outside;
    }
    void Steps(int count, double dt) {
        for (int i = 0; i < count; ++i) Step(dt);
    }

    uint64_t Frame() const { return _time.FrameCount; }
    FramePhase Phase() const { return _phase; }

private:
    ScopedCurrentScheduler _current;
    FrameTime _time;
    FramePhase _phase = FramePhase::Outside;
};

}  // namespace Kelvo3D::Platform::Testing
