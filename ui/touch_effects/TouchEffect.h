#pragma once
// One touch marker on the screen overlay: a white ring under a finger, animated by the marker's
// own animator (states "LongTap", "DoubleTap" and "OneTap"). Tap markers remove themselves once
// their pulse is over; long markers stay until whoever placed them clears them, and are the only
// ones that can be moved. Not a touch receiver: markers never take touches.
//
// A marker lives under a full-screen RectTransform; positions given here are screen pixels
// (origin bottom-left), converted to that parent's canvas units.

#include <string_view>

#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "platform/tasks/Task.h"
#include "ui/touch_effects/EffectType.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Animator;
class SceneObject;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

class TouchEffect : public UI::UIBase {
public:
    // Tap markers are gone this long (frame time) after they were played.
    static constexpr double TAP_LIFETIME = 2.0;
    static constexpr float MARKER_SIZE = 160.0f;  // canvas units, at the 1080 × 1920 reference

    // "LongTap", "DoubleTap" or "OneTap".
    static std::string_view TriggerName(EffectType type);

    // A fresh marker object under `parent` (hidden until played): the ring, its animator with
    // the three states, and this component. Stands for copying a template marker.
    static TouchEffect& CreateMarker(Platform::SceneObject& parent);

    void SetType(EffectType type) { _type = type; }
    EffectType Type() const { return _type; }

    // Becomes a marker of `type`, fires that trigger and, for the tap kinds, removes itself
    // after TAP_LIFETIME.
    void Play(EffectType type);

    // Puts the marker's centre at a screen point (pixels); z is dropped.
    void PlaceAt(const Platform::Vector3& screenPoint);
    // Follows a finger: only a Long marker moves. True when it moved.
    bool MoveTo(const Platform::Vector3& screenPoint);

    Platform::Animator* GetAnimator() const { return _animator.Get(); }

protected:
    void OnCreate() override;

private:
    static Platform::Task<void> DestroyAfter(Platform::Ref<TouchEffect> self, int play, double seconds);

    Platform::Ref<Platform::Animator> _animator;
    EffectType _type = EffectType::OneTap;
    int _plays = 0;
};

}  // namespace Kelvo3D::UI
