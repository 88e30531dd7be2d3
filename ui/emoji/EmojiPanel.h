#pragma once
// The mood survey of a Team session: every few minutes a card asks how the user feels — first
// positive or negative, then one of three emojis of that kind — and at the next survey asks
// whether that answer still holds. Answers are recorded as analytics events.
//
// Surveys are scheduled on frame time. The wait for the next survey and the one-frame wait
// before a screen is shown are coroutines that hold a weak handle to the panel and a token of
// `_cancelOpen`; the panel cancels it when it goes, so nothing of a survey runs after the
// Designer has unloaded. At most one of those waits is pending at a time: scheduling a survey or
// showing a screen cancels the one before.
//
// Not the place that decides whether to ask at all: that is `OnCanOpen`, given by the
// controller (ui/emoji/EmojiController.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/Ref.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"
#include "ui/emoji/EmojiButton.h"
#include "ui/emoji/EmojiType.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Button;
class SceneObject;
class Text;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

class ActionButton;

class EmojiPanel : public UI::PanelBase {
public:
    enum class Stage : std::int32_t { Opinion = 0, Select = 1, Confirm = 2, Complete = 3 };

    // Seconds between surveys.
    static constexpr std::int32_t OpinionTime = 300;
    static constexpr std::int32_t ConfirmTime = 300;
    static constexpr std::int32_t FeelingChangeTime = 300;

    static constexpr const char* OPINION_TITLE = "How do you feel\n Right now?";
    static constexpr const char* CONFIRM_TITLE_START = "Are your steel feeling:\n";
    static constexpr const char* CONFIRM_TITLE_END = "?";
    static constexpr const char* ACCEPT_TEXT = "Yes";
    static constexpr const char* DECLINE_TEXT = "No";
    static constexpr const char* FEELING_CHANGED_EVENT = "kelvo_emoji_feeling_changed";
    static constexpr int EMOJI_BUTTON_COUNT = 3;

    // Makes one emoji button under the container it is given.
    using EmojiButtonFactory = std::function<EmojiButton&(Platform::SceneObject& container)>;

    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        EmojiButtonFactory EmojiButtonTemplate;
        Platform::Ref<Platform::Text> TxtHeader;
        Platform::Ref<Platform::Button> BtnClose;
        Platform::Ref<Platform::Button> BtnBack;
        Platform::Ref<ActionButton> BtnApply;
        Platform::Ref<ActionButton> BtnCancel;
        Platform::Ref<Platform::SceneObject> EmojiButtonsContainer;
        Platform::Ref<Platform::SceneObject> ActionButtonsContainer;
        std::vector<UI::EmojiButtonData> EmojiButtonData;
        // Centre distance of neighbouring emoji buttons; the shown ones are centred as a row.
        float EmojiButtonSpacing = 0.0f;
    };

    void SetParts(Parts parts);

    // Asked when a survey is due; a survey is shown only when it answers true (empty: never).
    std::function<bool()> OnCanOpen;

    // Starts the surveys: the first one OpinionTime seconds from now.
    void Launch();
    // Schedules the next survey `_repeatTime` seconds of frame time from now.
    void Open();
    // Shows a screen on the next frame. `emojiTypes` fill the emoji buttons from the left (none:
    // no emoji row); the action buttons appear only with `onAccept` ("Yes"; "No" runs
    // `onDecline`), the back button only with `onBack`. The close button runs `onClose`, then
    // Close(). Any handler may be empty.
    void Open(std::string title, std::vector<EmojiType> emojiTypes, bool isShowEmojiText,
              std::function<void(EmojiType)> onClick, std::function<void()> onClose, std::function<void()> onAccept,
              std::function<void()> onBack, std::function<void()> onDecline = {});
    void OpenOpinion();
    void OpenConfirm();
    // Hides the panel and schedules the next survey.
    void Close();

    Stage CurrentStage() const { return _currentStage; }
    EmojiType LastEmojiType() const { return lastEmojiType; }
    bool IsOpened() const { return _isOpened; }
    std::int32_t RepeatTime() const { return _repeatTime; }
    // The layout's row for `type`; null when it has none.
    const EmojiButtonData* FindEmojiButtonData(EmojiType type) const;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    struct Screen {
        std::string Title;
        std::vector<EmojiType> EmojiTypes;
        bool IsShowEmojiText = false;
        std::function<void(EmojiType)> OnClick;
        std::function<void()> OnClose;
        std::function<void()> OnAccept;
        std::function<void()> OnBack;
        std::function<void()> OnDecline;
    };

    static Platform::Task<void> OpenLater(Platform::Ref<EmojiPanel> panel, double seconds,
                                          Platform::CancellationToken token);
    static Platform::Task<void> ShowNextFrame(Platform::Ref<EmojiPanel> panel, Screen screen,
                                              Platform::CancellationToken token);
    // Cancels the pending wait, if any, and hands out the token of a fresh one.
    Platform::CancellationToken RenewCancelOpen();
    void HandleSurveyDue();
    void Show(Screen screen);
    void HandleOpinionClick(EmojiType type);
    void HandleSelectClick(EmojiType type);
    void HandleClose();
    void HandleBack();

    Parts _parts;
    std::vector<Platform::Ref<EmojiButton>> _emojiButtons;
    Platform::CancellationSource _cancelOpen;
    EmojiType lastEmojiType = EmojiType::Positive;
    bool _isOpened = false;
    std::int32_t _repeatTime = OpinionTime;
    Stage _currentStage = Stage::Opinion;
    Screen _screen;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::UI
