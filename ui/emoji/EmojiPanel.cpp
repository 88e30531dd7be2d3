/*
 * Runs the survey as a loop of timed waits and screens. Launch starts a wait; when it ends,
 * HandleSurveyDue picks a screen from _currentStage, and the longer Open puts that screen through
 * a one-frame wait that ends in Show. Button handlers either open a further screen or call Close,
 * which hides the card and starts the next wait. _repeatTime and _currentStage carry the outcome
 * of one survey to the next, so a handler that changes them does so before it calls Close.
 */
#include "ui/emoji/EmojiPanel.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "appservices/KelvoAnalytics.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/emoji/ActionButton.h"

namespace Kelvo3D::UI {
namespace {

void SetShown(Platform::SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void EmojiPanel::SetParts(Parts parts) { _parts = std::move(parts); }

void EmojiPanel::OnCreate() {
    PanelBase::OnCreate();
    if (Platform::Button* back = _parts.BtnBack.Get()) {
        back->Object().SetActive(false);
        _subscriptions.push_back(back->OnClick.SubscribeScoped([this] { HandleBack(); }));
    }
    if (Platform::Button* close = _parts.BtnClose.Get())
        _subscriptions.push_back(close->OnClick.SubscribeScoped([this] { HandleClose(); }));
    // The buttons are made once and reused by every screen. Without a container or a factory the
    // list stays empty and Show has no slot to fill.
    if (Platform::SceneObject* container = _parts.EmojiButtonsContainer.Get(); container && _parts.EmojiButtonTemplate)
        for (int i = 0; i < EMOJI_BUTTON_COUNT; ++i) _emojiButtons.emplace_back(&_parts.EmojiButtonTemplate(*container));
}

void EmojiPanel::OnDestroy() {
    // The waits hold only a token and a weak handle; cancelling ends them at the next frame.
    _cancelOpen.Cancel();
}

const EmojiButtonData* EmojiPanel::FindEmojiButtonData(EmojiType type) const {
    // The first row wins if a type appears twice. The returned pointer leads into _parts, so it
    // must not be kept across SetParts.
    auto row = std::find_if(_parts.EmojiButtonData.begin(), _parts.EmojiButtonData.end(),
                            [type](const EmojiButtonData& data) { return data.emojiType == type; });
    return row == _parts.EmojiButtonData.end() ? nullptr : &*row;
}

Platform::CancellationToken EmojiPanel::RenewCancelOpen() {
    _cancelOpen.Cancel();
    // Replaces the cancelled source, so the new token is independent of the wait just cancelled.
    _cancelOpen = Platform::CancellationSource();
    return _cancelOpen.Token();
}

void EmojiPanel::Launch() {
    _repeatTime = OpinionTime;
    Open();
}

void EmojiPanel::Open() {
    if (_currentStage == Stage::Complete) return;
    Platform::Forget(OpenLater(this, _repeatTime, RenewCancelOpen()), "EmojiPanel survey");
}

// Static, with the panel passed as a Ref: the coroutine frame keeps its own copies of the
// parameters, so no bare `this` has to outlive the wait.
Platform::Task<void> EmojiPanel::OpenLater(Platform::Ref<EmojiPanel> panel, double seconds,
                                           Platform::CancellationToken token) {
    auto wait = Platform::Delay(seconds, token);
    co_await wait;
    if (EmojiPanel* self = panel.Get()) self->HandleSurveyDue();
}

void EmojiPanel::HandleSurveyDue() {
    // A refusal leaves the stage as it is; the question is put again after another _repeatTime.
    if (!OnCanOpen || !OnCanOpen()) {
        Open();
        return;
    }
    if (_isOpened) return;  // the screen that is up schedules the next survey when it closes
    switch (_currentStage) {
        case Stage::Opinion:
        // Select means the card was closed at the second step, so the survey starts over with
        // positive or negative.
        case Stage::Select: OpenOpinion(); break;
        case Stage::Confirm: OpenConfirm(); break;
        case Stage::Complete: break;
    }
}

void EmojiPanel::OpenOpinion() {
    Open(OPINION_TITLE, {EmojiType::Positive, EmojiType::Negative}, true,
         [this](EmojiType type) { HandleOpinionClick(type); }, {}, {}, {});
}

void EmojiPanel::HandleOpinionClick(EmojiType type) {
    _currentStage = Stage::Select;
    std::vector<EmojiType> emojis;
    if (type == EmojiType::Positive)
        emojis = {EmojiType::Happy, EmojiType::Glad, EmojiType::Excited};
    else
        emojis = {EmojiType::Bored, EmojiType::Angry, EmojiType::Frustrated};
    // Back returns to the first question but leaves the stage at Select, which HandleSurveyDue
    // treats like Opinion.
    Open(OPINION_TITLE, std::move(emojis), true, [this](EmojiType chosen) { HandleSelectClick(chosen); }, {}, {},
         [this] { OpenOpinion(); });
}

void EmojiPanel::HandleSelectClick(EmojiType type) {
    lastEmojiType = type;
    // Set before Close, which reads _repeatTime at once to schedule the next survey.
    _repeatTime = ConfirmTime;
    _currentStage = Stage::Confirm;
    Close();
    if (const std::string_view event = EmojiAnalyticsEvent(type); !event.empty()) AppServices::KelvoAnalytics::Event(event);
}

void EmojiPanel::OpenConfirm() {
    const EmojiButtonData* data = FindEmojiButtonData(lastEmojiType);
    std::string title = CONFIRM_TITLE_START;
    // The start text ends in a line break, so for Happy the second line reads "Happy?". With no
    // row the name is left out.
    if (data) title += data->title;
    title += CONFIRM_TITLE_END;
    Open(std::move(title), {lastEmojiType}, false, {}, {},
         [this] {
             _repeatTime = ConfirmTime;
             Close();
         },
         {},
         [this] {
             // The stage stays Confirm until a new opinion is pressed, so closing the card now
             // makes the next survey ask about the old answer again.
             _repeatTime = FeelingChangeTime;
             OpenOpinion();
             AppServices::KelvoAnalytics::Event(FEELING_CHANGED_EVENT);
         });
}

void EmojiPanel::Open(std::string title, std::vector<EmojiType> emojiTypes, bool isShowEmojiText,
                      std::function<void(EmojiType)> onClick, std::function<void()> onClose,
                      std::function<void()> onAccept, std::function<void()> onBack, std::function<void()> onDecline) {
    Screen screen{std::move(title), std::move(emojiTypes), isShowEmojiText, std::move(onClick), std::move(onClose),
                  std::move(onAccept),  std::move(onBack),     std::move(onDecline)};
    // The one-frame wait lets the pressed button's handler return before Show gives the buttons
    // new handlers.
    Platform::Forget(ShowNextFrame(this, std::move(screen), RenewCancelOpen()), "EmojiPanel screen");
}

Platform::Task<void> EmojiPanel::ShowNextFrame(Platform::Ref<EmojiPanel> panel, Screen screen,
                                               Platform::CancellationToken token) {
    auto wait = Platform::NextFrame(token);
    co_await wait;
    if (EmojiPanel* self = panel.Get()) self->Show(std::move(screen));
}

void EmojiPanel::Show(Screen screen) {
    _screen = std::move(screen);
    SetActive(true);

    // Types beyond the number of buttons are dropped: with three buttons, a list of four shows its
    // first three.
    const std::size_t shownCount = std::min(_screen.EmojiTypes.size(), _emojiButtons.size());
    SetShown(_parts.EmojiButtonsContainer.Get(), !_screen.EmojiTypes.empty());
    for (std::size_t i = 0; i < _emojiButtons.size(); ++i) {
        EmojiButton* button = _emojiButtons[i].Get();
        if (!button) continue;
        // A type without a layout row hides its button, but shownCount still counts it, so the
        // others keep their places.
        const EmojiButtonData* data = i < shownCount ? FindEmojiButtonData(_screen.EmojiTypes[i]) : nullptr;
        if (!data) {
            button->Object().SetActive(false);
            continue;
        }
        // At a spacing of 260, three buttons land at -260, 0 and 260, two at -130 and 130, and one
        // at 0. The subtraction below cannot wrap, because data is found only when shownCount is
        // at least 1.
        button->Initialize(*data, _screen.IsShowEmojiText, _screen.OnClick);
        // One, two or three emojis stand as a row centred on the card.
        if (auto* rect = button->GetComponent<Platform::RectTransform>())
            rect->AnchoredPosition.x =
                (static_cast<float>(i) - static_cast<float>(shownCount - 1) / 2.0f) * _parts.EmojiButtonSpacing;
        button->Object().SetActive(true);
    }

    if (Platform::Text* header = _parts.TxtHeader.Get()) header->Content = _screen.Title;

    const bool hasActions = static_cast<bool>(_screen.OnAccept);
    SetShown(_parts.ActionButtonsContainer.Get(), hasActions);
    if (hasActions) {
        if (ActionButton* apply = _parts.BtnApply.Get()) apply->Initialize(ACCEPT_TEXT, _screen.OnAccept);
        if (ActionButton* cancel = _parts.BtnCancel.Get())
            cancel->Initialize(DECLINE_TEXT, _screen.OnDecline ? _screen.OnDecline : [this] { Close(); });
    }
    if (Platform::Button* back = _parts.BtnBack.Get()) back->Object().SetActive(static_cast<bool>(_screen.OnBack));
    _isOpened = true;
}

void EmojiPanel::HandleClose() {
    // Runs a copy, so the callable stays alive even if the handler leads to _screen being
    // replaced.
    if (std::function<void()> onClose = _screen.OnClose) onClose();
    Close();
}

void EmojiPanel::HandleBack() {
    if (std::function<void()> onBack = _screen.OnBack) onBack();
}

void EmojiPanel::Close() {
    SetActive(false);
    _isOpened = false;
    // Also cancels a screen still waiting for its frame, which would otherwise bring the closed
    // card back.
    Open();
}

}  // namespace Kelvo3D::UI
