/*
 * Plays keyframed clips on an object and its descendants. Clips are stored by name with their keys
 * sorted; starting one poses it at once, and each later update advances the clock, wraps or ends
 * it, and poses again. Posing samples every track at the clip time and writes the value to the
 * object the track's path finds. The current clip is remembered by name and looked up again on
 * each update.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Platform {
namespace {

// Frame steps such as 0.1 s do not add up exactly in binary; an end this close counts as reached.
constexpr double END_TOLERANCE = 1e-6;

// Needs at least one key, in ascending time order: AddState() sorts them and Pose() skips tracks
// without keys.
Vector4 Sample(const AnimationTrack& track, float time) {
    const auto& keys = track.Keys;
    if (track.Property == AnimatedProperty::Active) {
        // Steps: the last key at or before `time`, the first one before the clip reaches it.
        Vector4 value = keys.front().Value;
        for (const auto& key : keys) {
            if (key.Time > time) break;
            value = key.Value;
        }
        return value;
    }
    if (time <= keys.front().Time) return keys.front().Value;
    if (time >= keys.back().Time) return keys.back().Value;
    // The two returns above leave `time` strictly between the first and last key, so `next` is
    // neither begin nor end and `next - 1` is valid. Where inner keys share a time, the search
    // passes all of them and the last one applies from that moment.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& key) { return t < key.Time; });
    auto previous = next - 1;
    const float span = next->Time - previous->Time;
    // With keys of value 10 at 1.0 s and 20 at 3.0 s, time 1.5 gives t = 0.25 and a value of 12.5.
    const float t = span > 0.0f ? (time - previous->Time) / span : 1.0f;
    return previous->Value + (next->Value - previous->Value) * t;
}

void Apply(SceneObject& target, AnimatedProperty property, const Vector4& value) {
    switch (property) {
        case AnimatedProperty::AnchoredPosition:
            if (auto* rect = target.GetComponent<RectTransform>()) rect->AnchoredPosition = {value.x, value.y};
            break;
        case AnimatedProperty::Scale:
            target.GetTransform().SetLocalScale({value.x, value.y, value.z});
            break;
        case AnimatedProperty::Rotation:
            // A rotation track keeps its angle in x, applied about the z axis.
            target.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, value.x});
            break;
        case AnimatedProperty::Alpha:
            // A CanvasGroup takes precedence; the graphic's own alpha is written only when the
            // object has no group.
            if (auto* group = target.GetComponent<CanvasGroup>())
                group->Alpha = value.x;
            else if (auto* graphic = target.GetComponent<Graphic>())
                graphic->Color.w = value.x;
            break;
        case AnimatedProperty::Color:
            if (auto* graphic = target.GetComponent<Graphic>()) graphic->Color = value;
            break;
        case AnimatedProperty::Active:
            target.SetActive(value.x >= 0.5f);
            break;
    }
}

}  // namespace

void Animator::AddState(AnimationClip clip) {
    // Sampling relies on this order; the stable sort keeps keys with equal times in the order they
    // were given.
    for (auto& track : clip.Tracks)
        std::stable_sort(track.Keys.begin(), track.Keys.end(),
                         [](const AnimationKey& a, const AnimationKey& b) { return a.Time < b.Time; });
    for (auto& state : _states)
        if (state.Name == clip.Name) {
            // If the replaced state is playing, it goes on from the current time with the new
            // clip's tracks.
            state = std::move(clip);
            return;
        }
    _states.push_back(std::move(clip));
}

bool Animator::HasState(std::string_view name) const { return FindState(name) != nullptr; }

const AnimationClip* Animator::FindState(std::string_view name) const {
    for (const auto& state : _states)
        if (state.Name == name) return &state;
    return nullptr;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    const AnimationClip* clip = FindState(state);
    // An unknown name leaves whatever is playing untouched.
    if (!clip) {
        Log::Warning("Animator on '" + Object().Name() + "': no state named '" + std::string(state) + "'");
        return;
    }
    _current = clip->Name;
    // A start of 0.25 in a 4 s clip sets the clock to 1.0 s.
    _time = static_cast<double>(std::clamp(normalizedTime, 0.0f, 1.0f)) * clip->Length;
    _playing = true;
    Host& host = Host::Current();
    // OnUpdate() skips this frame, so the starting pose is not advanced in the frame that set it.
    _startFrame = host.FrameCount();
    _lastRealTime = host.RealtimeSinceStartup();
    Pose(*clip, static_cast<float>(_time));
}

// Keeps the pose and the clock as they are and does not raise OnStateFinished.
void Animator::Stop() { _playing = false; }

void Animator::OnEnable() {
    // Real time that passed while the object was hidden is not part of the clip.
    if (auto* host = Host::TryCurrent()) _lastRealTime = host->RealtimeSinceStartup();
}

void Animator::OnUpdate() {
    Host& host = Host::Current();
    const double realNow = host.RealtimeSinceStartup();
    const double realDelta = realNow - _lastRealTime;
    // Updated before the early return, so time spent stopped does not pile up in the next delta.
    _lastRealTime = realNow;
    if (!_playing || host.FrameCount() == _startFrame) return;
    const AnimationClip* clip = FindState(_current);
    if (!clip) {
        _playing = false;
        return;
    }

    _time += (UseUnscaledTime ? realDelta : host.DeltaTime()) * static_cast<double>(Speed);
    const double length = std::max(0.0, static_cast<double>(clip->Length));
    if (clip->Loop) {
        if (length <= 0.0) {
            _time = 0.0;
        } else {
            _time = std::fmod(_time, length);
            // fmod() keeps the sign, so backward play needs the shift: in a 2 s clip, 2.3 wraps to
            // 0.3 and -0.5 to 1.5.
            if (_time < 0.0) _time += length;
            if (length - _time < END_TOLERANCE) _time = 0.0;
        }
        Pose(*clip, static_cast<float>(_time));
        return;
    }

    // The end depends on direction: the clip's length going forward, zero going backward. Ten
    // steps of 0.1 add up to just under 1.0, which the tolerance still accepts. A backward run
    // must therefore be started with a normalized time above 0, or it ends on its first advance.
    const bool atEnd = Speed >= 0.0f ? _time >= length - END_TOLERANCE : _time <= END_TOLERANCE;
    if (!atEnd) {
        Pose(*clip, static_cast<float>(_time));
        return;
    }
    // Snaps to the exact end, so an overshoot or a tiny shortfall still gives the final pose.
    _time = Speed >= 0.0f ? length : 0.0;
    _playing = false;
    // A handler may start another state (even replace this one's clip), so the name is copied
    // and the pose is set before anyone hears about the end.
    const std::string finished = _current;
    Pose(*clip, static_cast<float>(_time));
    OnStateFinished.Raise(finished);
}

void Animator::Pose(const AnimationClip& clip, float time) {
    for (const auto& track : clip.Tracks) {
        if (track.Keys.empty()) continue;
        SceneObject* target = track.Path.empty() ? &Object() : Object().Find(track.Path);
        // A path that finds no object skips that track only; the others still apply.
        if (!target) continue;
        Apply(*target, track.Property, Sample(track, time));
    }
}

}  // namespace Kelvo3D::Platform
