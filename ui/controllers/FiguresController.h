#pragma once
// Connects the figures manager with the Designer's panels: the manager's actions choose the
// figure panel's and the joystick's views and report the basic tutorial's progress; the panels'
// commands (create a primitive, pick a material, apply or cancel an edit) go to the manager.
// A plain object owned by the Designer's controllers; it holds no state beyond its references
// and its subscriptions, which end with it.
//
// Not the designer menu, header or group wiring: that is DesignerSceneController's.

#include <optional>
#include <vector>

#include "designer/FiguresActionType.h"
#include "document/KelvoScene.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Designer {
class FiguresManager;
}
namespace Kelvo3D::UI {
class DesignerWindow;
}

namespace Kelvo3D::Controller {

class FiguresController {
public:
    // Takes the designer window and the scene's figures manager, attaches the handlers and
    // starts the surface search view. The document reaches the manager from the scene flow.
    FiguresController();
    FiguresController(const FiguresController&) = delete;
    FiguresController& operator=(const FiguresController&) = delete;

    // Throws std::out_of_range naming "actionType" for a value outside the enumeration.
    void HandleAction(Designer::FiguresActionType actionType);
    void HandleApplyEditMode();
    void HandleCancelEditMode();
    void HandleCreatePrimitiveActor(Document::KelvoPrimitiveType type, Platform::Vector3 position);
    void HandleMaterial(Document::KelvoMaterialType materialType, Platform::Vector3 position);
    // Gives the joystick the roles and visibility of the current selection. For whatever
    // changes the selection without a selection action (undo, redo, an opened document, another
    // player's edit).
    void ShowJoystickForSelection();

private:
    void Subscribe();
    bool IsTutorialActive() const;

    Platform::Ref<UI::DesignerWindow> _designerWindow;
    Platform::Ref<Designer::FiguresManager> _figuresManager;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Controller
