#pragma once
// The viewer menu's one field: the name of the Team to watch, and the button that enters it.
// A non-empty name is saved as the Team name before OnClick; an empty one leaves the saved name
// as it was, and that one is joined.

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class CollaborationConnectionPanel : public PanelBase {
public:
    Platform::Event<> OnClick;

    // Wired by the layout before the panel's creation hook runs.
    void SetParts(Platform::InputField& inputField, Platform::Button& button);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleButtonClick();

    Platform::Ref<Platform::InputField> _inputField;
    Platform::Ref<Platform::Button> _button;
    Platform::ScopedSubscription _buttonClick;
};

}  // namespace Kelvo3D::UI
