#pragma once
// The clocks of one frame, filled by the host before the frame's work runs.

#include <cstdint>

namespace Kelvo3D::Platform {

struct FrameTime {
    double Time = 0.0;        // scaled frame time since start, seconds (stops while paused)
    double RealTime = 0.0;    // unscaled real time since start, seconds
    double WallClock = 0.0;   // monotonic clock, seconds (origin unspecified)
    uint64_t FrameCount = 0;  // frames begun so far, this one included
    double DeltaTime = 0.0;   // scaled duration of the previous frame, seconds
};

}  // namespace Kelvo3D::Platform
