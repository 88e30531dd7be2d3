#pragma once
// Value animation on the frame clock: a tween moves a value from where it starts to an end value
// over a duration with an easing curve, then calls its completion callback. Tweens are tied to a
// target object: destroying the target ends its tweens silently, Kill(target) ends them on purpose.
//
// Timing is deterministic under the stepped clock: a tween made during frame N first advances in
// frame N + 1, by that frame's delta time (scaled, or real time when asked), and completes — end
// value set exactly, callback called — in the first frame at which its elapsed time reaches
// delay + duration. A zero duration completes in the next frame. Tweens run at the start of the
// frame, before OnUpdate.

#include <cstdint>
#include <functional>

#include "platform/host/Ref.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class CanvasGroup;
class Graphic;
class Transform;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack };

// Eased progress for t in [0, 1]; 0 and 1 map to exactly 0 and 1.
float Evaluate(Ease ease, float t);

// Names one tween; stays safe to use after the tween ended (it is then inactive).
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::uint64_t id) : _id(id) {}

    bool IsActive() const;
    // Ends the tween now; with `complete` the end value is set and the callback runs.
    void Kill(bool complete = false);
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(double seconds);
    TweenHandle& SetUnscaledTime(bool unscaled = true);
    TweenHandle& OnComplete(std::function<void()> callback);
    std::uint64_t Id() const { return _id; }

private:
    std::uint64_t _id = 0;
};

class Tween {
public:
    // Calls `apply` with the eased progress (0 → 1) each frame.
    static TweenHandle Progress(HostObject& target, double duration, std::function<void(float)> apply);
    static TweenHandle Value(HostObject& target, float from, float to, double duration,
                             std::function<void(float)> setter);
    static TweenHandle Fade(CanvasGroup& group, float to, double duration);
    // The graphic's colour alpha.
    static TweenHandle Fade(Graphic& graphic, float to, double duration);
    // The object's local scale; the target is the scene object.
    static TweenHandle Scale(Transform& transform, const Vector3& to, double duration);

    // Ends every tween of the target — given a scene object, also those of its components;
    // answers how many. With `complete` they jump to their ends and call their callbacks.
    static int Kill(HostObject& target, bool complete = false);
    static void KillAll();
    static bool IsTweening(const HostObject& target);
    static int ActiveCount();
};

}  // namespace Kelvo3D::Platform
