#pragma once
// The Designer window's video player part: the player object, and below it the picture area —
// a dim backdrop over the whole screen and a frame with the picture and its control bar.
// Hidden until a video is opened. Minimizing hides the picture area only: the player object
// stays shown (and keeps its position), with nothing of it on screen.
//
// Widget paths below the window's canvas ("MainWindow/…"):
//   VideoPlayer                                         the player object (Platform::VideoPlayer, VideoPanel)
//   VideoPlayer/VideoPlayArea                           the picture area (shown while not minimized)
//   VideoPlayer/VideoPlayArea/BackgroundMinimize        dim backdrop; a tap on it minimizes
//   VideoPlayer/VideoPlayArea/Frame                     the frame in the middle of the screen
//   VideoPlayer/VideoPlayArea/Frame/Picture             the current picture (letterboxed Image)
//   VideoPlayer/VideoPlayArea/Frame/Controls            the control bar
//   VideoPlayer/VideoPlayArea/Frame/Controls/PlayPause  pause / play (icon …/PlayPause/Icon)
//   VideoPlayer/VideoPlayArea/Frame/Controls/TxtTime    "0:42 / 1:10", or "Video not available"
//   VideoPlayer/VideoPlayArea/Frame/Controls/Minimize
//   VideoPlayer/VideoPlayArea/Frame/Controls/CloseVideo
// The control bar's grandparent is the picture area, which holds the backdrop.

#include <memory>
#include <string>
#include <vector>

#include "platform/host/Ref.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Button;
class Image;
class SceneObject;
class Text;
class Texture;
class VideoPlayer;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

inline constexpr int VIDEO_PART_ORDER = 30;
inline constexpr const char* VIDEO_NOT_AVAILABLE_TEXT = "Video not available";

// Adds the part to Designer windows made from now on in this host run.
void AddVideoPart();

// Keeps the picture and the control bar in step with the player.
class VideoPanel : public UI::PanelBase {
public:
    Platform::VideoPlayer* Player() const;
    Platform::SceneObject* PlayArea() const;
    Platform::SceneObject* Controls() const;
    Platform::Image* Picture() const;

    // "m:ss / m:ss" (with hours "h:mm:ss"); whole seconds, rounded down.
    static std::string FormatTime(double seconds, double length);

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void HandlePlayPause();
    void Refresh();

    Platform::Ref<Platform::SceneObject> _playArea;
    Platform::Ref<Platform::SceneObject> _controls;
    Platform::Ref<Platform::Image> _picture;
    Platform::Ref<Platform::Image> _playPauseIcon;
    Platform::Ref<Platform::Text> _time;
    std::shared_ptr<Platform::Texture> _playGlyph;
    std::shared_ptr<Platform::Texture> _pauseGlyph;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::UI
