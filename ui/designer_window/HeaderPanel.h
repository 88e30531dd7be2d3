#pragma once
// The Designer's top strip: the menu and guide buttons, the button that brings a minimised video
// back, the rotation angle label, the Team's room name with its public/private badge, and the
// ring that pulses around the guide button until the user has seen the tutorials.
//
// The panel only reports what was pressed (with the pressed button's screen centre, for touch
// feedback); the designer scene controller decides what happens. It also owns the basic-tutorial
// prompt, a dialog of the modal window whose two answers come back as OnOpenPromptTutorial and
// OnCancelPromptTutorial.

#include <memory>
#include <string>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class HeaderPanel : public UI::PanelBase {
public:
    static constexpr const char* PROMPT_HEADER = "Basic tutorial";
    static constexpr const char* PROMPT_BODY = "Learn the gestures step by step in a short interactive tutorial.";
    static constexpr const char* PROMPT_TOGGLE = "Don't show again";
    static constexpr const char* PROMPT_START = "Start";
    static constexpr const char* PROMPT_LATER = "Later";
    // The ring breathes between 1 − amplitude and 1 + amplitude once per period.
    static constexpr float PULSE_AMPLITUDE = 0.08f;
    static constexpr double PULSE_PERIOD = 1.6;
    static constexpr float STOPPED_PULSE_SCALE = 0.5f;

    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        Platform::Ref<Platform::Button> BtnOpenMenu;
        Platform::Ref<Platform::Button> BtnOpenGuide;
        Platform::Ref<Platform::Button> BtnContinueVideo;
        Platform::Ref<Platform::Text> TxtAngle;
        Platform::Ref<Platform::RectTransform> PulseCircle;
        Platform::Ref<Platform::SceneObject> RoomName;  // parent of the room text and badge
        Platform::Ref<Platform::Text> TxtRoomName;
        Platform::Ref<Platform::Image> ImgRoomStatus;
        std::shared_ptr<Platform::Texture> SprtPrivateRoom;
        std::shared_ptr<Platform::Texture> SprtPublicRoom;  // the badge's own sprite
    };

    Platform::Event<Platform::Vector3> OnOpenNavigationDrawer;
    Platform::Event<Platform::Vector3> OnOpenGuide;
    Platform::Event<> OnContinueVideo;
    Platform::Event<bool> OnOpenPromptTutorial;    // showAgain
    Platform::Event<bool> OnCancelPromptTutorial;  // showAgain

    void SetParts(Parts parts) { _parts = std::move(parts); }
    const Parts& GetParts() const { return _parts; }

    // The same as a release of the guide button.
    void PromptTutorial();
    // Nothing: the ring pulses on its own until StopPulse.
    void StartPulse();
    // Ends the ring's pulse and leaves it at half size.
    void StopPulse();
    bool IsPulsing() const { return _pulsing; }
    void SetAngleText(const std::string& text);
    void SetContinueButtonActive(bool active);
    void SetCollaborationRooms(const std::string& roomName, bool isPrivate);
    // Opens the basic-tutorial dialog in the modal window (shown next frame).
    void ShowTutorialPrompt();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void HandleOpenMenu();
    void HandleOpenGuide();
    void HandleContinueVideo();

    Parts _parts;
    bool _isSubscribed = false;
    bool _pulsing = true;
    double _pulseTime = 0.0;
};

}  // namespace Kelvo3D::UI
