/*
 * Keeps the tweens in a State taken from the current host and advances them from an input hook
 * that the first Current() call installs. Each Step adds a delta to an entry's elapsed time, then
 * applies the eased progress or passes the entry to Finish. A handle holds just an id and looks
 * its entry up on each call, so its calls have no effect once the tween has ended. Value, Fade and
 * Scale are all wrappers that end in Progress.
 */
#include "platform/ui/Tween.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/host/Host.h"

namespace Kelvo3D::Platform {
namespace {

// Frame deltas are sums of binary fractions (0.1 s steps never add up exactly): a tween of
// 0.3 s must end on the third 0.1 s frame, not the fourth.
constexpr double TIME_EPSILON = 1e-9;

// Held by shared_ptr so that a copy of the list keeps an entry alive while callbacks run. An ended
// entry stays in the list with Done set until Step erases it, so lookups and counts have to skip
// it.
struct Entry {
    std::uint64_t Id = 0;
    Ref<HostObject> Target;
    Ref<SceneObject> Owner;  // the target itself, or the object of a component target
    double Duration = 0.0;
    double Delay = 0.0;
    double Elapsed = 0.0;
    Ease Curve = Ease::Linear;
    bool Unscaled = false;
    bool Done = false;
    std::function<void(float)> Apply;
    std::function<void()> Completed;
};

struct State {
    std::vector<std::shared_ptr<Entry>> Entries;
    // Starts at 1 because a default TweenHandle holds 0, which Find rejects.
    std::uint64_t NextId = 1;
    double LastRealTime = 0.0;
    bool Hooked = false;
};

void Step();

State& Current() {
    State& state = Host::Current().State<State>();
    if (!state.Hooked) {
        state.Hooked = true;
        Host& host = Host::Current();
        // Seeded when the hook goes in, so the first real delta does not include the time since
        // startup.
        state.LastRealTime = host.RealtimeSinceStartup();
        host.AddInputHook([] { Step(); });
    }
    return state;
}

std::shared_ptr<Entry> Find(std::uint64_t id) {
    // The host is tested before Current(), which needs one; without a host a handle is just
    // inactive.
    if (id == 0 || !Host::TryCurrent()) return nullptr;
    for (const auto& entry : Current().Entries)
        if (entry->Id == id && !entry->Done) return entry;
    return nullptr;
}

void Finish(Entry& entry, bool complete) {
    if (entry.Done) return;
    // Set before the callbacks, so a Kill from inside Apply or Completed finds the entry ended and
    // cannot finish it twice.
    entry.Done = true;
    if (!complete || !entry.Target) return;
    // Passes 1 whatever the elapsed time, so a tween killed half way with `complete` jumps to its
    // end.
    entry.Apply(1.0f);
    if (entry.Completed) entry.Completed();
}

void Step() {
    State& state = Current();
    Host& host = Host::Current();
    // Measured once, before any callback runs, so all unscaled tweens of this step advance by the
    // same amount.
    const double realDelta = host.RealtimeSinceStartup() - state.LastRealTime;
    state.LastRealTime = host.RealtimeSinceStartup();
    // Tweens made by callbacks during this step start next frame.
    const std::vector<std::shared_ptr<Entry>> running = state.Entries;
    for (const auto& entry : running) {
        // A callback earlier in this loop may have ended the entry, which the copied list still
        // holds.
        if (entry->Done) continue;
        if (!entry->Target) {
            entry->Done = true;
            continue;
        }
        entry->Elapsed += entry->Unscaled ? realDelta : host.DeltaTime();
        // Delay 0.2 and duration 0.3 at 0.1 per frame: frame one gives -0.1 and applies nothing,
        // frame two gives 0 and applies progress 0, and frame five reaches 0.3 and finishes.
        const double active = entry->Elapsed - entry->Delay;
        if (active + TIME_EPSILON < 0.0) continue;
        // The test for a zero duration also protects the division below.
        if (entry->Duration <= 0.0 || active + TIME_EPSILON >= entry->Duration) {
            Finish(*entry, true);
            continue;
        }
        // Within the epsilon `active` can be slightly below zero, hence the max.
        entry->Apply(Evaluate(entry->Curve, static_cast<float>(std::max(0.0, active) / entry->Duration)));
    }
    // Also clears entries that Kill or KillAll ended between frames.
    std::erase_if(state.Entries, [](const std::shared_ptr<Entry>& e) { return e->Done; });
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
        // Both halves give 0.5 at t = 0.5, so the curve has no jump where they meet.
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * std::pow(1.0f - t, 3.0f);
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f;
            constexpr float c3 = c1 + 1.0f;
            // Overshoots before settling: t = 0.5 gives 1 - 0.338 + 0.425, about 1.088, so setters
            // must cope with values past the end.
            return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
        }
    }
    return t;
}

bool TweenHandle::IsActive() const { return Find(_id) != nullptr; }

void TweenHandle::Kill(bool complete) {
    if (auto entry = Find(_id)) Finish(*entry, complete);
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto entry = Find(_id)) entry->Curve = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(double seconds) {
    // Elapsed counts from the tween's first step, delay included, so raising the delay of a
    // running tween moves its progress back by the same time.
    if (auto entry = Find(_id)) entry->Delay = std::max(0.0, seconds);
    return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool unscaled) {
    if (auto entry = Find(_id)) entry->Unscaled = unscaled;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto entry = Find(_id)) entry->Completed = std::move(callback);
    return *this;
}

TweenHandle Tween::Progress(HostObject& target, double duration, std::function<void(float)> apply) {
    State& state = Current();
    auto entry = std::make_shared<Entry>();
    entry->Id = state.NextId++;
    entry->Target = &target;
    // Owner is what lets Kill on a scene object reach tweens whose target is one of its
    // components.
    if (auto* object = dynamic_cast<SceneObject*>(&target)) entry->Owner = object;
    if (auto* component = dynamic_cast<Component*>(&target)) entry->Owner = &component->Object();
    // A negative, infinite or NaN duration counts as 0, so the tween finishes in the first step
    // after its delay has run out.
    entry->Duration = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
    entry->Apply = std::move(apply);
    state.Entries.push_back(entry);
    return TweenHandle(entry->Id);
}

TweenHandle Tween::Value(HostObject& target, float from, float to, double duration, std::function<void(float)> setter) {
    return Progress(target, duration, [from, to, setter = std::move(setter)](float p) {
        // At the end `to` is passed as it is, because from + (to - from) can round to a
        // neighbouring value.
        setter(p >= 1.0f ? to : from + (to - from) * p);
    });
}

TweenHandle Tween::Fade(CanvasGroup& group, float to, double duration) {
    Ref<CanvasGroup> ref(&group);
    // The starting alpha is read when the tween is made, not when its delay ends.
    return Value(group, group.Alpha, to, duration, [ref](float alpha) {
        if (CanvasGroup* g = ref.Get()) g->Alpha = alpha;
    });
}

TweenHandle Tween::Fade(Graphic& graphic, float to, double duration) {
    Ref<Graphic> ref(&graphic);
    return Value(graphic, graphic.Color.w, to, duration, [ref](float alpha) {
        if (Graphic* g = ref.Get()) g->Color.w = alpha;
    });
}

TweenHandle Tween::Scale(Transform& transform, const Vector3& to, double duration) {
    SceneObject& object = transform.Object();
    Ref<SceneObject> ref(&object);
    const Vector3 from = transform.LocalScale();
    return Progress(object, duration, [ref, from, to](float p) {
        if (SceneObject* o = ref.Get()) o->GetTransform().SetLocalScale(p >= 1.0f ? to : from + (to - from) * p);
    });
}

int Tween::Kill(HostObject& target, bool complete) {
    int count = 0;
    // A copy, because Finish may run a callback that adds tweens to the list.
    const auto entries = Current().Entries;
    for (const auto& entry : entries)
        if (!entry->Done && (entry->Target.Get() == &target || entry->Owner.Get() == &target)) {
            Finish(*entry, complete);
            ++count;
        }
    return count;
}

void Tween::KillAll() {
    // Just marks the entries: no end value is set, no callback runs, and the list stays intact for
    // a Step that may be under way.
    for (const auto& entry : Current().Entries) entry->Done = true;
}

bool Tween::IsTweening(const HostObject& target) {
    const auto& entries = Current().Entries;
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return !e->Done && e->Target && e->Target.Get() == &target; });
}

int Tween::ActiveCount() {
    const auto& entries = Current().Entries;
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e->Done; }));
}

}  // namespace Kelvo3D::Platform
