/*
 * Runs the help pop-up: it scales the card in and out, connects the buttons while the root is
 * enabled and keeps the dots and back button in step with the swiped page. ScrollSnap owns the
 * page number; the handlers ask it to move, and its change event leads back to ShowPageState. The
 * information rows only raise OnClick with an action type. The _closing flag ties the parts
 * together: it marks the shrinking phase, in which clicks are dropped and the completion callback
 * may hide the panel.
 */
#include "ui/tutorial/TutorialPopupPanel.h"

#include "platform/render/HexToRGBA.h"
#include "platform/ui/Tween.h"

namespace Kelvo3D::UI::DesignerWindowComponent {
namespace {

// A dot is drawn smaller than the area a finger may hit: the button may sit on the dot's parent.
Platform::Button* ButtonOf(const Platform::Image& dot) {
    // Returns null when neither the image nor its parent has a button, which Attach accepts and
    // skips.
    if (auto* button = dot.GetComponent<Platform::Button>()) return button;
    Platform::SceneObject* parent = dot.Object().Parent();
    return parent ? parent->GetComponent<Platform::Button>() : nullptr;
}

}  // namespace

void TutorialPopupPanel::OnCreate() {
    PanelBase::OnCreate();
    ShowPageState(Page());
}

void TutorialPopupPanel::SetActive(bool active) {
    Platform::SceneObject* card = _parts.AnimationRoot.Get();
    // Opening and closing scale the same transform, so a tween still under way must end before
    // either begins.
    if (card) Platform::Tween::Kill(*card);
    if (active) {
        // Reopening during the shrink accepts clicks again and turns a late completion callback
        // into a no-op.
        _closing = false;
        // Zero scale comes before activation, so the card cannot show at full size for a moment.
        if (card) card->GetTransform().SetLocalScale(Platform::Vector3(0.0f));
        PanelBase::SetActive(true);
        if (card) Platform::Tween::Scale(card->GetTransform(), Platform::Vector3(1.0f), SCALE_SECONDS);
        return;
    }
    // Without a card or with the root already off there is nothing to animate, so the panel hides
    // at once.
    if (!card || !RootEnabled()) {
        PanelBase::SetActive(false);
        return;
    }
    _closing = true;
    Platform::Ref<TutorialPopupPanel> self = this;
    Platform::Tween::Scale(card->GetTransform(), Platform::Vector3(0.0f), SCALE_SECONDS).OnComplete([self] {
        // The panel may be gone or reopened by the time the tween ends, so both are checked before
        // hiding.
        if (TutorialPopupPanel* panel = self.Get(); panel && panel->_closing) {
            panel->_closing = false;
            // The base version is named explicitly; the override would start another shrink
            // instead of hiding.
            panel->PanelBase::SetActive(false);
        }
    });
}

void TutorialPopupPanel::Back() {
    if (auto* snap = _parts.Snap.Get()) snap->GoToPage(0);
}

int TutorialPopupPanel::Page() const {
    const ScrollSnap* snap = _parts.Snap.Get();
    return snap ? snap->Page() : 0;
}

void TutorialPopupPanel::EnableRoot() {
    // A second call would subscribe each handler twice, so one tap would act twice.
    if (!_attachments.empty()) return;
    Attach(_parts.BtnClose.Get(), &TutorialPopupPanel::HandleClose);
    Attach(_parts.BtnBackground.Get(), &TutorialPopupPanel::HandleClose);
    Attach(_parts.BtnBack.Get(), &TutorialPopupPanel::HandleFirstPage);
    Attach(_parts.BtnOpenVideoPanel.Get(), &TutorialPopupPanel::HandleSecondPage);
    Attach(_parts.BtnOpenOnlineTutorials.Get(), &TutorialPopupPanel::HandleOnlineTutorials);
    Attach(_parts.BtnFeedback.Get(), &TutorialPopupPanel::HandleFeedback);
    Attach(_parts.BtnNews.Get(), &TutorialPopupPanel::HandleNews);
    Attach(_parts.BtnOpenVideo.Get(), &TutorialPopupPanel::HandleOpenVideo);
    for (auto [dot, handler] : {std::pair{_parts.BtnCircleLeft.Get(), &TutorialPopupPanel::HandleFirstPage},
                                std::pair{_parts.BtnCircleCenter.Get(), &TutorialPopupPanel::HandleSecondPage}})
        if (dot) Attach(ButtonOf(*dot), handler);
    // The page event has its own flag, because the attachment list stays empty when no button is
    // wired.
    if (ScrollSnap* snap = _parts.Snap.Get(); snap && !_pageAttached) {
        _pageSubscription = snap->OnPageChanged.Subscribe([this](int page) { HandlePageChanged(page); });
        _pageAttached = true;
    }
    // The page may have changed while nothing was subscribed.
    ShowPageState(Page());
}

void TutorialPopupPanel::DisableRoot() {
    // A button that no longer exists is skipped, but its entry is still cleared so EnableRoot can
    // connect afresh.
    for (auto& attachment : _attachments)
        if (auto* button = attachment.Button.Get()) button->OnClick.Unsubscribe(attachment.Id);
    _attachments.clear();
    if (_pageAttached) {
        if (ScrollSnap* snap = _parts.Snap.Get()) snap->OnPageChanged.Unsubscribe(_pageSubscription);
        _pageAttached = false;
    }
}

void TutorialPopupPanel::Attach(Platform::Button* button, void (TutorialPopupPanel::*handler)()) {
    if (!button) return;
    // The handler holds a plain this, so DisableRoot has to remove it before the panel goes away.
    _attachments.push_back({button, button->OnClick.Subscribe([this, handler] {
                                // Clicks landing while the card shrinks away belong to nobody.
                                if (!_closing) (this->*handler)();
                            })});
}

void TutorialPopupPanel::HandlePageChanged(int page) { ShowPageState(page); }

void TutorialPopupPanel::ShowPageState(int page) {
    const Platform::Vector4 active = Platform::HexToRGBA::ToColor(ACTIVE_DOT_COLOR);
    const Platform::Vector4 inactive = Platform::HexToRGBA::ToColor(INACTIVE_DOT_COLOR);
    // Any page other than 0 counts as the second one.
    const bool first = page == 0;
    if (auto* back = _parts.BtnBack.Get()) back->Object().SetActive(!first);
    if (auto* dot = _parts.BtnCircleLeft.Get()) dot->Color = first ? active : inactive;
    if (auto* dot = _parts.BtnCircleCenter.Get()) dot->Color = first ? inactive : active;
    if (auto* dot = _parts.BtnCircleRight.Get()) dot->Color = inactive;
}

void TutorialPopupPanel::HandleAction(TutorialPopupPanelActionType type) {
    // Whether the tutorial prompt comes back is the prompt's own "Don't show again": using the
    // help once says nothing of wanting the tutorial offered again.
    OnClick.Raise(type);
}

void TutorialPopupPanel::HandleClose() { SetActive(false); }
void TutorialPopupPanel::HandleFirstPage() { Back(); }
void TutorialPopupPanel::HandleSecondPage() {
    // Pages count from zero, so 1 is the second.
    if (auto* snap = _parts.Snap.Get()) snap->GoToPage(1);
}
void TutorialPopupPanel::HandleOnlineTutorials() { HandleAction(TutorialPopupPanelActionType::OpenTutorial); }
void TutorialPopupPanel::HandleFeedback() { HandleAction(TutorialPopupPanelActionType::OpenMessageUs); }
void TutorialPopupPanel::HandleNews() { HandleAction(TutorialPopupPanelActionType::OpenNews); }
void TutorialPopupPanel::HandleOpenVideo() { HandleAction(TutorialPopupPanelActionType::OpenVideo); }

}  // namespace Kelvo3D::UI::DesignerWindowComponent
