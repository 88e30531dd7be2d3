#pragma once
// The feedback form of the user menu: a subject, a text and Send; three ways out (the close
// cross, Cancel, a tap on the backdrop). Send with both fields filled raises OnSend, hides the
// form and clears it; with either empty nothing happens and the form stays. Sending the mail is
// the caller's (AppServices::FeedbackApi); this view knows no mail.
//
// A window resource ("FeedbackView"). Widget paths below it:
//   BtnCancel2                   the backdrop
//   Card/TxtHeader               "Feedback"
//   Card/InptfldTitle            the subject (one line; line breaks typed or pasted are dropped)
//   Card/InptfldForm             the text
//   Card/BtnApply                "Send"
//   Card/BtnCancel1              "Cancel"
//   Card/BtnCancel0              the close cross

#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Platform {
class Image;
class InputField;
class Text;
class Texture;
}

namespace Kelvo3D::UI {

class FeedbackView : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::FeedbackView;

    Platform::Event<const std::string&, const std::string&> OnSend;

    Platform::Ref<Platform::InputField> _inptfldTitle;
    Platform::Ref<Platform::InputField> _inptfldForm;

    void EnableRoot() override;
    void DisableRoot() override;
    void Send();

    // The card's two arrangements: tall (header, subject, text, then Cancel and Send under
    // them), and wide while the keyboard leaves a landscape screen too little height for the tall
    // one (subject and a shorter text on the left, Send and Cancel in a column on the right), so
    // the form stays readable above the keyboard instead of shrinking to a stamp.
    enum class Arrangement { Tall, Wide };
    Arrangement CurrentArrangement() const { return _arrangement; }

    // Set by the layout.
    Platform::Ref<Platform::SceneObject> _card;
    Platform::Ref<Platform::Image> _cardImage;

protected:
    void OnCreate() override;
    // Follows the on-screen keyboard, which comes and goes with the fields' focus.
    void OnLateUpdate() override;

private:
    void Arrange(Arrangement arrangement);

    std::vector<Platform::ScopedSubscription> _subscriptions;
    Arrangement _arrangement = Arrangement::Tall;
    // The rounded fills of the card and its two fields, per arrangement, made on first use.
    std::shared_ptr<Platform::Texture> _sprites[2][3];
};

// Where the last feedback of this run is: being sent, taken by the relay, or not sent.
enum class FeedbackSendState { None, Sending, Sent, Failed };

// Shows its target while no feedback has been sent, and follows the feedback status while active.
// With a status text it also tells the last send of this run ("Sending…", "Sent", "Not sent").
class FeedbackStatusElement : public UIBase {
public:
    Platform::Ref<Platform::SceneObject> _target;
    Platform::Ref<Platform::Text> _txtStatus;

    // Per host; every element with a status text follows it.
    static void SetSendState(FeedbackSendState state);
    static FeedbackSendState SendState();
    static const char* SendStateText(FeedbackSendState state);

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleOnFeedbackStatusChanged(bool hasFeedbackSend);
    void ShowSendState(FeedbackSendState state);
    Platform::ScopedSubscription _subscription;
    Platform::ScopedSubscription _sendState;
};

// Registers the "FeedbackView" resource.
void RegisterFeedbackViewResource();

}  // namespace Kelvo3D::UI
