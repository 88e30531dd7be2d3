/*
 * Passes a click of the Button on the same object on as OnClick, with the primitive type set by
 * Construct and the button's screen centre. It listens only between OnEnable and OnDisable.
 */
#include "ui/designer_window/PrimitiveActorButton.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::UI {

void PrimitiveActorButton::Construct(Document::KelvoPrimitiveType type, std::shared_ptr<Platform::Texture> icon) {
    _primitiveActorType = type;
    Platform::SceneObject* iconObject = Object().Find(ICON_CHILD);
    Platform::Image* image = iconObject ? iconObject->GetComponent<Platform::Image>() : GetComponent<Platform::Image>();
    if (image) image->Sprite = std::move(icon);
}

void PrimitiveActorButton::OnEnable() {
    if (auto* button = GetComponent<Platform::Button>()) button->OnClick.Subscribe([this] { HandleClick(); });
}

void PrimitiveActorButton::OnDisable() {
    // Clears the Button's whole listener list, so a handler attached to it by other code goes too.
    if (auto* button = GetComponent<Platform::Button>()) button->OnClick.RemoveAllListeners();
}

void PrimitiveActorButton::HandleClick() {
    const auto* rect = GetComponent<Platform::RectTransform>();
    // Without a rect the position is the origin, and the click is still reported.
    OnClick.Raise(_primitiveActorType, rect ? Platform::Vector3(rect->ScreenCenter(), 0.0f) : Platform::Vector3(0.0f));
}

}  // namespace Kelvo3D::UI
