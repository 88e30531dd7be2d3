#pragma once
// Plays the tutorial video inside the Designer: open from the help pop-up, minimize (the
// picture pauses and hides, the header offers to continue), continue where it stopped, close.
// Made with every Designer; the player it drives lives in the window's video part
// (ui/video/VideoPart.h), and its state is static so that the header's continue button and the
// pop-up reach it without a reference. Static state and events belong to the current host run.
//
// Every play starts the player at a whole second and names the start in the address as
// "t=<seconds>", built from the configured address each time (the address never accumulates
// start times).

#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"

namespace Kelvo3D::Platform {
class Button;
class SceneObject;
class VideoPlayer;
}  // namespace Kelvo3D::Platform
namespace Kelvo3D::UI {
class DesignerWindow;
}

namespace Kelvo3D::Controller {

class VideoController {
public:
    explicit VideoController(UI::DesignerWindow& designerWindow);
    ~VideoController();
    VideoController(const VideoController&) = delete;
    VideoController& operator=(const VideoController&) = delete;

    static Platform::Event<>& OnMinimize();
    static Platform::Event<>& OnClose();

    // Shows or hides the picture area (`activeTarget`) and the player object (`activePlayer`).
    static void SetYoutubePlayerActive(bool activeTarget, bool activePlayer);
    static void PlayVideoFromTimestamp(double seconds);
    // From the position saved when the video was last stopped.
    static void ContinueVideo();
    // Continues after a minimize, else plays from the beginning.
    static void PlayVideo();
    // Pauses and saves the position.
    static void StopVideo();

    static bool IsMinimized();
    static double CurrentTime();
    // The address of the last play (the configured address and its "t=" part).
    static std::string VideoAddress();

private:
    void HandleMinimize();
    void HandleClose();

    Platform::Ref<Platform::SceneObject> _youtubeControls;
    Platform::Ref<Platform::Button> _minimize;
    Platform::Ref<Platform::Button> _close;
    Platform::Ref<Platform::Button> _bgMinimize;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::Controller
