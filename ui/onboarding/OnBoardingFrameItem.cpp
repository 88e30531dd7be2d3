#include "ui/onboarding/OnBoardingFrameItem.h"

#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/video/VideoPlayer.h"

namespace Kelvo3D::Scenes::Intro::Ui {

void OnBoardingFrameItem::Configure(Platform::VideoPlayer& player, Platform::Image& picture, std::string headerText,
                                    std::string bodyText) {
    _videoPlayer = &player;
    _picture = &picture;
    _headerText = std::move(headerText);
    _bodyText = std::move(bodyText);
    // A clip that ends starts again: the pages loop for as long as they are played.
    player.OnFinished.Subscribe([self = Platform::Ref<OnBoardingFrameItem>(this)] {
        if (OnBoardingFrameItem* item = self.Get())
            if (Platform::VideoPlayer* clip = item->Player()) clip->Play();
    });
    player.OnError.Subscribe([self = Platform::Ref<OnBoardingFrameItem>(this)](const std::string& error) {
        if (OnBoardingFrameItem* item = self.Get())
            Platform::Log::Warning("onboarding: the clip of page '" + item->Object().Name() + "' (" +
                                   (item->Player() ? item->Player()->Url : std::string()) +
                                   ") failed, the page shows a still background: " + error);
    });
    FitPicture();
}

Platform::VideoPlayer* OnBoardingFrameItem::Player() const { return _videoPlayer.Get(); }

bool OnBoardingFrameItem::IsVideoPrepared() const {
    const Platform::VideoPlayer* player = Player();
    return player && player->IsPrepared();
}

bool OnBoardingFrameItem::IsVideoFailed() const {
    const Platform::VideoPlayer* player = Player();
    return !player || !player->Error().empty();
}

void OnBoardingFrameItem::Play() {
    ++_request;
    // A failed clip would try to open its file again on every play and warn each time.
    if (Platform::VideoPlayer* player = Player(); player && !IsVideoFailed()) player->Play();
}

void OnBoardingFrameItem::Stop() {
    const std::uint64_t request = ++_request;
    if (IsVideoFailed()) return;
    Platform::Forget(Rewind(this, request), "onboarding page rewind");
}

void OnBoardingFrameItem::OnCreate() { FitPicture(); }

void OnBoardingFrameItem::OnStart() {
    Platform::VideoPlayer* player = Player();
    if (!player) {
        Platform::Log::Warning("onboarding: page '" + Object().Name() + "' has no video player");
        return;
    }
    player->Prepare();
    // Played and paused at once, so that the page holds its first picture rather than nothing.
    if (player->IsPrepared()) {
        player->Play();
        player->Pause();
    }
    ShowFrame();
}

void OnBoardingFrameItem::OnLateUpdate() {
    // Each frame rather than once: a rotated screen changes which side governs the fit.
    FitPicture();
    ShowFrame();
}

Platform::Task<void> OnBoardingFrameItem::Rewind(Platform::Ref<OnBoardingFrameItem> self, std::uint64_t request) {
    if (Platform::VideoPlayer* player = self ? self->Player() : nullptr) player->Stop();
    auto first = Platform::NextFrame();
    co_await first;
    if (!self || self->_request != request) co_return;
    if (Platform::VideoPlayer* player = self->Player()) player->Play();
    auto second = Platform::NextFrame();
    co_await second;
    if (!self || self->_request != request) co_return;
    if (Platform::VideoPlayer* player = self->Player()) player->Pause();
}

void OnBoardingFrameItem::FitPicture() {
    Platform::Image* picture = _picture.Get();
    const auto* page = GetComponent<Platform::RectTransform>();
    if (!picture || !page || AspectRatio <= 0.0f) return;
    auto* rect = picture->GetComponent<Platform::RectTransform>();
    if (!rect) return;
    // The page's own shape decides, not the screen's: the pages need not cover the screen.
    const Platform::Vector2 size = page->Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    rect->AnchorMin = rect->AnchorMax = rect->Pivot = {0.5f, 0.5f};
    rect->AnchoredPosition = {0.0f, 0.0f};
    if (size.x / size.y < AspectRatio)
        rect->SizeDelta = {size.y * AspectRatio, size.y};  // the height governs the width
    else
        rect->SizeDelta = {size.x, size.x / AspectRatio};  // the width governs the height
}

void OnBoardingFrameItem::ShowFrame() {
    Platform::Image* picture = _picture.Get();
    const Platform::VideoPlayer* player = Player();
    if (!picture || !player) return;
    picture->Sprite = IsVideoFailed() ? nullptr : player->Frame();
    picture->Color = picture->Sprite ? Platform::Vector4{1.0f, 1.0f, 1.0f, 1.0f} : StillColor;
}

}  // namespace Kelvo3D::Scenes::Intro::Ui
