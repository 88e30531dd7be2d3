#pragma once
// One round button of the on-screen joystick. Its role (TouchJoystickType) decides what a press
// means: momentary roles (Default, Duplicate, Delete) grow while held and report a long hold;
// Rotate is an on/off switch; Apply and Cancel report press and release only. The button tells
// listeners through its events and knows nothing of the figures manager or the panel.
//
// The role is read at the moment of each pointer event, so a button whose role its own press
// changed (cancel → duplicate) treats the release in its new role.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/render/Texture.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "ui/joystick/TouchJoystickType.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class TouchJoystickButton : public UI::UIBase,
                            public Platform::PointerDownHandler,
                            public Platform::PointerUpHandler,
                            public Platform::PointerEnterHandler,
                            public Platform::PointerExitHandler {
public:
    struct IconData {
        TouchJoystickType JoystickType = TouchJoystickType::Default;
        std::shared_ptr<Platform::Texture> Icon;
    };

    static constexpr float HOLDING_TIME = 2.0f;
    static constexpr float ANIMATION_TIME = 0.15f;
    static constexpr float MIN_INNER_IMAGE_ANIMATION_SIZE = 1.0f;
    static constexpr float MAX_INNER_IMAGE_ANIMATION_SIZE = 1.4f;

    // (role at the moment of the event, pressed) — for Rotate: (Rotate, the new on/off state).
    Platform::Event<TouchJoystickType, bool> OnDownOrUp;
    Platform::Event<TouchJoystickType, bool> OnEnterOrExit;
    // The press of a momentary role has lasted HOLDING_TIME.
    Platform::Event<> OnLongHold;

    // Stores the role and shows its icon on the outer image (no icon when the role has none).
    void SetJoystickType(TouchJoystickType type);
    TouchJoystickType JoystickType() const { return _joystickType; }
    // On/off of the Rotate role; kept when the role changes.
    bool RotateState() const { return _rotateState; }
    // True from a press the button took until its release (or until it is disabled).
    bool IsHeld() const { return _isHeld; }

    void SetIcons(std::vector<IconData> icons);
    // The image that shows the role's icon and that the press animation scales.
    void SetOuterImage(Platform::Image& image);
    Platform::Image* OuterImage() const { return _outerImage.Get(); }

    void OnPointerDown(const Platform::PointerEventData& event) override;
    void OnPointerUp(const Platform::PointerEventData& event) override;
    void OnPointerEnter(const Platform::PointerEventData& event) override;
    void OnPointerExit(const Platform::PointerEventData& event) override;

protected:
    // Called with true on enter and with false one frame after an exit.
    virtual void HandleEnterOrExit(bool isEnter);

    // Scale the outer image towards MAX / MIN over ANIMATION_TIME, cancelling a running one.
    void StartGrowAnimation();
    void StartShrinkAnimation();

    void OnDisable() override;
    void OnDestroy() override;

private:
    void PointerDown();
    void PointerUp();
    void PointerExit();
    void StartAnimation(float target);
    void StartLongHold();
    void StopLongHold();
    std::shared_ptr<Platform::Texture> IconOf(TouchJoystickType type) const;
    void ShowIcon(TouchJoystickType type);

    static Platform::Task<> Animate(Platform::Ref<TouchJoystickButton> self, float target,
                                    Platform::CancellationToken token);
    static Platform::Task<> WaitLongHold(Platform::Ref<TouchJoystickButton> self, Platform::CancellationToken token);
    static Platform::Task<> ShowApplyIconNextFrame(Platform::Ref<TouchJoystickButton> self);
    static Platform::Task<> ExitNextFrame(Platform::Ref<TouchJoystickButton> self);

    std::vector<IconData> _icons;
    Platform::Ref<Platform::Image> _outerImage;
    TouchJoystickType _joystickType = TouchJoystickType::Default;
    Platform::CancellationSource _cancelAnimation;
    Platform::CancellationSource _cancelLongHold;
    bool _rotateState = false;
    bool _isHeld = false;
    // Whether the press now held grew the button and waits for its long hold.
    bool _heldMomentary = false;
    std::uint64_t _enterCount = 0;
};

}  // namespace Kelvo3D::UI
