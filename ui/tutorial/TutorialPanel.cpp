/*
 * Walks the user through the tutorial steps, with a check animation between one step and the next.
 * A finished step or the forward button raises OnCompletePart, whose handler advances the index
 * and starts ValidateThenShow. That coroutine waits for the check, then shows the next step or
 * offers the closing dialog. While it runs, _validating blocks further moves, and a change of
 * _generation makes it give up.
 */
#include "ui/tutorial/TutorialPanel.h"

#include <string>

#include "platform/tasks/Awaitables.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

// ShowStep can only show objects that Init, called from EnableRoot, has collected, so activation
// comes first. StopValidation drops an advance left over from an earlier run before the index
// returns to the start.
void TutorialPanel::Open() {
    SetActive(true);
    StopValidation();
    _index = 0;
    ShowStep(_index);
    _modalWindow = Dialog();
    IsAppearance = false;
    IsExtrude = false;
}

bool TutorialPanel::IsTutorialActive() const {
    const Platform::SceneObject* root = Root();
    return root && root->ActiveSelf() && RootEnabled();
}

// Reports count only for the step on screen: at index 2, only the type whose value is 2 passes.
// During validation the index already names the next step, hence the last test.
void TutorialPanel::CheckPartComplete(TutorialType tutorialType) {
    if (static_cast<std::int32_t>(tutorialType) != _index || !IsTutorialActive() || _validating) return;
    OnCompletePart.Raise();
}

// Advances without raising OnCompletePart, so other subscribers to that event hear nothing.
void TutorialPanel::PartComplete() { HandleCompletePart(); }

void TutorialPanel::EnableRoot() {
    _index = 0;
    if (!_attached) {
        _completePartSubscription = OnCompletePart.Subscribe([this] { HandleCompletePart(); });
        if (auto* forward = _parts.BtnForward.Get())
            _forwardSubscription = forward->OnClick.Subscribe([this] { HandleForward(); });
        if (auto* backward = _parts.BtnBackward.Get())
            _backwardSubscription = backward->OnClick.Subscribe([this] { HandleBackward(); });
        _attached = true;
    }
    // Runs on every enable, even when already attached, so the step list matches the current
    // children.
    if (auto* animations = _parts.Animations.Get()) animations->Init();
}

void TutorialPanel::DisableRoot() {
    if (_attached) {
        OnCompletePart.Unsubscribe(_completePartSubscription);
        if (auto* forward = _parts.BtnForward.Get()) forward->OnClick.Unsubscribe(_forwardSubscription);
        if (auto* backward = _parts.BtnBackward.Get()) backward->OnClick.Unsubscribe(_backwardSubscription);
        _attached = false;
    }
    StopValidation();
}

void TutorialPanel::HandleForward() {
    if (_validating) return;
    OnCompletePart.Raise();
}

void TutorialPanel::HandleCompletePart() {
    // One advance at a time: while its check mark plays the next step is not on screen yet.
    if (_validating || !IsTutorialActive()) return;
    const int count = _parts.Animations ? _parts.Animations->GetTutorialCount() : TUTORIAL_STEP_COUNT;
    // The index equals the count once the last step is done. With 5 steps, finishing index 4 makes
    // it 5, which has no step to show.
    if (_index >= count) {
        // Only reachable when the congratulation was dismissed with its cross: offer it again
        // rather than counting past the end.
        CompleteTutorial();
        return;
    }
    _index += 1;
    // Set before the coroutine starts, because the coroutine clears it when it finishes.
    _validating = true;
    Platform::Forget(ValidateThenShow(this, _generation), "TutorialPanel.Validate");
}

// The panel is used unchecked up to the first wait, so the caller must pass a live one; after the
// wait it is resolved again. Without a validation animator or its state there is no wait, and the
// next step appears straight away.
Platform::Task<void> TutorialPanel::ValidateThenShow(Platform::Ref<TutorialPanel> panel, std::uint64_t generation) {
    Platform::Ref<Platform::Animator> validation = panel->_parts.Validation;
    Platform::Ref<Platform::SceneObject> root = panel->_parts.ValidationRoot;
    if (Platform::Animator* animator = validation.Get(); animator && animator->HasState(VALIDATION_STATE)) {
        animator->Speed = panel->ValidationSpeed;
        if (auto* shown = root.Get()) shown->SetActive(true);
        animator->Play(VALIDATION_STATE);
        // Besides the clip ending, the wait ends when the panel or animator is gone, a newer
        // generation has begun, or the animator is disabled, so it can't hang on a check that no
        // longer runs.
        auto stopped = Platform::WaitUntil([panel, validation, generation] {
            const TutorialPanel* self = panel.Get();
            const Platform::Animator* check = validation.Get();
            return !self || self->_generation != generation || !check || !check->IsPlaying() ||
                   !check->IsActiveAndEnabled();
        });
        co_await stopped;
    }
    TutorialPanel* self = panel.Get();
    // A stale run must leave _validating and the check mark alone, since they may already belong
    // to a newer one.
    if (!self || self->_generation != generation) co_return;
    if (auto* shown = root.Get()) shown->SetActive(false);
    self->_validating = false;
    const int count = self->_parts.Animations ? self->_parts.Animations->GetTutorialCount() : TUTORIAL_STEP_COUNT;
    if (self->_index >= count) {
        self->CompleteTutorial();
        co_return;
    }
    self->ShowStep(self->_index);
}

void TutorialPanel::HandleBackward() {
    // After the last step the index equals the count, so going back from there shows the last step
    // again.
    if (_validating || _index <= 0) return;
    _index -= 1;
    ShowStep(_index);
}

void TutorialPanel::ShowStep(int index) {
    if (auto* animations = _parts.Animations.Get()) {
        if (index < animations->GetTutorialCount()) {
            animations->SetAnimationActive(index);
            // The step's label doubles as the animator's state name, so changing one without the
            // other breaks the clip.
            if (auto* animator = _parts.Animator.Get()) animator->Play(animations->GetAnimationName(index));
        }
    }
    SetIndexText();
}

// The index counts from zero and the text from one: index 0 of 5 reads "1/5". Completion doesn't
// pass through here, so "6/5" never appears.
void TutorialPanel::SetIndexText() {
    const int count = _parts.Animations ? _parts.Animations->GetTutorialCount() : TUTORIAL_STEP_COUNT;
    if (auto* text = _parts.IndexText.Get()) text->Content = std::to_string(_index + 1) + "/" + std::to_string(count);
}

// Leaves the panel open behind the dialog; only the apply button ends the tutorial. Closing the
// dialog by its cross keeps the index at the count, and the next advance brings the offer back.
void TutorialPanel::CompleteTutorial() {
    IsAppearance = false;
    IsExtrude = false;
    UI::ModalWindow* dialog = Dialog();
    if (!dialog) return;
    Platform::Ref<TutorialPanel> self = this;
    Platform::Ref<UI::ModalWindow> window = dialog;
    UI::ModalWindowSettings settings{
        .HeaderText = "Congrats!",
        .BodyText = "You completed the basic tutorial",
        .ApplyBtn = UI::ButtonSettings{.Text = "Start\ncreating",
                                        .Action =
                                            [self, window] {
                                                if (TutorialPanel* panel = self.Get()) {
                                                    if (panel->_attached) {
                                                        // Unsubscribed before the event goes out, so an
                                                        // OnCompletePart raised by a listener can't start
                                                        // another advance. EnableRoot subscribes again only
                                                        // after DisableRoot has cleared _attached.
                                                        panel->OnCompletePart.Unsubscribe(panel->_completePartSubscription);
                                                        panel->_completePartSubscription = {};
                                                    }
                                                    panel->OnCompleteTutorial.Raise();
                                                    panel->SetActive(false);
                                                }
                                                if (UI::ModalWindow* modal = window.Get()) modal->CloseWindow();
                                            },
                                        .Style = UI::ButtonStyleType::Type3},
        .UseClose = true,
    };
    dialog->Create(std::move(settings));
}

void TutorialPanel::StopValidation() {
    // Invalidates any ValidateThenShow still waiting. It will return without touching the panel,
    // so the flag and the check mark are reset here instead.
    ++_generation;
    _validating = false;
    if (auto* animator = _parts.Validation.Get()) animator->Stop();
    if (auto* root = _parts.ValidationRoot.Get()) root->SetActive(false);
}

// Looks the window up again only when the cached Ref is empty or its window has been destroyed.
UI::ModalWindow* TutorialPanel::Dialog() {
    if (UI::ModalWindow* window = _modalWindow.Get()) return window;
    _modalWindow = &UI::UiManager::Get<UI::ModalWindow>();
    return _modalWindow.Get();
}

}  // namespace Kelvo3D::UI::DesignerWindowComponent
