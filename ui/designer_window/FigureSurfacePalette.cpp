/*
 * Turns the figure material catalogue into two rows of swatches that share one toggle group, and
 * reports clicks on them. EnsureSwatches guards the single build and is called on creation,
 * selection and activation, whichever first finds the catalogue ready. Swatches and their click
 * subscriptions are kept in two maps under the same material type, which is how OnDestroy pairs
 * them again. A click runs through HandleSwatchClick, which looks the swatch up for its screen
 * position and raises OnMaterialChanged.
 */
#include "ui/designer_window/FigureSurfacePalette.h"

#include <string>

#include "figures/FigureMaterials.h"
#include "platform/host/Log.h"
#include "platform/render/ColorParse.h"
#include "platform/ui/RectTransform.h"
#include "ui/designer_window/MaterialSwatch.h"
#include "ui/icons/SpriteAsset.h"

namespace Kelvo3D::UI {

using Document::KelvoMaterialType;

// Names count from the first colour: Color itself gives "Color", and the type three values above
// it gives "Color3".
std::string FigureSurfacePalette::ColorSwatchName(KelvoMaterialType id) {
    const int value = static_cast<int>(id);
    constexpr int FIRST_COLOUR = static_cast<int>(KelvoMaterialType::Color);
    if (value == FIRST_COLOUR) return "Color";
    return "Color" + std::to_string(value > FIRST_COLOUR ? value - FIRST_COLOUR : value);
}

void FigureSurfacePalette::OnCreate() {
    PanelBase::OnCreate();
    EnsureSwatches();
}

// The click handlers capture this palette, so they are removed from every swatch that still
// exists; one that outlived the palette would otherwise call into a destroyed object. Swatches
// already gone are skipped.
void FigureSurfacePalette::OnDestroy() {
    for (auto& [type, swatch] : _materialSwatches) {
        auto found = _swatchSubscriptions.find(type);
        if (MaterialSwatch* live = swatch.Get(); live && found != _swatchSubscriptions.end())
            live->OnClick.Unsubscribe(found->second);
    }
    _swatchSubscriptions.clear();
}

void FigureSurfacePalette::EnsureSwatches() {
    // The catalogue is built during start-up; a palette made before it (tests, a start-up that
    // failed) builds on first use instead of staying empty for good.
    if (_built || !Figures::FigureMaterials::IsInitialized()) return;
    // Set before the build, so a layout without containers or template logs its error once and is
    // not tried again on later calls.
    _built = true;
    BuildSwatches();
}

void FigureSurfacePalette::BuildSwatches() {
    Platform::SceneObject* colours = _parts.ColorSwatchContainer.Get();
    Platform::SceneObject* materials = _parts.MaterialSwatchContainer.Get();
    if (!colours || !materials || !_parts.MaterialSwatchTemplate) {
        Platform::Log::Error("FigureSurfacePalette: the layout gave no swatch containers or template");
        return;
    }
    Platform::ToggleGroup* group = colours->GetComponent<Platform::ToggleGroup>();
    if (!group) group = &colours->AddComponent<Platform::ToggleGroup>();
    // While the palette is hidden no swatch has to be on; once it is visible the group must keep
    // one on. SetActive changes this flag on later switches.
    group->AllowSwitchOff = !Object().ActiveInHierarchy();
    _elementsGroup = group;

    auto add = [&](Platform::SceneObject& container, const std::string& name) -> MaterialSwatch* {
        Platform::SceneObject& object = _parts.MaterialSwatchTemplate(container, name);
        MaterialSwatch* swatch = object.GetComponent<MaterialSwatch>();
        if (!swatch) Platform::Log::Error("FigureSurfacePalette: swatch template made no MaterialSwatch");
        return swatch;
    };
    // Runs after Construct, which is given the id that is read back here as the key for both maps.
    auto keep = [&](MaterialSwatch& swatch) {
        const KelvoMaterialType type = swatch.Id();
        _materialSwatches[type] = &swatch;
        _swatchSubscriptions[type] = swatch.OnClick.Subscribe([this](KelvoMaterialType id) { HandleSwatchClick(id); });
    };

    const Document::FigureMaterialData& data = Figures::FigureMaterials::Data();
    for (const Document::ColorData& entry : data.Colors) {
        if (!entry.Use) continue;
        const auto colour = Platform::TryParseHtmlColor(entry.Color);
        if (!colour) {
            Platform::Log::Warning("FigureSurfacePalette: colour \"" + entry.Color + "\" of id " +
                                   std::to_string(static_cast<int>(entry.Id)) + " is not a colour; no swatch");
            continue;
        }
        // The first usable entry for an id wins. This check follows the colour parsing, so an
        // entry with an unreadable colour does not claim its id, and a later entry with the same
        // id can still get a swatch.
        if (_materialSwatches.contains(entry.Id)) continue;
        if (MaterialSwatch* swatch = add(*colours, ColorSwatchName(entry.Id))) {
            swatch->Construct(*group, *colour, entry.Id);
            keep(*swatch);
        }
    }
    for (const Document::MaterialData& entry : data.Materials) {
        // The map also holds the colours by now, so a material whose id a colour already took gets
        // no swatch.
        if (!entry.Use || _materialSwatches.contains(entry.Id)) continue;
        if (MaterialSwatch* swatch = add(*materials, entry.Material)) {
            swatch->Construct(*group, LoadSprite(std::string(ICON_FOLDER) + entry.Material), entry.Id);
            keep(*swatch);
        }
    }
}

void FigureSurfacePalette::SelectSwatch(KelvoMaterialType materialType) {
    EnsureSwatches();
    if (MaterialSwatch* swatch = Swatch(materialType)) swatch->Select();
}

void FigureSurfacePalette::SetActive(bool active) {
    EnsureSwatches();
    // Read after EnsureSwatches, because a first build sets the group; fetched earlier it would be
    // null on that call and the flag would stay as the build left it.
    Platform::ToggleGroup* group = _elementsGroup.Get();
    if (active) {
        PanelBase::SetActive(true);
        if (group) group->AllowSwitchOff = false;
    } else {
        // The swatches switch off as they are hidden, which a group that keeps one on refuses.
        if (group) group->AllowSwitchOff = true;
        PanelBase::SetActive(false);
    }
}

// Null covers two cases: the type never got a swatch, or its swatch object no longer exists.
MaterialSwatch* FigureSurfacePalette::Swatch(KelvoMaterialType materialType) const {
    auto found = _materialSwatches.find(materialType);
    return found == _materialSwatches.end() ? nullptr : found->second.Get();
}

void FigureSurfacePalette::HandleSwatchClick(KelvoMaterialType materialType) {
    // The event is raised even if the swatch or its RectTransform cannot be found; listeners then
    // receive the zero position. Otherwise x and y are the swatch's screen centre and z is 0.
    Platform::Vector3 position(0.0f);
    if (MaterialSwatch* swatch = Swatch(materialType))
        if (const auto* rect = swatch->GetComponent<Platform::RectTransform>())
            position = Platform::Vector3(rect->ScreenCenter(), 0.0f);
    OnMaterialChanged.Raise(materialType, position);
}

}  // namespace Kelvo3D::UI
