/*
 * Makes one button per entry of a fixed table of solids and passes on what those buttons and the
 * palette report. OnCreate fills the button list from the layout's template, and OnEnable then
 * subscribes to that list, so creation has to come first. Clicks are re-raised as the panel's own
 * events with type and position unchanged. The mode setters all go through SetViews, which
 * switches the three views together.
 */
#include "ui/designer_window/FigureActorPanel.h"

#include <stdexcept>

#include "platform/host/Log.h"
#include "ui/icons/SpriteAsset.h"

namespace Kelvo3D::UI {

using Document::KelvoPrimitiveType;

// Row order is button order, since OnCreate walks this table from top to bottom. Name becomes the
// button object's name, while IconName is appended to ICON_FOLDER to find the sprite.
const std::vector<FigureActorPanel::PrimitiveEntry>& FigureActorPanel::Primitives() {
    static const std::vector<PrimitiveEntry> entries = {
        {KelvoPrimitiveType::Cube, "cube", "primitive-cube"},
        {KelvoPrimitiveType::Sphere, "sphere", "primitive-sphere"},
        {KelvoPrimitiveType::Cylinder, "cylinder", "primitive-cylinder"},
        {KelvoPrimitiveType::Cone, "cone", "primitive-cone"},
        {KelvoPrimitiveType::Torus, "torus", "primitive-torus"},
    };
    return entries;
}

void FigureActorPanel::OnCreate() {
    PanelBase::OnCreate();
    Platform::SceneObject* container = _parts.PrimitiveActorButtonsContainer.Get();
    if (!container || !_parts.PrimitiveActorButtonTemplate) {
        Platform::Log::Error("FigureActorPanel: the layout gave no button container or template");
        return;
    }
    for (const PrimitiveEntry& entry : Primitives()) {
        Platform::SceneObject& object = _parts.PrimitiveActorButtonTemplate(*container, entry.Name);
        auto* button = object.GetComponent<PrimitiveActorButton>();
        if (!button) {
            Platform::Log::Error("FigureActorPanel: button template made no PrimitiveActorButton");
            // Skipping one button keeps the others usable, but the list can then be shorter than
            // Primitives(), so an index into one need not match the other.
            continue;
        }
        button->Construct(entry.Type, LoadSprite(std::string(ICON_FOLDER) + entry.IconName));
        _primitiveActorButtons.emplace_back(button);
    }
}

void FigureActorPanel::OnEnable() {
    // Cleared first so that a repeated enable cannot leave two subscriptions on one button, which
    // would raise each click twice.
    _subscriptions.clear();
    if (FigureSurfacePalette* palette = _parts.Palette.Get())
        _subscriptions.push_back(palette->OnMaterialChanged.SubscribeScoped(
            [this](Document::KelvoMaterialType type, Platform::Vector3 position) { OnMaterial.Raise(type, position); }));
    for (const auto& ref : _primitiveActorButtons)
        if (PrimitiveActorButton* button = ref.Get())
            _subscriptions.push_back(button->OnClick.SubscribeScoped(
                [this](KelvoPrimitiveType type, Platform::Vector3 position) {
                    OnCreatePrimitiveActor.Raise(type, position);
                }));
}

// Releasing the scoped subscriptions stops forwarding while the panel is disabled; OnEnable makes
// them afresh.
void FigureActorPanel::OnDisable() { _subscriptions.clear(); }

FigureSurfacePalette& FigureActorPanel::Palette() const {
    if (FigureSurfacePalette* palette = _parts.Palette.Get()) return *palette;
    throw std::logic_error("FigureActorPanel: the layout has no surface palette");
}

// Does nothing without a palette, unlike Palette(), which throws.
void FigureActorPanel::SelectMaterialSwatch(Document::KelvoMaterialType materialType) {
    if (FigureSurfacePalette* palette = _parts.Palette.Get()) palette->SelectSwatch(materialType);
}

// Each view is checked on its own, so a layout lacking one still switches the others. The palette
// goes through its own SetActive, which also adjusts its toggle group around showing and hiding.
void FigureActorPanel::SetViews(bool palette, bool buttons, bool background) {
    if (FigureSurfacePalette* surface = _parts.Palette.Get()) surface->SetActive(palette);
    if (Platform::SceneObject* container = _parts.PrimitiveActorButtonsContainer.Get()) container->SetActive(buttons);
    if (Platform::SceneObject* backdrop = _parts.PrimitiveBackground.Get()) backdrop->SetActive(background);
}

void FigureActorPanel::SetEditMode() { SetViews(true, false, false); }
void FigureActorPanel::SetDragMode() { SetViews(false, false, false); }
void FigureActorPanel::SetLiftMode() { SetViews(false, false, false); }
void FigureActorPanel::SetRotationMode() { SetViews(false, false, false); }
void FigureActorPanel::SetTransformMode() { SetViews(false, true, true); }

}  // namespace Kelvo3D::UI
