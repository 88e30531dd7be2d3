#pragma once
// One round chip of the palette: a toggle in the palette's group showing a colour or a material's
// icon. Switching it on (by a finger) reports its material type; switching it on from code
// (Select) does not. While hidden it is off, so the palette opens with no stale choice.
//
// Layout: the object holds the Toggle; its child "Fill" is the image tinted with the colour or
// showing the sprite (the object's own first image when there is no such child).

#include <memory>

#include "document/KelvoMaterialType.h"
#include "platform/events/Event.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class MaterialSwatch : public UI::UIBase {
public:
    static constexpr const char* FILL_CHILD = "Fill";

    Platform::Event<Document::KelvoMaterialType> OnClick;

    void Construct(Platform::ToggleGroup& group, Platform::Vector4 colour, Document::KelvoMaterialType id);
    void Construct(Platform::ToggleGroup& group, std::shared_ptr<Platform::Texture> sprite,
                   Document::KelvoMaterialType id);
    // Switches it on without reporting it.
    void Select();
    Document::KelvoMaterialType Id() const { return _id; }
    bool IsOn() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Join(Platform::ToggleGroup& group, Document::KelvoMaterialType id);
    void HandleValueChanged(bool on);

    Document::KelvoMaterialType _id = Document::KelvoMaterialType::Brick;
    bool _isSubscribed = false;
};

}  // namespace Kelvo3D::UI
