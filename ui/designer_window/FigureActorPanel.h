#pragma once
// The bottom strip of the Designer: the five "create a primitive" buttons over their backdrop,
// or, while a figure is edited, the surface palette. It forwards what the user picked (a solid,
// or a material) with the pressed control's screen centre and switches its views for the
// figures manager's modes; it never touches figures itself.
//
// The buttons are made when the panel is created, cube, sphere, cylinder, cone, torus, each with
// its icon from the resources at "PrimitiveActorIcons/primitive-<name>" (a missing icon leaves
// the button blank, with a warning).

#include <functional>
#include <string>
#include <vector>

#include "document/KelvoMaterialType.h"
#include "document/KelvoPrimitiveType.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/math/Math.h"
#include "ui/designer_window/FigureSurfacePalette.h"
#include "ui/designer_window/PrimitiveActorButton.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class FigureActorPanel : public UI::PanelBase {
public:
    static constexpr const char* ICON_FOLDER = "PrimitiveActorIcons/";

    // Makes one primitive button object (with a PrimitiveActorButton) named `name` under `container`.
    using ButtonTemplate =
        std::function<Platform::SceneObject&(Platform::SceneObject& container, const std::string& name)>;

    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        ButtonTemplate PrimitiveActorButtonTemplate;
        Platform::Ref<Platform::SceneObject> PrimitiveActorButtonsContainer;
        Platform::Ref<Platform::SceneObject> PrimitiveBackground;
        Platform::Ref<FigureSurfacePalette> Palette;
    };

    // The solids in button order, with the name each button and icon goes by ("cube", …).
    struct PrimitiveEntry {
        Document::KelvoPrimitiveType Type;
        const char* Name;
        const char* IconName;
    };
    static const std::vector<PrimitiveEntry>& Primitives();

    Platform::Event<Document::KelvoPrimitiveType, Platform::Vector3> OnCreatePrimitiveActor;
    Platform::Event<Document::KelvoMaterialType, Platform::Vector3> OnMaterial;

    void SetParts(Parts parts) { _parts = std::move(parts); }

    void SelectMaterialSwatch(Document::KelvoMaterialType materialType);
    // Views per mode: edit shows only the palette, transform only the buttons and their
    // backdrop, dragging, lifting and rotating show none of them.
    void SetEditMode();
    void SetDragMode();
    void SetLiftMode();
    void SetRotationMode();
    void SetTransformMode();

    const std::vector<Platform::Ref<PrimitiveActorButton>>& PrimitiveButtons() const { return _primitiveActorButtons; }
    // Throws std::logic_error when the layout gave the panel no palette.
    FigureSurfacePalette& Palette() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetViews(bool palette, bool buttons, bool background);

    Parts _parts;
    std::vector<Platform::Ref<PrimitiveActorButton>> _primitiveActorButtons;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::UI
