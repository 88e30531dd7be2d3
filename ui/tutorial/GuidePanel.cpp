/*
 * Runs a panel of animation cards with buttons for closing it and for starting or leaving the
 * tutorial. OnCreate gathers the cards, EnableRoot subscribes the buttons and DisableRoot releases
 * them. The handlers raise events for the tutorial's owner instead of touching the tutorial
 * themselves, and each one ends by hiding the panel.
 */
#include "ui/tutorial/GuidePanel.h"

#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

void GuidePanel::OnCreate() {
    PanelBase::OnCreate();
    _guideAnimations.clear();
    // Only direct children are looked at, and one without a GuideAnimation is skipped.
    if (Platform::SceneObject* container = _parts.Container.Get())
        for (std::size_t i = 0; i < container->ChildCount(); ++i)
            if (auto* card = container->Child(i).GetComponent<GuideAnimation>()) _guideAnimations.emplace_back(card);
    // Applies the stored state, so a SetTutorialButton call made before creation still holds.
    SetTutorialButton(_isTutorialOpen);
}

void GuidePanel::SetTutorialButton(bool isOpen) {
    _isTutorialOpen = isOpen;
    if (auto* exit = _parts.BtnCloseTutorial.Get()) exit->Object().SetActive(isOpen);
    if (auto* start = _parts.BtnOpenTutorial.Get()) start->Object().SetActive(!isOpen);
}

void GuidePanel::EnableRoot() {
    // A non-empty list means the buttons are already subscribed; a second pass would make each
    // click run its handler twice.
    if (!_attachments.empty()) return;
    auto attach = [this](Platform::Button* button, void (GuidePanel::*handler)()) {
        if (button) _attachments.push_back({button, button->OnClick.Subscribe([this, handler] { (this->*handler)(); })});
    };
    attach(_parts.BtnClose.Get(), &GuidePanel::HandleClose);
    attach(_parts.BtnClose2.Get(), &GuidePanel::HandleClose);
    attach(_parts.BtnOpenTutorial.Get(), &GuidePanel::HandleOpenTutorial);
    attach(_parts.BtnCloseTutorial.Get(), &GuidePanel::HandleCloseTutorial);
}

void GuidePanel::DisableRoot() {
    // A button may have been destroyed since it was attached, so each Ref is resolved before
    // unsubscribing.
    for (auto& attachment : _attachments)
        if (auto* button = attachment.Button.Get()) button->OnClick.Unsubscribe(attachment.Id);
    _attachments.clear();
}

void GuidePanel::HandleClose() { SetActive(false); }

void GuidePanel::HandleOpenTutorial() {
    OnOpenTutorial.Raise();
    SetActive(false);
}

// OnCloseTutorial is raised only from the Exit action; Cancel just closes the dialog. The actions
// hold Refs because they run later, when the panel, already hidden below, or the dialog may no
// longer exist.
void GuidePanel::HandleCloseTutorial() {
    if (UI::ModalWindow* dialog = Dialog()) {
        Platform::Ref<GuidePanel> self = this;
        Platform::Ref<UI::ModalWindow> window = dialog;
        auto close = [window] {
            if (UI::ModalWindow* modal = window.Get()) modal->CloseWindow();
        };
        dialog->Create({
            .HeaderText = "Are you sure?",
            .ApplyBtn = UI::ButtonSettings{.Text = "Exit",
                                            .Action =
                                                [self, close] {
                                                    if (GuidePanel* panel = self.Get()) panel->OnCloseTutorial.Raise();
                                                    close();
                                                },
                                            .Style = UI::ButtonStyleType::Type1},
            .CancelBtn = UI::ButtonSettings{.Text = "Cancel", .Action = close, .Style = UI::ButtonStyleType::Type2},
            .UseClose = true,
        });
    }
    SetActive(false);
}

UI::ModalWindow* GuidePanel::Dialog() {
    if (UI::ModalWindow* window = _modalWindow.Get()) return window;
    _modalWindow = &UI::UiManager::Get<UI::ModalWindow>();
    return _modalWindow.Get();
}

}  // namespace Kelvo3D::UI::DesignerWindowComponent
