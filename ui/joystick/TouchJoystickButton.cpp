#include "ui/joystick/TouchJoystickButton.h"

#include <algorithm>
#include <utility>

#include "platform/host/SceneManager.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::UI {

using Platform::CancellationSource;
using Platform::CancellationToken;
using Platform::Ref;
using Platform::Task;

void TouchJoystickButton::SetJoystickType(TouchJoystickType type) {
    // A switch left on when the button stops being a switch would keep the gizmo wanted for the
    // next selection, and that selection's first press would turn it off instead of on.
    const bool switchLeftOn = _joystickType == TouchJoystickType::Rotate && type != TouchJoystickType::Rotate &&
                              _rotateState;
    _joystickType = type;
    ShowIcon(type);
    if (switchLeftOn) {
        _rotateState = false;
        OnDownOrUp.Raise(TouchJoystickType::Rotate, false);
    }
}

void TouchJoystickButton::SetIcons(std::vector<IconData> icons) {
    _icons = std::move(icons);
    ShowIcon(_joystickType);
}

void TouchJoystickButton::SetOuterImage(Platform::Image& image) {
    _outerImage = &image;
    ShowIcon(_joystickType);
}

std::shared_ptr<Platform::Texture> TouchJoystickButton::IconOf(TouchJoystickType type) const {
    const auto it = std::find_if(_icons.begin(), _icons.end(), [type](const IconData& d) { return d.JoystickType == type; });
    return it == _icons.end() ? nullptr : it->Icon;
}

void TouchJoystickButton::ShowIcon(TouchJoystickType type) {
    if (Platform::Image* image = _outerImage.Get()) image->Sprite = IconOf(type);
}

void TouchJoystickButton::OnPointerDown(const Platform::PointerEventData&) { PointerDown(); }
void TouchJoystickButton::OnPointerUp(const Platform::PointerEventData&) { PointerUp(); }
void TouchJoystickButton::OnPointerEnter(const Platform::PointerEventData&) {
    // An enter supersedes an exit still waiting for its frame: the finger is over the button now.
    ++_enterCount;
    HandleEnterOrExit(true);
}
void TouchJoystickButton::OnPointerExit(const Platform::PointerEventData&) { PointerExit(); }

void TouchJoystickButton::PointerDown() {
    _isHeld = true;
    const TouchJoystickType role = _joystickType;
    switch (role) {
        case TouchJoystickType::Rotate:
            _rotateState = !_rotateState;
            if (_rotateState)
                // Listeners of the press may refresh the view (and its icon) this frame; the
                // "on" icon goes up after them.
                Platform::Forget(ShowApplyIconNextFrame(this), "TouchJoystickButton.ShowApplyIcon");
            else
                ShowIcon(TouchJoystickType::Rotate);
            OnDownOrUp.Raise(TouchJoystickType::Rotate, _rotateState);
            return;
        case TouchJoystickType::Apply:
        case TouchJoystickType::Cancel:
            OnDownOrUp.Raise(role, true);
            return;
        default:
            _heldMomentary = true;
            StartGrowAnimation();
            StartLongHold();
            OnDownOrUp.Raise(role, true);
            return;
    }
}

void TouchJoystickButton::PointerUp() {
    _isHeld = false;
    const bool heldMomentary = std::exchange(_heldMomentary, false);
    const TouchJoystickType role = _joystickType;
    switch (role) {
        case TouchJoystickType::Rotate:
            // A plain press whose role turned into the switch while it was held still ends as a
            // plain press: otherwise the button stays enlarged and its flag stays down.
            if (heldMomentary) {
                StartShrinkAnimation();
                StopLongHold();
                OnDownOrUp.Raise(TouchJoystickType::Default, false);
            }
            return;
        case TouchJoystickType::Apply:
        case TouchJoystickType::Cancel:
            OnDownOrUp.Raise(role, false);
            return;
        default:
            StartShrinkAnimation();
            StopLongHold();
            OnDownOrUp.Raise(role, false);
            return;
    }
}

void TouchJoystickButton::PointerExit() { Platform::Forget(ExitNextFrame(this), "TouchJoystickButton.Exit"); }

void TouchJoystickButton::HandleEnterOrExit(bool isEnter) { OnEnterOrExit.Raise(_joystickType, isEnter); }

void TouchJoystickButton::OnDisable() {
    // A hidden button can no longer be released by the finger, so hiding it releases it. Only a
    // press it really took: a synthetic release of an untouched apply or cancel button would
    // apply or cancel an edit nobody asked for.
    if (_isHeld) PointerUp();
    PointerExit();
}

void TouchJoystickButton::OnDestroy() {
    _cancelAnimation.Cancel();
    _cancelLongHold.Cancel();
}

void TouchJoystickButton::StartGrowAnimation() { StartAnimation(MAX_INNER_IMAGE_ANIMATION_SIZE); }
void TouchJoystickButton::StartShrinkAnimation() { StartAnimation(MIN_INNER_IMAGE_ANIMATION_SIZE); }

void TouchJoystickButton::StartAnimation(float target) {
    _cancelAnimation.Cancel();
    _cancelAnimation = CancellationSource();
    Platform::Forget(Animate(this, target, _cancelAnimation.Token()), "TouchJoystickButton.Animate");
}

void TouchJoystickButton::StartLongHold() {
    _cancelLongHold.Cancel();
    _cancelLongHold = CancellationSource();
    Platform::Forget(WaitLongHold(this, _cancelLongHold.Token()), "TouchJoystickButton.LongHold");
}

void TouchJoystickButton::StopLongHold() { _cancelLongHold.Cancel(); }

Task<> TouchJoystickButton::Animate(Ref<TouchJoystickButton> self, float target, CancellationToken token) {
    Platform::Image* image = self ? self->_outerImage.Get() : nullptr;
    if (!image) co_return;
    // Summed frame times drift by rounding; the animation ends in the frame that reaches its
    // duration to within that drift, not one frame later.
    constexpr double END_TOLERANCE = 1e-6;
    float scale = image->GetTransform().LocalScale().x;
    double elapsed = 0.0;
    while (true) {
        elapsed += Platform::Time::DeltaTime();
        const bool done = elapsed >= ANIMATION_TIME - END_TOLERANCE;
        const float fraction = done ? 1.0f : static_cast<float>(elapsed / ANIMATION_TIME);
        scale = scale + (target - scale) * fraction;
        image->GetTransform().SetLocalScale(Platform::Vector3(scale));
        if (done) co_return;
        auto wait = Platform::NextFrame(token);
        co_await wait;
        if (!self) co_return;
        image = self->_outerImage.Get();
        if (!image) co_return;
    }
}

Task<> TouchJoystickButton::WaitLongHold(Ref<TouchJoystickButton> self, CancellationToken token) {
    auto wait = Platform::Delay(HOLDING_TIME, token);
    co_await wait;
    if (self) self->OnLongHold.Raise();
}

Task<> TouchJoystickButton::ShowApplyIconNextFrame(Ref<TouchJoystickButton> self) {
    auto wait = Platform::NextFrame();
    co_await wait;
    // A second press or a new role within the frame has already put up the right icon.
    if (self && self->_rotateState && self->_joystickType == TouchJoystickType::Rotate)
        self->ShowIcon(TouchJoystickType::Apply);
}

Task<> TouchJoystickButton::ExitNextFrame(Ref<TouchJoystickButton> self) {
    const std::uint64_t enters = self ? self->_enterCount : 0;
    auto wait = Platform::NextFrame();
    co_await wait;
    if (self && self->_enterCount == enters) self->HandleEnterOrExit(false);
}

}  // namespace Kelvo3D::UI
