#pragma once
// A push button: OnClick when a press that went down on it is released over it, while it is
// interactable. Tints its target graphic as a Selectable.

#include "platform/events/Event.h"
#include "platform/ui/Selectable.h"

namespace Kelvo3D::Platform {

class Button : public Selectable, public PointerClickHandler {
public:
    Event<> OnClick;

    void OnPointerClick(const PointerEventData& event) override;
};

}  // namespace Kelvo3D::Platform
