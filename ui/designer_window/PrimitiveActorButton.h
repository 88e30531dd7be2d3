#pragma once
// One of the figure panel's round "create a primitive" buttons: knows which solid it makes and
// reports a click with that solid and its own screen centre. It sits on the object of the Button
// it listens to; the icon is the image of its child "Icon" (or its own image when it has none).

#include <memory>

#include "document/KelvoPrimitiveType.h"
#include "platform/events/Event.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class PrimitiveActorButton : public UI::UIBase {
public:
    static constexpr const char* ICON_CHILD = "Icon";

    Platform::Event<Document::KelvoPrimitiveType, Platform::Vector3> OnClick;

    // Sets the icon (null leaves the image empty) and the solid.
    void Construct(Document::KelvoPrimitiveType type, std::shared_ptr<Platform::Texture> icon);
    Document::KelvoPrimitiveType Type() const { return _primitiveActorType; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleClick();

    Document::KelvoPrimitiveType _primitiveActorType = Document::KelvoPrimitiveType::Cube;
};

}  // namespace Kelvo3D::UI
