/*
 * Creates and releases the controllers that drive the Designer window, puts together that window's
 * parts, and tells whether the app is in a Team room. Create looks up the window, the menu view
 * and the figures manager once, through the UI manager and the current host, so a panel or manager
 * that appears later is not picked up. JoinTeamScene adds the in-Team controller on top of these,
 * and OnDestroy releases them all.
 */
#include "shell/DesignerControllers.h"

#include "collab/net/NetClient.h"
#include "designer/FiguresManager.h"
#include "designer/TouchJoystick.h"
#include "platform/host/Host.h"
#include "ui/collaboration/CollabNetPlayersPanel.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/collaboration/CollaborationPart.h"
#include "ui/controllers/CollabClientEvents.h"
#include "ui/controllers/CollaborationClientController.h"
#include "ui/controllers/CollaborationConnectionController.h"
#include "ui/controllers/DesignerMenuController.h"
#include "ui/controllers/DesignerSceneController.h"
#include "ui/controllers/FiguresController.h"
#include "ui/designer_menu/DesignerMenuView.h"
#include "ui/designer_window/DesignerPanels.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/emoji/EmojiController.h"
#include "ui/emoji/EmojiPart.h"
#include "ui/joystick/TouchJoystickPart.h"
#include "ui/touch_effects/TouchEffectsPart.h"
#include "ui/tutorial/TutorialPart.h"
#include "ui/video/VideoController.h"
#include "ui/video/VideoPart.h"
#include "ui/webview/WebViewPanel.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {

// Defaulted here and not in the header, where the controllers are only forward-declared:
// unique_ptr needs the complete types to delete them.
DesignerControllers::DesignerControllers() = default;
DesignerControllers::~DesignerControllers() = default;

void DesignerControllers::Create() {
    // Buttons held when the last Designer closed are not held in this one.
    Designer::TouchJoystick::Reset();
    _scene = std::make_unique<Controller::DesignerSceneController>();
    _menu = std::make_unique<UI::DesignerMenuController>(Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>());
    // The callback captures nothing and asks for the menu view on each call, so it holds no
    // pointer to this component.
    Controller::DesignerSceneController::SetOpenDesignerMenu(
        [] { UI::UiManager::Get<UI::DesignerMenuView>().SetActive(true); });
    _emoji = std::make_unique<Controller::EmojiController>(UI::UiManager::Get<UI::DesignerWindow>());
    _figures = std::make_unique<Controller::FiguresController>();
    _video = std::make_unique<Controller::VideoController>(UI::UiManager::Get<UI::DesignerWindow>());
    auto& window = UI::UiManager::Get<UI::DesignerWindow>();
    // Without a collaboration panel in the window no connection controller is made, and
    // Collaboration() returns null.
    if (auto* panel = window.FindPanel<UI::CollaborationPanel>())
        _collaboration = std::make_unique<Controller::CollaborationConnectionController>(
            *panel, Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>(),
            &UI::UiManager::Get<UI::DesignerMenuView>().OnActionClick);
}

void DesignerControllers::JoinTeamScene(std::shared_ptr<Controller::CollabClientEvents> room) {
    auto& window = UI::UiManager::Get<UI::DesignerWindow>();
    _room = std::move(room);
    _teamClient = std::make_unique<Controller::CollaborationClientController>(
        _room, window.FindPanel<UI::CollabNetPlayersPanel>(), window.FindPanel<UI::HeaderPanel>());
}

// Releases in reverse order of creation, so a controller goes before those made ahead of it; a new
// controller needs its reset in the matching place.
void DesignerControllers::OnDestroy() {
    _teamClient.reset();
    _room.reset();
    _collaboration.reset();
    _video.reset();
    _figures.reset();
    _emoji.reset();
    _menu.reset();
    _scene.reset();
}

void RegisterDesignerWindow() {
    // Starts from an empty list, so registering again does not add the parts twice.
    UI::DesignerWindow::ClearParts();
    UI::AddDesignerPanelsPart();
    UI::AddTouchJoystickPart();
    UI::AddTutorialPart();
    UI::AddEmojiPart();
    UI::AddVideoPart();
    UI::AddWebViewPart();
    UI::AddCollaborationPart();
    UI::AddTouchEffectsPart();
    UI::DesignerWindow::RegisterResource();
}

bool IsInTeamRoom() {
    auto* host = Platform::Host::TryCurrent();
    // Looked up, not made: asking must not start a room client.
    auto* net = host ? host->FindObjectOfType<Collab::NetClient>() : nullptr;
    // Being connected is not enough: a connected client with PlayerId 0 gives false, with 1 true.
    // No host or no client also gives false.
    return net && net->IsConnected() && net->PlayerId() > 0;
}

}  // namespace Kelvo3D::Shell
