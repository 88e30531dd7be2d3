#pragma once
// Base of the widgets a user operates (Button, Toggle, InputField): an Interactable flag that
// canvas groups can override, hover and press tracking, and the colour tint of a target graphic
// for normal, highlighted, pressed and disabled states.

#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"

namespace Kelvo3D::Platform {

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public Component,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public SelectHandler {
public:
    bool Interactable = true;
    Ref<Graphic> TargetGraphic;  // null: the first graphic on this object
    Vector4 NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 HighlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Vector4 PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Vector4 DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Own flag, active and enabled, and no canvas group above that forbids interaction.
    bool IsInteractable() const;
    bool IsHovered() const { return _hovered > 0; }
    bool IsPressed() const { return _pressed > 0; }
    bool IsSelected() const { return _selected; }
    SelectionState CurrentState() const;

    void OnPointerEnter(const PointerEventData& event) override;
    void OnPointerExit(const PointerEventData& event) override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    void OnEnable() override { ApplyTint(); }
    void OnDisable() override;
    void OnLateUpdate() override { ApplyTint(); }
    void ApplyTint();
    Graphic* ResolvedTarget() const;

private:
    int _hovered = 0;  // pointers over it
    int _pressed = 0;  // pointers pressing it
    bool _selected = false;
};

}  // namespace Kelvo3D::Platform
