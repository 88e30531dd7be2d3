#pragma once
// One card of the guide panel: a gesture animation that plays once whenever the card is shown,
// and a play button that plays it again.

#include <string>

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

class GuideAnimation : public Platform::Component {
public:
    // Wired by the layout.
    struct Parts {
        Platform::Ref<Platform::Button> BtnPlay;
        Platform::Ref<Platform::Animator> Animation;
        std::string State;  // the one-shot state of Animation
    };
    void SetParts(Parts parts) { _parts = std::move(parts); }

    // Plays the animation from its start; it stops at its end.
    void Play();
    bool IsPlaying() const;
    Platform::Animator* Animation() const { return _parts.Animation.Get(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static Platform::Task<void> PlayOnce(Platform::Ref<GuideAnimation> card, Platform::Ref<Platform::Animator> animation);

    Parts _parts;
    Platform::Subscription _playSubscription{};
    bool _attached = false;
};

}  // namespace Kelvo3D::UI::DesignerWindowComponent
