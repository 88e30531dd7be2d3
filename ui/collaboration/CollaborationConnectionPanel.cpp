#include "ui/collaboration/CollaborationConnectionPanel.h"

#include "appservices/PrefStorage.h"

namespace Kelvo3D::UI {

void CollaborationConnectionPanel::SetParts(Platform::InputField& inputField, Platform::Button& button) {
    _inputField = &inputField;
    _button = &button;
    // The layout wires the parts after adding the component, whose creation and enabling already
    // ran: what they would have done with the parts happens now.
    inputField.SetText(AppServices::PrefStorage::RoomName());
    if (IsActiveAndEnabled()) OnEnable();
}

void CollaborationConnectionPanel::OnCreate() {
    PanelBase::OnCreate();
    if (auto* field = _inputField.Get()) field->SetText(AppServices::PrefStorage::RoomName());
}

void CollaborationConnectionPanel::OnEnable() {
    if (auto* button = _button.Get()) _buttonClick = button->OnClick.SubscribeScoped([this] { HandleButtonClick(); });
}

void CollaborationConnectionPanel::OnDisable() { _buttonClick.Reset(); }

void CollaborationConnectionPanel::HandleButtonClick() {
    const auto* field = _inputField.Get();
    if (field && !field->GetText().empty()) AppServices::PrefStorage::SetRoomName(field->GetText());
    OnClick.Raise();
}

}  // namespace Kelvo3D::UI
