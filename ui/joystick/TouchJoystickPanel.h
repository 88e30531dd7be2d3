#pragma once
// The Designer's on-screen joystick: left, right and trash buttons whose roles and visibility
// follow the designer's state through the views below (called by the figures controller).
//
// The panel does not drive the figures manager. It writes the Designer::TouchJoystick flags the
// manager polls each frame, and raises OnApplyEditMode / OnCancelEditMode for the controller.
// Its own object stays shown: SetActive shows or hides the left and right buttons only.

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "ui/joystick/JoystickDeleteButton.h"
#include "ui/joystick/TouchJoystickButton.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class TouchJoystickPanel : public UI::PanelBase {
public:
    Platform::Event<> OnApplyEditMode;
    Platform::Event<> OnCancelEditMode;
    // The pressed (or released) button's screen centre, in pixels from the bottom-left, z = 0.
    Platform::Event<Platform::Vector3> OnClick;

    // The three buttons; set by whoever builds the panel, before it is enabled.
    void SetButtons(TouchJoystickButton& left, TouchJoystickButton& right, JoystickDeleteButton& trash);

    void SetEditView();
    void SetDragView(bool showDeleteBtn);
    void SetLiftView();
    void SetRotationView();
    void SetTransformView(bool hasSelected);
    void SetSelectionView();
    void SetDeselectionView();

    using PanelBase::SetActive;
    // Shows or hides the left and right buttons, keeping their roles; the trash button is left as is.
    void SetActive(bool active) override;

    // Throw std::logic_error when the panel was built without its buttons.
    TouchJoystickButton& LeftButton() const;
    TouchJoystickButton& RightButton() const;
    JoystickDeleteButton& DeleteButton() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Guarded: enabling twice must not subscribe twice.
    void AttachHandlers();
    void DetachHandlers();
    void HandleLeftDownOrUp(TouchJoystickType type, bool isDown);
    void HandleRightDownOrUp(TouchJoystickType type, bool isDown);
    void HandleLeftLongHold();
    static void Show(TouchJoystickButton& button, bool shown);
    static Platform::Vector3 PositionOf(const TouchJoystickButton& button);

    Platform::Ref<TouchJoystickButton> _btnLeft;
    Platform::Ref<TouchJoystickButton> _btnRight;
    Platform::Ref<JoystickDeleteButton> _btnDelete;
    Platform::Subscription _leftDownOrUp;
    Platform::Subscription _rightDownOrUp;
    Platform::Subscription _leftLongHold;
    bool _handlersAttached = false;
};

}  // namespace Kelvo3D::UI
