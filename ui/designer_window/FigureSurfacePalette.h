#pragma once
// The palette shown while a figure is edited: a row of colour swatches and a row of material
// swatches, one toggle group across both, built from the figure material catalogue (the entries
// whose `use` flag is set, colours first, each in catalogue order). Picking a swatch reports the
// material type with the swatch's screen centre; it does not apply anything itself.
//
// The swatches are made once, when the panel is created, or on its first use when the catalogue
// was not ready yet. Material icons come from the resources at "FigureMaterialIcons/<name>"; a
// missing one gives a blank chip and a warning.

#include <functional>
#include <map>
#include <string>

#include "document/KelvoMaterialType.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class MaterialSwatch;

class FigureSurfacePalette : public UI::PanelBase {
public:
    static constexpr const char* ICON_FOLDER = "FigureMaterialIcons/";

    // Makes one swatch object (with a MaterialSwatch) named `name` under `container`.
    using SwatchTemplate = std::function<Platform::SceneObject&(Platform::SceneObject& container, const std::string& name)>;

    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        Platform::Ref<Platform::SceneObject> ColorSwatchContainer;
        Platform::Ref<Platform::SceneObject> MaterialSwatchContainer;
        SwatchTemplate MaterialSwatchTemplate;
    };

    Platform::Event<Document::KelvoMaterialType, Platform::Vector3> OnMaterialChanged;

    void SetParts(Parts parts) { _parts = std::move(parts); }

    // Switches the type's swatch on without reporting it; nothing when it has none.
    void SelectSwatch(Document::KelvoMaterialType materialType);
    // Hiding lets every swatch go off first; showing forbids that again once shown.
    void SetActive(bool active) override;
    // Null when the type has no swatch.
    MaterialSwatch* Swatch(Document::KelvoMaterialType materialType) const;
    Platform::ToggleGroup* ElementsGroup() const { return _elementsGroup.Get(); }

    // The scene-object name of a colour entry's swatch: its type's name ("Color", "Color1", …).
    static std::string ColorSwatchName(Document::KelvoMaterialType id);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Builds the swatches once the catalogue exists; later calls do nothing.
    void EnsureSwatches();
    void BuildSwatches();
    void HandleSwatchClick(Document::KelvoMaterialType materialType);

    Parts _parts;
    Platform::Ref<Platform::ToggleGroup> _elementsGroup;
    std::map<Document::KelvoMaterialType, Platform::Ref<MaterialSwatch>> _materialSwatches;
    std::map<Document::KelvoMaterialType, Platform::Subscription> _swatchSubscriptions;
    bool _built = false;
};

}  // namespace Kelvo3D::UI
