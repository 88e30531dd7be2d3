#pragma once
// Passed by value to a coroutine, it lives in the coroutine's frame and counts the frame's
// destruction (moved-from copies do not count), which shows whether a frame was freed.

#include <utility>

namespace Kelvo3D::Platform::Testing {

class FrameProbe {
public:
    explicit FrameProbe(int& freed) : _freed(&freed) {}
    FrameProbe(FrameProbe&& other) noexcept : _freed(std::exchange(other._freed, nullptr)) {}
    FrameProbe& operator=(FrameProbe&&) = delete;
    ~FrameProbe() {
        if (_freed) ++*_freed;
    }

private:
    int* _freed;
};

}  // namespace Kelvo3D::Platform::Testing
