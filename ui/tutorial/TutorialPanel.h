#pragma once
// The basic tutorial card: one short looping animation per step with the step's name and a
// "3/16" counter. It advances when the designer controllers report that the user performed the
// shown step (CheckPartComplete) or when the user taps forward; each advance plays a check mark
// first. After the last step it congratulates in the dialog and reports OnCompleteTutorial.
//
// Steps go strictly in order: a report for any other step than the shown one does nothing, and
// so does any report or forward tap while the check mark of the previous advance still plays
// (the next step has not been shown yet, so it cannot have been performed on purpose).
//
// Not the controller: which scene action completes which step is decided in ui/controllers.

#include <cstdint>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/tutorial/TutorialAnimations.h"
#include "ui/tutorial/TutorialType.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

class TutorialPanel : public UI::PanelBase {
public:
    // The check mark's one-shot state on the validation animator.
    static constexpr const char* VALIDATION_STATE = "Validation";

    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        Platform::Ref<Platform::Animator> Animator;  // one looping state per step label
        Platform::Ref<TutorialAnimations> Animations;
        Platform::Ref<Platform::Animator> Validation;  // holds VALIDATION_STATE
        Platform::Ref<Platform::SceneObject> ValidationRoot;
        Platform::Ref<Platform::Button> BtnForward;
        Platform::Ref<Platform::Button> BtnBackward;
        Platform::Ref<Platform::Text> IndexText;
    };
    void SetParts(Parts parts) { _parts = std::move(parts); }

    float ValidationSpeed = 1.0f;
    // Set by the designer controllers while the tutorial shows: a material was chosen, a face
    // was extruded. Cleared when the tutorial opens and when it completes.
    bool IsAppearance = false;
    bool IsExtrude = false;

    Platform::Event<> OnCompletePart;
    Platform::Event<> OnCompleteTutorial;

    // Shows the card at the first step.
    void Open();
    bool IsTutorialActive() const;
    void CheckPartComplete(TutorialType tutorialType);
    // Completes the shown step as if it had been performed.
    void PartComplete();
    int Index() const { return _index; }
    // The check mark of the last advance is playing; the next step shows when it ends.
    bool IsValidating() const { return _validating; }

    void EnableRoot() override;
    void DisableRoot() override;

private:
    static Platform::Task<void> ValidateThenShow(Platform::Ref<TutorialPanel> panel, std::uint64_t generation);

    void HandleCompletePart();
    void HandleForward();
    void HandleBackward();
    void ShowStep(int index);
    void SetIndexText();
    void CompleteTutorial();
    void StopValidation();
    UI::ModalWindow* Dialog();

    Parts _parts;
    Platform::Ref<UI::ModalWindow> _modalWindow;
    std::int32_t _index = 0;
    bool _validating = false;
    // Bumped whenever the card is reset, so a check mark started before belongs to nobody.
    std::uint64_t _generation = 0;
    Platform::Subscription _completePartSubscription{};
    Platform::Subscription _forwardSubscription{};
    Platform::Subscription _backwardSubscription{};
    bool _attached = false;
};

}  // namespace Kelvo3D::UI::DesignerWindowComponent
