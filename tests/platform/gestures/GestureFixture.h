#pragma once
// A headless host stepped at 60 frames a second with touches injected through Input, and a log
// of the states a recognizer reports.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/gestures/GestureSystem.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/input/Input.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform::Testing {

constexpr double FRAME = 1.0 / 60.0;

// "Began", "Executing", … in the order the recognizer reported them.
class StateLog {
public:
    explicit StateLog(GestureRecognizer& recognizer)
        : _subscription(recognizer.OnStateUpdated.SubscribeScoped(
              [this](GestureRecognizer& r) { States.push_back(ToString(r.State())); })) {}

    std::vector<std::string> States;

private:
    ScopedSubscription _subscription;
};

// A 1080 × 1920 screen at 160 dpi (one inch is 160 pixels).
class GestureTest : public UiTest {
protected:
    GestureTest() {
        host.GetScreen().Dpi = 160.0f;
        system = &GestureSystem::Current();
    }

    template <typename T>
    std::shared_ptr<T> Make() {
        auto recognizer = std::make_shared<T>();
        system->Add(recognizer);
        return recognizer;
    }

    void Frames(int count = 1) {
        for (int i = 0; i < count; ++i) host.Tick(FRAME);
    }
    void Wait(double seconds) { Frames(static_cast<int>(std::lround(seconds / FRAME))); }

    void Down(int finger, Vector2 at) { ASSERT_TRUE(Input::PressTouch(finger, at)); }
    void Move(int finger, Vector2 to) { ASSERT_TRUE(Input::MoveTouch(finger, to)); }
    void Up(int finger) { ASSERT_TRUE(Input::ReleaseTouch(finger)); }

    // Fingers down together for `holdFrames` frames, then lifted together (the lift shows on the
    // frame after).
    void Tap(const std::vector<Vector2>& fingers, int holdFrames = 2) {
        for (std::size_t f = 0; f < fingers.size(); ++f) Down(static_cast<int>(f), fingers[f]);
        Frames(holdFrames);
        for (std::size_t f = 0; f < fingers.size(); ++f) Up(static_cast<int>(f));
        Frames(1);
    }

    float Inches(float inches) const { return inches * GestureSystem::Dpi(); }

    GestureSystem* system = nullptr;
};

}  // namespace Kelvo3D::Platform::Testing
