#pragma once
// One introduction page: its looping clip, drawn into the page's picture so that it fills the
// page, and the header and body texts the panel shows while the page is on screen.
//
// A page prepares its clip when it starts and holds the first picture until it is played. A
// clip that cannot be loaded does not hold the onboarding up: the page counts as settled, keeps
// a plain still background and still offers its texts.
//
// Not a video panel: no controls, no sound, no seeking beyond the rewind to the first picture.

#include <cstdint>
#include <string>

#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Platform {
class Image;
class RectTransform;
class VideoPlayer;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Scenes::Intro::Ui {

class OnBoardingFrameItem : public Platform::Component {
public:
    // Width ÷ height of the clip's pictures, as the layout configures it.
    float AspectRatio = 0.75f;
    // The page's plain background while it has no picture (before the first one, or for good
    // when the clip failed).
    Platform::Vector4 StillColor{0.13f, 0.15f, 0.19f, 1.0f};

    // Set by the layout before the page starts. `picture` is the image the clip is drawn
    // into, a child of this page's object; `player` plays the page's clip.
    void Configure(Platform::VideoPlayer& player, Platform::Image& picture, std::string headerText,
                   std::string bodyText);

    const std::string& HeaderText() const { return _headerText; }
    const std::string& BodyText() const { return _bodyText; }
    Platform::VideoPlayer* Player() const;

    // The player has loaded the page's clip.
    bool IsVideoPrepared() const;
    // The clip could not be loaded; the page stays a still background for good.
    bool IsVideoFailed() const;
    // Prepared or failed: nothing more will change about the clip.
    bool IsSettled() const { return IsVideoPrepared() || IsVideoFailed(); }

    void Play();
    // Back to the first picture, paused; the picture follows over the next two frames.
    void Stop();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;

private:
    static Platform::Task<void> Rewind(Platform::Ref<OnBoardingFrameItem> self, std::uint64_t request);
    void FitPicture();
    void ShowFrame();

    Platform::Ref<Platform::VideoPlayer> _videoPlayer;
    Platform::Ref<Platform::Image> _picture;
    std::string _headerText;
    std::string _bodyText;
    // Every Play and Stop bumps it, so that a rewind still in progress yields to the newer request.
    std::uint64_t _request = 0;
};

}  // namespace Kelvo3D::Scenes::Intro::Ui
