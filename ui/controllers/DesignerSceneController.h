#pragma once
// Wires the Designer window's header, group button, guide panel, tutorial and help pop-up to
// the figures manager, the tutorial preferences, the video tutorial and the web pages; applies
// the tutorial preferences when a Designer opens. A plain object owned by the Designer's
// controllers; its subscriptions end with it.
//
// The designer menu drawer is not part of this window: opening it goes through
// SetOpenDesignerMenu, which the menu's owner sets (until then the request is logged).

#include <functional>
#include <vector>

#include "designer/FiguresActionType.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"
#include "ui/tutorial/TutorialPopupPanelActionType.h"

namespace Kelvo3D::Designer {
class FiguresManager;
class RotationGizmo;
}  // namespace Kelvo3D::Designer
namespace Kelvo3D::UI {
class DesignerWindow;
class HeaderPanel;
}

namespace Kelvo3D::Controller {

class DesignerSceneController {
public:
    DesignerSceneController();
    DesignerSceneController(const DesignerSceneController&) = delete;
    DesignerSceneController& operator=(const DesignerSceneController&) = delete;

    // How the header's menu button opens the designer menu drawer (per host run).
    static void SetOpenDesignerMenu(std::function<void()> open);

    void HandleOpenTutorial();
    void HandleCloseTutorial();
    void HandlePopupClick(UI::DesignerWindowComponent::TutorialPopupPanelActionType type);
    void HandleAction(Designer::FiguresActionType action);

private:
    void Subscribe();
    void ApplyTutorialPreferences();
    static Platform::Task<> PromptAfterOnboarding(Platform::Ref<UI::HeaderPanel> header);

    Platform::Ref<UI::DesignerWindow> _designerWindow;
    Platform::Ref<Designer::FiguresManager> _figuresManager;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Controller
