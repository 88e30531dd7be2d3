#include "ui/video/VideoPart.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;

constexpr Vector4 BACKDROP_COLOR{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Vector4 FRAME_COLOR{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vector4 BAR_COLOR{0.08f, 0.09f, 0.11f, 0.72f};
constexpr Vector4 BUTTON_COLOR{0.16f, 0.18f, 0.22f, 0.92f};
constexpr Vector4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// In reference units (1080 × 1920): the frame leaves a margin for the backdrop to be tapped.
constexpr float FRAME_MARGIN_X = 40.0f;
constexpr float FRAME_MARGIN_Y = 200.0f;
constexpr float BAR_HEIGHT = 150.0f;
constexpr float BUTTON_SIZE = 112.0f;
constexpr int GLYPH_SIZE = 96;

enum class Glyph { Play, Pause, Minimize, Close };

std::shared_ptr<Platform::Texture> DrawGlyph(Glyph glyph) {
    IconCanvas canvas(GLYPH_SIZE, GLYPH_SIZE);
    const float s = GLYPH_SIZE;
    switch (glyph) {
        case Glyph::Play: {
            const std::array<Vector2, 3> triangle{Vector2{0.32f * s, 0.2f * s}, Vector2{0.32f * s, 0.8f * s},
                                                  Vector2{0.82f * s, 0.5f * s}};
            canvas.FillPolygon(triangle, WHITE);
            break;
        }
        case Glyph::Pause:
            canvas.FillRoundedRect({0.28f * s, 0.2f * s}, {0.43f * s, 0.8f * s}, 0.03f * s, WHITE);
            canvas.FillRoundedRect({0.57f * s, 0.2f * s}, {0.72f * s, 0.8f * s}, 0.03f * s, WHITE);
            break;
        case Glyph::Minimize:  // a chevron pointing down: the picture goes away, not for good
            canvas.StrokeLine({0.25f * s, 0.38f * s}, {0.5f * s, 0.63f * s}, 0.1f * s, WHITE);
            canvas.StrokeLine({0.5f * s, 0.63f * s}, {0.75f * s, 0.38f * s}, 0.1f * s, WHITE);
            break;
        case Glyph::Close:
            canvas.StrokeLine({0.27f * s, 0.27f * s}, {0.73f * s, 0.73f * s}, 0.1f * s, WHITE);
            canvas.StrokeLine({0.73f * s, 0.27f * s}, {0.27f * s, 0.73f * s}, 0.1f * s, WHITE);
            break;
    }
    return canvas.ToTexture("video-glyph");
}

std::shared_ptr<Platform::Texture> DiscSprite() {
    IconCanvas canvas(GLYPH_SIZE, GLYPH_SIZE);
    canvas.FillCircle({GLYPH_SIZE / 2.0f, GLYPH_SIZE / 2.0f}, GLYPH_SIZE / 2.0f, WHITE);
    return canvas.ToTexture("video-disc");
}

SceneObject& Widget(std::string name, SceneObject& parent) {
    SceneObject& object = SceneObject::Create(std::move(name), &parent);
    object.AddComponent<Platform::RectTransform>();
    return object;
}

Platform::RectTransform& Rect(SceneObject& object) { return *object.GetComponent<Platform::RectTransform>(); }

Platform::Image& Fill(SceneObject& object, Vector4 colour, bool takesTouches) {
    auto& image = object.AddComponent<Platform::Image>();
    image.Color = colour;
    image.RaycastTarget = takesTouches;
    return image;
}

// A round button on the bar, `x` from the bar's left (positive) or right (negative) edge.
Platform::Button& BarButton(std::string name, SceneObject& bar, float x, Glyph glyph) {
    SceneObject& object = Widget(std::move(name), bar);
    auto& rect = Rect(object);
    const float anchorX = x >= 0.0f ? 0.0f : 1.0f;
    rect.SetAnchors({anchorX, 0.5f}, {anchorX, 0.5f});
    rect.AnchoredPosition = {x, 0.0f};
    rect.SizeDelta = {BUTTON_SIZE, BUTTON_SIZE};
    auto& background = Fill(object, BUTTON_COLOR, true);
    background.Sprite = DiscSprite();
    auto& button = object.AddComponent<Platform::Button>();
    button.TargetGraphic = &background;
    SceneObject& icon = Widget("Icon", object);
    Rect(icon).SizeDelta = {BUTTON_SIZE * 0.6f, BUTTON_SIZE * 0.6f};
    Fill(icon, WHITE, false).Sprite = DrawGlyph(glyph);
    return button;
}

void BuildVideoPart(SceneObject& canvas) {
    SceneObject& root = Widget("VideoPlayer", canvas);
    Rect(root).StretchToParent();
    root.AddComponent<Platform::VideoPlayer>();

    SceneObject& area = Widget("VideoPlayArea", root);
    Rect(area).StretchToParent();

    SceneObject& backdrop = Widget("BackgroundMinimize", area);
    Rect(backdrop).StretchToParent();
    auto& dim = Fill(backdrop, BACKDROP_COLOR, true);
    backdrop.AddComponent<Platform::Button>().TargetGraphic = &dim;

    SceneObject& frame = Widget("Frame", area);
    auto& frameRect = Rect(frame);
    frameRect.StretchToParent();
    frameRect.SizeDelta = {-2.0f * FRAME_MARGIN_X, -2.0f * FRAME_MARGIN_Y};
    // Takes touches, so that a tap on the picture does not count as a tap on the backdrop.
    Fill(frame, FRAME_COLOR, true);

    SceneObject& picture = Widget("Picture", frame);
    auto& pictureRect = Rect(picture);
    pictureRect.StretchToParent();
    pictureRect.SizeDelta = {0.0f, -BAR_HEIGHT};
    pictureRect.AnchoredPosition = {0.0f, BAR_HEIGHT / 2.0f};
    auto& image = Fill(picture, Vector4(1.0f, 1.0f, 1.0f, 0.0f), false);
    image.PreserveAspect = true;

    SceneObject& bar = Widget("Controls", frame);
    auto& barRect = Rect(bar);
    barRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    barRect.Pivot = {0.5f, 0.0f};
    barRect.SizeDelta = {0.0f, BAR_HEIGHT};
    Fill(bar, BAR_COLOR, true);

    BarButton("PlayPause", bar, 90.0f, Glyph::Pause);
    SceneObject& time = Widget("TxtTime", bar);
    auto& timeRect = Rect(time);
    timeRect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    timeRect.SizeDelta = {-2.0f * 180.0f - 200.0f, 0.0f};
    timeRect.AnchoredPosition = {-100.0f, 0.0f};
    auto& label = time.AddComponent<Platform::Text>();
    label.FontSize = 40.0f;
    label.Color = WHITE;
    label.VerticalAlign = Platform::VerticalAlignment::Middle;
    label.RaycastTarget = false;
    label.Content = VideoPanel::FormatTime(0.0, 0.0);
    BarButton("Minimize", bar, -220.0f, Glyph::Minimize);
    BarButton("CloseVideo", bar, -90.0f, Glyph::Close);

    root.AddComponent<VideoPanel>().SetRoot(&root);
    root.SetActive(false);
}

}  // namespace

void AddVideoPart() { DesignerWindow::AddPart("video", VIDEO_PART_ORDER, BuildVideoPart); }

Platform::VideoPlayer* VideoPanel::Player() const { return GetComponent<Platform::VideoPlayer>(); }
Platform::SceneObject* VideoPanel::PlayArea() const { return _playArea.Get(); }
Platform::SceneObject* VideoPanel::Controls() const { return _controls.Get(); }
Platform::Image* VideoPanel::Picture() const { return _picture.Get(); }

std::string VideoPanel::FormatTime(double seconds, double length) {
    auto format = [](double value) {
        const long long total = std::isfinite(value) && value > 0.0 ? static_cast<long long>(std::floor(value)) : 0;
        char text[32];
        if (total >= 3600)
            std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
        else
            std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
        return std::string(text);
    };
    return format(seconds) + " / " + format(length);
}

void VideoPanel::OnCreate() {
    PanelBase::OnCreate();
    _playArea = Object().Find("VideoPlayArea");
    _controls = Object().Find("VideoPlayArea/Frame/Controls");
    if (SceneObject* picture = Object().Find("VideoPlayArea/Frame/Picture"))
        _picture = picture->GetComponent<Platform::Image>();
    if (SceneObject* time = Object().Find("VideoPlayArea/Frame/Controls/TxtTime"))
        _time = time->GetComponent<Platform::Text>();
    if (SceneObject* icon = Object().Find("VideoPlayArea/Frame/Controls/PlayPause/Icon"))
        _playPauseIcon = icon->GetComponent<Platform::Image>();
    _playGlyph = DrawGlyph(Glyph::Play);
    _pauseGlyph = DrawGlyph(Glyph::Pause);
    if (SceneObject* playPause = Object().Find("VideoPlayArea/Frame/Controls/PlayPause"))
        if (auto* button = playPause->GetComponent<Platform::Button>())
            _subscriptions.push_back(button->OnClick.SubscribeScoped([this] { HandlePlayPause(); }));
}

void VideoPanel::OnUpdate() { Refresh(); }

void VideoPanel::HandlePlayPause() {
    Platform::VideoPlayer* player = Player();
    if (!player) return;
    if (player->IsPlaying()) {
        player->Pause();
    } else {
        // Resume where the picture stands, not at the start second of the last play.
        player->StartFromSecond = false;
        player->Play();
    }
    Refresh();
}

void VideoPanel::Refresh() {
    Platform::VideoPlayer* player = Player();
    if (!player) return;
    if (auto* picture = _picture.Get()) {
        picture->Sprite = player->Frame();
        picture->Color.w = picture->Sprite ? 1.0f : 0.0f;
    }
    if (auto* icon = _playPauseIcon.Get()) icon->Sprite = player->IsPlaying() ? _pauseGlyph : _playGlyph;
    if (auto* time = _time.Get())
        time->Content = player->Error().empty() ? FormatTime(player->Time(), player->Length())
                                                : std::string(VIDEO_NOT_AVAILABLE_TEXT);
}

}  // namespace Kelvo3D::UI
