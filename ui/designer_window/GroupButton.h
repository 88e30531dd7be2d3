#pragma once
// The group panel's button: it answers a release, not a press, so a finger that lands on it and
// slides off does nothing. OnClickUp is raised when a press that began on the button ends over it.
// Its look (the group or ungroup sprite) is the image of its child "Icon".

#include "platform/events/Event.h"
#include "platform/ui/PointerHandlers.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class GroupButton : public UI::UIBase, public Platform::PointerDownHandler, public Platform::PointerUpHandler {
public:
    static constexpr const char* ICON_CHILD = "Icon";

    Platform::Event<> OnClickUp;

    void OnPointerDown(const Platform::PointerEventData& event) override;
    void OnPointerUp(const Platform::PointerEventData& event) override;

protected:
    void OnDisable() override { _pressedBy = NO_POINTER; }

private:
    static constexpr int NO_POINTER = -1000;
    int _pressedBy = NO_POINTER;
};

}  // namespace Kelvo3D::UI
