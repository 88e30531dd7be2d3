#pragma once
// Plays short keyframed animations of UI objects by state name: each state is a clip of tracks,
// a track moves one property of one object below the animator (anchored position, scale,
// rotation, opacity, colour or shown/hidden) through keyframes. Triggers start the state of the
// same name, so "fire the trigger X" and "play the state X" are the same request here.
//
// Not a state machine with blend trees: one state plays at a time and a new request replaces it
// at once. Clips advance in OnUpdate by the frame time × Speed (unscaled time when asked), so a
// stepped clock gives exact, repeatable poses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

enum class AnimatedProperty {
    AnchoredPosition,  // RectTransform.AnchoredPosition (x, y)
    Scale,             // local scale (x, y, z)
    Rotation,          // rotation about the screen's normal, degrees (x)
    Alpha,             // CanvasGroup alpha when the object has one, else its Graphic's colour alpha (x)
    Color,             // its Graphic's colour (x, y, z, w)
    Active,            // shown while x >= 0.5 (keys are steps, never blended)
};

struct AnimationKey {
    float Time = 0.0f;  // seconds from the clip's start
    Vector4 Value{0.0f};
};

struct AnimationTrack {
    // Path below the animator's object, names separated by '/'; empty = the animator's object.
    std::string Path;
    AnimatedProperty Property = AnimatedProperty::Scale;
    // Sorted by time; between keys values are blended linearly, outside them held.
    std::vector<AnimationKey> Keys;
};

struct AnimationClip {
    std::string Name;
    float Length = 1.0f;  // seconds; a looping clip wraps here
    bool Loop = false;
    std::vector<AnimationTrack> Tracks;
};

class Animator : public Component {
public:
    float Speed = 1.0f;
    bool UseUnscaledTime = false;

    // Raised once when a non-looping state reaches its end, with the state's name.
    Event<const std::string&> OnStateFinished;

    // Adds or replaces the state named clip.Name.
    void AddState(AnimationClip clip);
    bool HasState(std::string_view name) const;
    // The clip of a state, or null.
    const AnimationClip* GetState(std::string_view name) const { return FindState(name); }

    // Starts `state` from `normalizedTime` (0 = its start, 1 = its end) and poses the objects at
    // once. An unknown state is logged as a warning and changes nothing.
    void Play(std::string_view state, float normalizedTime = 0.0f);
    void SetTrigger(std::string_view name) { Play(name); }
    // Forgets a trigger that has not been acted on yet; triggers act at once here, so there is
    // never one pending and this does nothing. Kept so callers can say what they mean.
    void ResetTrigger(std::string_view) {}
    // Holds the current pose; Play starts again.
    void Stop();

    // A state is playing: a looping one until stopped, a one-shot until its end.
    bool IsPlaying() const { return _playing; }
    const std::string& CurrentState() const { return _current; }
    // Seconds into the current state (wrapped for a loop).
    float Time() const { return static_cast<float>(_time); }

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    const AnimationClip* FindState(std::string_view name) const;
    void Pose(const AnimationClip& clip, float time);

    std::vector<AnimationClip> _states;
    std::string _current;
    // Kept in double so that many small frame steps add up to the clip's end on the frame they
    // should, not one frame late.
    double _time = 0.0;
    bool _playing = false;
    // The frame a state was started in does not advance it: Play in frame N, first step in N + 1.
    std::uint64_t _startFrame = 0;
    double _lastRealTime = 0.0;
};

}  // namespace Kelvo3D::Platform
