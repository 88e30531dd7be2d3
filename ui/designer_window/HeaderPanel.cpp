/*
 * Turns presses on the header's buttons into events, animates the ring and fills the labels.
 * OnEnable attaches the button handlers and OnDisable removes them, with _isSubscribed keeping the
 * pair balanced. OnUpdate drives the ring from _pulseTime until StopPulse clears _pulsing.
 * ShowTutorialPrompt hands a dialog to the modal window, and its answers come back as events of
 * this panel.
 */
#include "ui/designer_window/HeaderPanel.h"

#include <cmath>
#include <numbers>

#include "platform/host/SceneManager.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Transform.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

// Falls back to the origin when the component or its rect is missing, so a press is still
// reported.
Platform::Vector3 CentreOf(const Platform::Component* component) {
    if (!component) return Platform::Vector3(0.0f);
    const auto* rect = component->GetComponent<Platform::RectTransform>();
    return rect ? Platform::Vector3(rect->ScreenCenter(), 0.0f) : Platform::Vector3(0.0f);
}

void SetPulseScale(const Platform::Ref<Platform::RectTransform>& circle, float scale) {
    if (auto* rect = circle.Get()) rect->GetTransform().SetLocalScale(Platform::Vector3(scale));
}

}  // namespace

void HeaderPanel::OnEnable() {
    // Enabling twice without a disable in between must not make one release count twice.
    if (_isSubscribed) return;
    // No subscription tokens are kept here, which is why OnDisable clears the whole listener list
    // of each button.
    _isSubscribed = true;
    if (auto* button = _parts.BtnOpenMenu.Get()) button->OnClick.Subscribe([this] { HandleOpenMenu(); });
    if (auto* button = _parts.BtnOpenGuide.Get()) button->OnClick.Subscribe([this] { HandleOpenGuide(); });
    if (auto* button = _parts.BtnContinueVideo.Get())
        button->OnClick.Subscribe([this] { HandleContinueVideo(); });
}

void HeaderPanel::OnDisable() {
    if (!_isSubscribed) return;
    _isSubscribed = false;
    // The buttons are the header's own, so nobody else listens to them.
    if (auto* button = _parts.BtnOpenMenu.Get()) button->OnClick.RemoveAllListeners();
    if (auto* button = _parts.BtnOpenGuide.Get()) button->OnClick.RemoveAllListeners();
    if (auto* button = _parts.BtnContinueVideo.Get()) button->OnClick.RemoveAllListeners();
}

void HeaderPanel::OnUpdate() {
    if (!_pulsing) return;
    _pulseTime += Platform::Time::DeltaTime();
    // The remainder folds the running time into one period. At 2.0 seconds it is 0.4, a phase of
    // 0.25, where the sine is 1 and the scale 1.08; at 1.2 seconds the phase is 0.75 and the scale
    // 0.92.
    const double phase = std::fmod(_pulseTime, PULSE_PERIOD) / PULSE_PERIOD;
    const float scale = 1.0f + PULSE_AMPLITUDE * static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
    SetPulseScale(_parts.PulseCircle, scale);
}

void HeaderPanel::HandleOpenMenu() { OnOpenNavigationDrawer.Raise(CentreOf(_parts.BtnOpenMenu.Get())); }

void HeaderPanel::HandleOpenGuide() { OnOpenGuide.Raise(CentreOf(_parts.BtnOpenGuide.Get())); }

void HeaderPanel::HandleContinueVideo() { OnContinueVideo.Raise(); }

void HeaderPanel::PromptTutorial() { HandleOpenGuide(); }

void HeaderPanel::StartPulse() {}

void HeaderPanel::StopPulse() {
    // Cleared so that the next OnUpdate returns early and does not overwrite the resting scale set
    // below.
    _pulsing = false;
    SetPulseScale(_parts.PulseCircle, STOPPED_PULSE_SCALE);
}

void HeaderPanel::SetAngleText(const std::string& text) {
    if (auto* label = _parts.TxtAngle.Get()) label->Content = text;
}

void HeaderPanel::SetContinueButtonActive(bool active) {
    // Switches the button's whole object, not just its response to presses.
    if (auto* button = _parts.BtnContinueVideo.Get()) button->Object().SetActive(active);
}

void HeaderPanel::SetCollaborationRooms(const std::string& roomName, bool isPrivate) {
    if (auto* label = _parts.TxtRoomName.Get()) label->Content = roomName;
    if (auto* badge = _parts.ImgRoomStatus.Get()) badge->Sprite = isPrivate ? _parts.SprtPrivateRoom : _parts.SprtPublicRoom;
    if (auto* room = _parts.RoomName.Get()) room->SetActive(true);
}

void HeaderPanel::ShowTutorialPrompt() {
    // A Ref rather than a plain pointer, because the dialog can outlive this panel; an answer
    // given after the panel is gone raises nothing.
    Platform::Ref<HeaderPanel> self = this;
    // Each answer reads the toggle as the user left it; the dialog runs the action before it
    // closes and resets its parts.
    auto answer = [self](Platform::Event<bool> HeaderPanel::*event) {
        return [self, event] {
            // Looked up when the answer is given, not when the dialog is built, since the user may
            // change the toggle in between.
            const UI::ModalWindowToggle* memory = UI::UiManager::Get<UI::ModalWindow>().Parts().Memory.Get();
            const Platform::Toggle* toggle = memory ? memory->Toggle() : nullptr;
            // The toggle asks not to show the prompt again, so its value is inverted: ticked gives
            // false, and unticked or missing gives true.
            const bool showAgain = !(toggle && toggle->IsOn());
            if (HeaderPanel* header = self.Get()) (header->*event).Raise(showAgain);
        };
    };
    UI::ModalWindowSettings settings;
    settings.HeaderText = PROMPT_HEADER;
    settings.BodyText = PROMPT_BODY;
    // Neither the close button nor a tap on the backdrop dismisses this dialog, so it ends with
    // one of the two answers.
    settings.UseClose = false;
    settings.MemoryTgl = UI::ToggleSettings{.Text = PROMPT_TOGGLE, .Action = {}, .IsOn = false};
    settings.ApplyBtn = UI::ButtonSettings{
        .Text = PROMPT_START, .Action = answer(&HeaderPanel::OnOpenPromptTutorial), .Style = UI::ButtonStyleType::Type1};
    settings.CancelBtn = UI::ButtonSettings{.Text = PROMPT_LATER,
                                             .Action = answer(&HeaderPanel::OnCancelPromptTutorial),
                                             .Style = UI::ButtonStyleType::Type2};
    UI::UiManager::Get<UI::ModalWindow>().Create(std::move(settings));
}

}  // namespace Kelvo3D::UI
