#include "shell/DesignerControllers.h"

#include "designer/FiguresManager.h"
#include "ui/controllers/DesignerMenuController.h"
#include "ui/designer_menu/DesignerMenuView.h"

#include "designer/TouchJoystick.h"
#include "ui/controllers/DesignerSceneController.h"
#include "ui/controllers/FiguresController.h"
#include "ui/designer_window/DesignerPanels.h"
#include "ui/designer_window/DesignerWindow.h"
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

DesignerControllers::DesignerControllers() = default;
DesignerControllers::~DesignerControllers() = default;

void DesignerControllers::Create() {
    // Buttons held when the last Designer closed are not held in this one.
    Designer::TouchJoystick::Reset();
    _scene = std::make_unique<Controller::DesignerSceneController>();
    _menu = std::make_unique<UI::DesignerMenuController>(Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>());
    Controller::DesignerSceneController::SetOpenDesignerMenu(
        [] { UI::UiManager::Get<UI::DesignerMenuView>().SetActive(true); });
    _emoji = std::make_unique<Controller::EmojiController>(UI::UiManager::Get<UI::DesignerWindow>());
    _figures = std::make_unique<Controller::FiguresController>();
    _video = std::make_unique<Controller::VideoController>(UI::UiManager::Get<UI::DesignerWindow>());
}

void DesignerControllers::OnDestroy() {
    _video.reset();
    _figures.reset();
    _emoji.reset();
    _menu.reset();
    _scene.reset();
}

void RegisterDesignerWindow() {
    UI::DesignerWindow::ClearParts();
    UI::AddDesignerPanelsPart();
    UI::AddTouchJoystickPart();
    UI::AddTutorialPart();
    UI::AddEmojiPart();
    UI::AddVideoPart();
    UI::AddWebViewPart();
    UI::AddTouchEffectsPart();
    UI::DesignerWindow::RegisterResource();
}

}  // namespace Kelvo3D::Shell
