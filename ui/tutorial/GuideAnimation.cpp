/*
 * Plays a card's one-shot animation on enable and on each press of its play button. Both routes go
 * through Play, which starts the state and leaves PlayOnce waiting in the background for it to
 * end.
 */
#include "ui/tutorial/GuideAnimation.h"

#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

void GuideAnimation::OnEnable() {
    // The flag is set only when a button was found, so a later enable tries again but never
    // subscribes twice.
    if (!_attached)
        if (auto* button = _parts.BtnPlay.Get()) {
            _playSubscription = button->OnClick.Subscribe([this] { Play(); });
            _attached = true;
        }
    Play();
}

void GuideAnimation::OnDisable() {
    if (_attached) {
        if (auto* button = _parts.BtnPlay.Get()) button->OnClick.Unsubscribe(_playSubscription);
        _attached = false;
    }
    if (auto* animation = _parts.Animation.Get()) animation->Stop();
}

void GuideAnimation::Play() {
    Platform::Animator* animation = _parts.Animation.Get();
    if (!animation || !animation->HasState(_parts.State)) return;
    animation->Play(_parts.State);
    Platform::Forget(PlayOnce(this, animation), "GuideAnimation.Play");
}

bool GuideAnimation::IsPlaying() const {
    const Platform::Animator* animation = _parts.Animation.Get();
    return animation && animation->IsPlaying();
}

// Takes Refs because the card or the animator may be destroyed while this is suspended; losing
// either one ends the wait.
Platform::Task<void> GuideAnimation::PlayOnce(Platform::Ref<GuideAnimation> card, Platform::Ref<Platform::Animator> animation) {
    auto stopped = Platform::WaitUntil([card, animation] {
        const Platform::Animator* clip = animation.Get();
        return !card || !clip || !clip->IsPlaying();
    });
    co_await stopped;
    if (Platform::Animator* clip = animation.Get()) clip->Stop();
}

}  // namespace Kelvo3D::UI::DesignerWindowComponent
