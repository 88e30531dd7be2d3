/*
 * Connects the Designer window's panels with the figures, the tutorial, the video player and the
 * web pages, so that these need not know each other. The constructor stores the window and the
 * figures manager, then subscribes, then applies the stored tutorial preferences; the later steps
 * read what the first one stored. Handlers look their panels up again at each event and skip those
 * that are missing. The subscriptions are kept in _subscriptions, while the action that opens the
 * menu is kept with the host.
 */
#include "ui/controllers/DesignerSceneController.h"

#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "designer/FiguresManager.h"
#include "designer/RotationGizmo.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"
#include "platform/tasks/Task.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/tutorial/GuidePanel.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/tutorial/TutorialPopupPanel.h"
#include "ui/tutorial/TutorialType.h"
#include "ui/video/VideoController.h"
#include "ui/webview/WebPages.h"
#include "ui/webview/WebViewPanel.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Controller {

using Designer::FiguresActionType;
using UI::DesignerWindowComponent::GuidePanel;
using UI::DesignerWindowComponent::TutorialPanel;
using UI::DesignerWindowComponent::TutorialPopupPanel;
using UI::DesignerWindowComponent::TutorialPopupPanelActionType;
using UI::DesignerWindowComponent::TutorialType;

namespace {

struct MenuOpener {
    // May be empty; the header's handler tests it before calling.
    std::function<void()> Open;
};

MenuOpener& Menu() {
    return Platform::Host::Current().State<MenuOpener>();
}

}  // namespace

// The action is read at the moment of the click, so it can be set before or after the controller
// is created. Setting an empty function brings back the log message in place of a menu.
void DesignerSceneController::SetOpenDesignerMenu(std::function<void()> open) {
    Menu().Open = std::move(open);
}

DesignerSceneController::DesignerSceneController() {
    _designerWindow = &UI::UiManager::Get<UI::DesignerWindow>();
    // May find nothing; later uses go through Get() and test for null, so grouping then does
    // nothing and no figure actions arrive.
    _figuresManager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>(true);
    Subscribe();
    ApplyTutorialPreferences();
}

// Runs once, from the constructor. A panel that cannot be found now gets no subscription later, so
// the window's panels must exist before the controller is made.
void DesignerSceneController::Subscribe() {
    auto& subs = _subscriptions;
    if (auto* header = UI::DesignerWindow::FindPanel<UI::HeaderPanel>(_designerWindow)) {
        subs.push_back(header->OnOpenNavigationDrawer.SubscribeScoped([](Platform::Vector3) {
            if (Menu().Open)
                Menu().Open();
            else
                Platform::Log::Info("designer menu: not available in this build");
        }));
        subs.push_back(header->OnOpenGuide.SubscribeScoped([this](Platform::Vector3) {
            if (auto* popup = UI::DesignerWindow::FindPanel<TutorialPopupPanel>(_designerWindow))
                popup->SetActive(true);
            // Ends the pulse that ApplyTutorialPreferences may have started; opening the guide is
            // what it was drawing attention to.
            if (auto* h = UI::DesignerWindow::FindPanel<UI::HeaderPanel>(_designerWindow)) h->StopPulse();
        }));
        // The prompt's argument says whether the prompt is to come back on the next visit; the
        // stored value is the "show" flag itself (1 shows it).
        subs.push_back(header->OnOpenPromptTutorial.SubscribeScoped([this](bool showAgain) {
            AppServices::PrefStorage::SetPrefValue(AppServices::PrefStorage::PrefKeys::ShowPrompt, showAgain ? 1 : 0);
            HandleOpenTutorial();
        }));
        // Stores the same choice as the handler above but opens nothing, so it needs no pointer to
        // the controller.
        subs.push_back(header->OnCancelPromptTutorial.SubscribeScoped([](bool showAgain) {
            AppServices::PrefStorage::SetPrefValue(AppServices::PrefStorage::PrefKeys::ShowPrompt, showAgain ? 1 : 0);
        }));
        subs.push_back(header->OnContinueVideo.SubscribeScoped([this] {
            // The player is made active before playback resumes. The continue button goes away
            // again, since it is only for a video that has been minimized.
            VideoController::SetYoutubePlayerActive(true, true);
            VideoController::ContinueVideo();
            if (auto* h = UI::DesignerWindow::FindPanel<UI::HeaderPanel>(_designerWindow))
                h->SetContinueButtonActive(false);
        }));
    }
    // These two events come from the video player and not from a panel, so they are subscribed
    // even without a header. Minimizing shows the continue button; closing hides it, as there is
    // nothing left to continue.
    subs.push_back(VideoController::OnMinimize().SubscribeScoped([this] {
        if (auto* h = UI::DesignerWindow::FindPanel<UI::HeaderPanel>(_designerWindow))
            h->SetContinueButtonActive(true);
    }));
    subs.push_back(VideoController::OnClose().SubscribeScoped([this] {
        if (auto* h = UI::DesignerWindow::FindPanel<UI::HeaderPanel>(_designerWindow))
            h->SetContinueButtonActive(false);
    }));
    if (auto* group = UI::DesignerWindow::FindPanel<UI::GroupPanel>(_designerWindow)) {
        subs.push_back(group->OnGroup.SubscribeScoped([this](Platform::Vector3) {
            // The figures are grouped first, then the panel switches to its state for a selected
            // group, the same (true, false) that HandleAction sets for GroupSelection. The
            // tutorial is told last, so that its Group step can complete.
            if (auto* manager = _figuresManager.Get()) manager->GroupAllSelected();
            if (auto* g = UI::DesignerWindow::FindPanel<UI::GroupPanel>(_designerWindow))
                g->SetActive(true, false);
            if (auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow))
                tutorial->CheckPartComplete(TutorialType::Group);
        }));
        subs.push_back(group->OnUngroup.SubscribeScoped([this](Platform::Vector3) {
            // The reverse of grouping: the former members are treated as a multiple selection
            // again, so the panel gets (true, true), as HandleAction does for MultipleSelection.
            if (auto* manager = _figuresManager.Get()) manager->UngroupSelectedGroup();
            if (auto* g = UI::DesignerWindow::FindPanel<UI::GroupPanel>(_designerWindow))
                g->SetActive(true, true);
            if (auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow))
                tutorial->CheckPartComplete(TutorialType::Ungroup);
        }));
    }
    if (auto* guide = UI::DesignerWindow::FindPanel<GuidePanel>(_designerWindow)) {
        subs.push_back(guide->OnOpenTutorial.SubscribeScoped([this] { HandleOpenTutorial(); }));
        subs.push_back(guide->OnCloseTutorial.SubscribeScoped([this] { HandleCloseTutorial(); }));
    }
    // Finishing the tutorial closes it the same way as the guide's close event, so the guide's
    // button is reset in both cases.
    if (auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow))
        subs.push_back(tutorial->OnCompleteTutorial.SubscribeScoped([this] { HandleCloseTutorial(); }));
    if (auto* popup = UI::DesignerWindow::FindPanel<TutorialPopupPanel>(_designerWindow))
        subs.push_back(popup->OnClick.SubscribeScoped(
            [this](TutorialPopupPanelActionType type) { HandlePopupClick(type); }));
    // Looked up through the host because the gizmo is not one of the window's panels; its text is
    // passed on to the header unchanged.
    if (auto* gizmo = Platform::Host::Current().FindObjectOfType<Designer::RotationGizmo>(true))
        subs.push_back(gizmo->OnAngleChanged.SubscribeScoped([this](std::string text) {
            if (auto* h = UI::DesignerWindow::FindPanel<UI::HeaderPanel>(_designerWindow))
                h->SetAngleText(text);
        }));
    if (auto* manager = _figuresManager.Get())
        subs.push_back(
            manager->OnAction.SubscribeScoped([this](FiguresActionType action) { HandleAction(action); }));
}

// Two separate settings are applied: whether the tutorial was ever opened decides the pulse, and
// the show flag decides the prompt. With the first false and the second true, the header both
// pulses and prompts. Without a header there is nothing to apply them to.
void DesignerSceneController::ApplyTutorialPreferences() {
    auto* header = UI::DesignerWindow::FindPanel<UI::HeaderPanel>(_designerWindow);
    if (!header) return;
    if (AppServices::PrefStorage::CheckTutorialOpened())
        header->StopPulse();
    else
        header->StartPulse();
    // The task is not awaited, as it may wait for the whole onboarding while the constructor has
    // to return.
    if (AppServices::PrefStorage::IsShowDefaultTutorial())
        Platform::Forget(PromptAfterOnboarding(header), "DesignerSceneController.PromptTutorial");
}

namespace {

bool OnboardingShown() { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding); }

}  // namespace

// One overlay at a time: a first visit sees the onboarding pages through before the prompt.
Platform::Task<> DesignerSceneController::PromptAfterOnboarding(Platform::Ref<UI::HeaderPanel> header) {
    // Without onboarding on screen the wait is skipped and the prompt shows at once; otherwise the
    // condition is tested until the onboarding scene is no longer loaded.
    if (OnboardingShown()) {
        auto wait = Platform::WaitUntil([] { return !OnboardingShown(); });
        co_await wait;
    }
    // Read from the reference only after the wait, because the header may have been destroyed in
    // the meantime; then no prompt is shown. No member of the controller is used in this task.
    if (UI::HeaderPanel* panel = header.Get()) panel->ShowTutorialPrompt();
}

// Reached from the guide and from the header's prompt. The panel and the guide's button are
// changed together here and in HandleCloseTutorial, so a new way to open or close the tutorial
// should go through this pair.
void DesignerSceneController::HandleOpenTutorial() {
    if (auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow)) tutorial->Open();
    if (auto* guide = UI::DesignerWindow::FindPanel<GuidePanel>(_designerWindow))
        guide->SetTutorialButton(true);
}

void DesignerSceneController::HandleCloseTutorial() {
    if (auto* tutorial = UI::DesignerWindow::FindPanel<TutorialPanel>(_designerWindow))
        tutorial->SetActive(false);
    if (auto* guide = UI::DesignerWindow::FindPanel<GuidePanel>(_designerWindow))
        guide->SetTutorialButton(false);
}

void DesignerSceneController::HandlePopupClick(TutorialPopupPanelActionType type) {
    switch (type) {
        case TutorialPopupPanelActionType::OpenTutorial:
            UI::WebViewPanel::Open("Tutorials", UI::WebPages::Tutorials());
            break;
        case TutorialPopupPanelActionType::OpenMessageUs:
            UI::WebViewPanel::Open("Chat with us", UI::WebPages::Help());
            break;
        case TutorialPopupPanelActionType::OpenNews:
            UI::WebViewPanel::Open("News", UI::WebPages::News());
            break;
        case TutorialPopupPanelActionType::OpenVideo:
            VideoController::SetYoutubePlayerActive(true, true);
            // Starts from the beginning at 0.0, unlike the header's continue button, which resumes
            // where the video stood.
            VideoController::PlayVideoFromTimestamp(0.0);
            break;
    }
    // Placed after the switch so that the popup closes whichever entry was chosen.
    if (auto* popup = UI::DesignerWindow::FindPanel<TutorialPopupPanel>(_designerWindow))
        popup->SetActive(false);
}

// Keeps the group panel in step with the selection. The first argument shows or hides it; the
// second is true for several loose figures and false for an existing group. Selecting two loose
// figures gives (true, true), selecting a group (true, false).
void DesignerSceneController::HandleAction(FiguresActionType action) {
    auto* group = UI::DesignerWindow::FindPanel<UI::GroupPanel>(_designerWindow);
    if (!group) return;
    switch (action) {
        case FiguresActionType::MultipleSelection:
            group->SetActive(true, true);
            break;
        case FiguresActionType::Deselection:
            group->SetActive(false, true);
            break;
        case FiguresActionType::GroupSelection:
            group->SetActive(true, false);
            break;
        // Other actions do not change what is selected for grouping, so the panel stays as it is.
        default:
            break;
    }
}

}  // namespace Kelvo3D::Controller
