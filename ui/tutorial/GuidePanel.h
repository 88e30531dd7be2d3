#pragma once
// The guide panel: a few gesture cards (GuideAnimation) and the way into the basic tutorial, or
// out of it while it runs. Leaving asks "Are you sure?" in the dialog; the panel itself closes
// at once either way.

#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/Button.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/tutorial/GuideAnimation.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI::DesignerWindowComponent {

class GuidePanel : public UI::PanelBase {
public:
    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        Platform::Ref<Platform::Button> BtnClose;
        Platform::Ref<Platform::Button> BtnClose2;
        Platform::Ref<Platform::Button> BtnOpenTutorial;
        Platform::Ref<Platform::Button> BtnCloseTutorial;
        Platform::Ref<Platform::SceneObject> Container;  // its children carry the GuideAnimation cards
    };
    void SetParts(Parts parts) { _parts = std::move(parts); }

    Platform::Event<> OnOpenTutorial;
    Platform::Event<> OnCloseTutorial;

    // Offers "Exit tutorial" while the tutorial runs (true), "Start tutorial" otherwise.
    void SetTutorialButton(bool isOpen);
    bool IsTutorialOpen() const { return _isTutorialOpen; }
    const std::vector<Platform::Ref<GuideAnimation>>& GuideAnimations() const { return _guideAnimations; }

    void EnableRoot() override;
    void DisableRoot() override;

protected:
    void OnCreate() override;

private:
    void HandleClose();
    void HandleOpenTutorial();
    void HandleCloseTutorial();
    UI::ModalWindow* Dialog();

    struct Attachment {
        Platform::Ref<Platform::Button> Button;
        Platform::Subscription Id{};
    };

    Parts _parts;
    std::vector<Platform::Ref<GuideAnimation>> _guideAnimations;
    std::vector<Attachment> _attachments;
    Platform::Ref<UI::ModalWindow> _modalWindow;
    bool _isTutorialOpen = false;
};

}  // namespace Kelvo3D::UI::DesignerWindowComponent
