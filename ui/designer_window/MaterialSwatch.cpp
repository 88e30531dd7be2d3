/*
 * Gives a toggle its colour or sprite and reports its material type when it is switched on. Both
 * Construct overloads go through Join, which stores the type and enters the group, and then dress
 * the fill image. OnEnable connects the toggle to HandleValueChanged, and OnDisable disconnects it
 * and switches it off.
 */
#include "ui/designer_window/MaterialSwatch.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"

namespace Kelvo3D::UI {
namespace {

// A child of that name without an image gives null; the object's own image is used only when the
// child itself is absent.
Platform::Image* FillOf(const Platform::SceneObject& object) {
    Platform::SceneObject* fill = object.Find(MaterialSwatch::FILL_CHILD);
    return fill ? fill->GetComponent<Platform::Image>() : object.GetComponent<Platform::Image>();
}

}  // namespace

void MaterialSwatch::Join(Platform::ToggleGroup& group, Document::KelvoMaterialType id) {
    _id = id;
    if (auto* toggle = GetComponent<Platform::Toggle>()) toggle->SetGroup(&group);
}

void MaterialSwatch::Construct(Platform::ToggleGroup& group, Platform::Vector4 colour, Document::KelvoMaterialType id) {
    Join(group, id);
    // The fill keeps the layout's sprite (the chip's shape) and takes the colour as its tint.
    if (Platform::Image* fill = FillOf(Object())) fill->Color = colour;
}

void MaterialSwatch::Construct(Platform::ToggleGroup& group, std::shared_ptr<Platform::Texture> sprite,
                               Document::KelvoMaterialType id) {
    Join(group, id);
    if (Platform::Image* fill = FillOf(Object())) {
        fill->Sprite = std::move(sprite);
        // White leaves the sprite's own colours unchanged and replaces a tint set by an earlier
        // colour Construct.
        fill->Color = Platform::Vector4(1.0f);
    }
}

void MaterialSwatch::Select() {
    if (auto* toggle = GetComponent<Platform::Toggle>()) toggle->SetIsOnWithoutNotify(true);
}

bool MaterialSwatch::IsOn() const {
    const auto* toggle = GetComponent<Platform::Toggle>();
    return toggle && toggle->IsOn();
}

void MaterialSwatch::OnEnable() {
    if (_isSubscribed) return;
    auto* toggle = GetComponent<Platform::Toggle>();
    if (!toggle) return;
    _isSubscribed = true;
    toggle->OnValueChanged.Subscribe([this](bool on) { HandleValueChanged(on); });
}

void MaterialSwatch::OnDisable() {
    auto* toggle = GetComponent<Platform::Toggle>();
    if (!toggle) return;
    _isSubscribed = false;
    // Takes every listener off the toggle, not just this one, so other code should listen to
    // OnClick of the swatch instead.
    toggle->OnValueChanged.RemoveAllListeners();
    toggle->SetIsOnWithoutNotify(false);
}

void MaterialSwatch::HandleValueChanged(bool on) {
    // Switching off is not reported, so moving the choice from one chip to another does not also
    // announce the old material.
    if (on) OnClick.Raise(_id);
}

}  // namespace Kelvo3D::UI
