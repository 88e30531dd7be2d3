#pragma once
// The help pop-up opened from the designer header: a card that scales in, with two pages the
// user swipes between. The first page offers the online tutorials, the chat with support, the
// news and a way to the second page; the second page offers the video tutorial. Choosing any
// of them reports OnClick and records that the default tutorial prompt has served its purpose.
//
// The page dots and the back arrow always show the page the list reports, whichever way the
// page was reached (swipe, dot or arrow), so they never disagree with what is on screen.
//
// Not the one who acts on a choice: the designer controllers open the page or the video.

#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "ui/tutorial/ScrollSnap.h"
#include "ui/tutorial/TutorialPopupPanelActionType.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

class TutorialPopupPanel : public UI::PanelBase {
public:
    static constexpr double SCALE_SECONDS = 0.2;
    static constexpr const char* ACTIVE_DOT_COLOR = "FFFFFF";
    static constexpr const char* INACTIVE_DOT_COLOR = "737373";

    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        Platform::Ref<Platform::SceneObject> AnimationRoot;
        Platform::Ref<Platform::Button> BtnClose;
        Platform::Ref<Platform::Button> BtnBackground;
        Platform::Ref<Platform::Button> BtnBack;
        Platform::Ref<Platform::Button> BtnOpenVideoPanel;
        Platform::Ref<Platform::Button> BtnOpenOnlineTutorials;
        Platform::Ref<Platform::Button> BtnFeedback;
        Platform::Ref<Platform::Button> BtnNews;
        Platform::Ref<Platform::Button> BtnOpenVideo;
        // The drawn dots; each one's button is on it or on its parent.
        Platform::Ref<Platform::Image> BtnCircleLeft;
        Platform::Ref<Platform::Image> BtnCircleCenter;
        Platform::Ref<Platform::Image> BtnCircleRight;
        Platform::Ref<DesignerWindowComponent::ScrollSnap> Snap;
    };
    void SetParts(Parts parts) { _parts = std::move(parts); }

    Platform::Event<TutorialPopupPanelActionType> OnClick;

    // Shown: the card scales in from nothing over SCALE_SECONDS; hidden: it scales out, then
    // the root hides.
    void SetActive(bool active) override;
    // To the first page.
    void Back();
    int Page() const;

    void EnableRoot() override;
    void DisableRoot() override;

protected:
    void OnCreate() override;

private:
    void HandlePageChanged(int page);
    void ShowPageState(int page);
    void HandleAction(TutorialPopupPanelActionType type);
    void Attach(Platform::Button* button, void (TutorialPopupPanel::*handler)());
    void HandleClose();
    void HandleFirstPage();
    void HandleSecondPage();
    void HandleOnlineTutorials();
    void HandleFeedback();
    void HandleNews();
    void HandleOpenVideo();

    struct Attachment {
        Platform::Ref<Platform::Button> Button;
        Platform::Subscription Id{};
    };

    Parts _parts;
    std::vector<Attachment> _attachments;
    Platform::Subscription _pageSubscription{};
    bool _pageAttached = false;
    bool _closing = false;
};

}  // namespace Kelvo3D::UI::DesignerWindowComponent
