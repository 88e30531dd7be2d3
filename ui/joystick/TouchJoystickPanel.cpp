/*
 * Translates the two main buttons' events into shared TouchJoystick flags or edit-mode events,
 * depending on the role sent with each event. Subscriptions live only while the panel is enabled
 * and both buttons are set. The view methods assign roles first and visibility second, and both
 * steps can raise button events that come straight back into the handlers here: a role change can
 * switch rotation off, and hiding a held button releases it.
 */
#include "ui/joystick/TouchJoystickPanel.h"

#include <stdexcept>

#include "designer/TouchJoystick.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::UI {

using Designer::TouchJoystick;

void TouchJoystickPanel::SetButtons(TouchJoystickButton& left, TouchJoystickButton& right, JoystickDeleteButton& trash) {
    // Must run before the references change, because the stored subscriptions belong to the old
    // buttons' events.
    DetachHandlers();
    _btnLeft = &left;
    _btnRight = &right;
    _btnDelete = &trash;
    // Built outside a resource, the panel may already be enabled.
    if (IsActiveAndEnabled()) AttachHandlers();
}

TouchJoystickButton& TouchJoystickPanel::LeftButton() const {
    if (!_btnLeft) throw std::logic_error("TouchJoystickPanel: no left button");
    return *_btnLeft;
}
TouchJoystickButton& TouchJoystickPanel::RightButton() const {
    if (!_btnRight) throw std::logic_error("TouchJoystickPanel: no right button");
    return *_btnRight;
}
JoystickDeleteButton& TouchJoystickPanel::DeleteButton() const {
    if (!_btnDelete) throw std::logic_error("TouchJoystickPanel: no trash button");
    return *_btnDelete;
}

void TouchJoystickPanel::OnEnable() { AttachHandlers(); }
void TouchJoystickPanel::OnDisable() { DetachHandlers(); }

void TouchJoystickPanel::AttachHandlers() {
    // The trash button is not needed here, since nothing subscribes to it. With either main button
    // absent the flag stays false, so a later SetButtons or enable can still attach.
    if (_handlersAttached || !_btnLeft || !_btnRight) return;
    _handlersAttached = true;
    // The lambdas capture this, so they must be unsubscribed while the panel still exists;
    // OnDisable does that.
    _leftDownOrUp = _btnLeft->OnDownOrUp.Subscribe([this](TouchJoystickType type, bool isDown) { HandleLeftDownOrUp(type, isDown); });
    _rightDownOrUp = _btnRight->OnDownOrUp.Subscribe([this](TouchJoystickType type, bool isDown) { HandleRightDownOrUp(type, isDown); });
    _leftLongHold = _btnLeft->OnLongHold.Subscribe([this] { HandleLeftLongHold(); });
}

void TouchJoystickPanel::DetachHandlers() {
    if (!_handlersAttached) return;
    _handlersAttached = false;
    if (_btnLeft) {
        _btnLeft->OnDownOrUp.Unsubscribe(_leftDownOrUp);
        _btnLeft->OnLongHold.Unsubscribe(_leftLongHold);
    }
    if (_btnRight) _btnRight->OnDownOrUp.Unsubscribe(_rightDownOrUp);
    _leftDownOrUp = _rightDownOrUp = _leftLongHold = {};
}

void TouchJoystickPanel::HandleLeftDownOrUp(TouchJoystickType type, bool isDown) {
    OnClick.Raise(PositionOf(*_btnLeft));
    // Cancel leaves the flags alone. If a listener changes the role during the press, the release
    // arrives under the new role and takes the flag path below.
    if (type == TouchJoystickType::Cancel) {
        OnCancelEditMode.Raise();
        return;
    }
    TouchJoystick::SetLeftButtonDown(isDown);
    // The long-hold flag is set by the timer during a press, so the release has to clear it along
    // with the down flag.
    if (!isDown) TouchJoystick::SetLeftButtonLongHold(false);
}

void TouchJoystickPanel::HandleRightDownOrUp(TouchJoystickType type, bool isDown) {
    OnClick.Raise(PositionOf(*_btnRight));
    if (type == TouchJoystickType::Apply) {
        OnApplyEditMode.Raise();
        return;
    }
    // For Rotate, isDown is the switch state, not the finger. The first press sets the flag,
    // lifting the finger sends nothing, and the second press clears it.
    TouchJoystick::SetRightButtonDown(isDown);
}

void TouchJoystickPanel::HandleLeftLongHold() { TouchJoystick::SetLeftButtonLongHold(true); }

Platform::Vector3 TouchJoystickPanel::PositionOf(const TouchJoystickButton& button) {
    if (const auto* rect = button.Object().GetComponent<Platform::RectTransform>())
        return Platform::Vector3(rect->ScreenCenter(), 0.0f);
    return Platform::Vector3(0.0f);
}

void TouchJoystickPanel::Show(TouchJoystickButton& button, bool shown) { button.Object().SetActive(shown); }

void TouchJoystickPanel::SetEditView() {
    LeftButton().SetJoystickType(TouchJoystickType::Cancel);
    // If the right button was a Rotate switch left on, this call raises (Rotate, false), which
    // clears the right flag before edit mode shows.
    RightButton().SetJoystickType(TouchJoystickType::Apply);
    Show(LeftButton(), true);
    Show(RightButton(), true);
    Show(DeleteButton(), false);
}

void TouchJoystickPanel::SetDragView(bool showDeleteBtn) {
    // A drag started with the left button held duplicates; the finger still holds that button.
    Show(LeftButton(), TouchJoystick::LeftButtonDown());
    // The role is not touched, so a Rotate switch that is on stays on through the drag.
    Show(RightButton(), false);
    Show(DeleteButton(), showDeleteBtn);
}

void TouchJoystickPanel::SetLiftView() {
    LeftButton().SetJoystickType(TouchJoystickType::Duplicate);
    Show(LeftButton(), true);
    Show(RightButton(), false);
    Show(DeleteButton(), false);
}

void TouchJoystickPanel::SetRotationView() {
    RightButton().SetJoystickType(TouchJoystickType::Rotate);
    // If the left button is held, hiding it triggers its release, which also clears the left down
    // and long-hold flags.
    Show(LeftButton(), false);
    Show(RightButton(), true);
    Show(DeleteButton(), false);
}

void TouchJoystickPanel::SetTransformView(bool hasSelected) {
    LeftButton().SetJoystickType(hasSelected ? TouchJoystickType::Duplicate : TouchJoystickType::Default);
    RightButton().SetJoystickType(hasSelected ? TouchJoystickType::Rotate : TouchJoystickType::Default);
    Show(LeftButton(), true);
    Show(RightButton(), true);
    Show(DeleteButton(), false);
}

void TouchJoystickPanel::SetSelectionView() {
    LeftButton().SetJoystickType(TouchJoystickType::Duplicate);
    RightButton().SetJoystickType(TouchJoystickType::Rotate);
    Show(LeftButton(), true);
    Show(RightButton(), true);
    Show(DeleteButton(), false);
}

void TouchJoystickPanel::SetDeselectionView() {
    // Roles are reset before hiding on purpose. A held Cancel or Apply button hidden in its old
    // role would raise its edit-mode event on the forced release; as Default it only clears its
    // flag.
    LeftButton().SetJoystickType(TouchJoystickType::Default);
    RightButton().SetJoystickType(TouchJoystickType::Default);
    Show(LeftButton(), false);
    Show(RightButton(), false);
    Show(DeleteButton(), false);
}

void TouchJoystickPanel::SetActive(bool active) {
    Show(LeftButton(), active);
    Show(RightButton(), active);
    CallActivation(active);
}

}  // namespace Kelvo3D::UI
