/*
 * Builds the Designer's video overlay and keeps its widgets in step with the player.
 * BuildVideoPart creates the widget tree, and the VideoPanel on its root finds the widgets again
 * by path in OnCreate, so the names in both places must agree. On each update Refresh copies the
 * player's frame, playing state and time, or its error, into the widgets. The play button is
 * handled here, while the minimize, close and backdrop buttons are merely built here and connected
 * by VideoController, which finds them by name.
 */
#include "ui/video/VideoPart.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "platform/video/VideoPlayer.h"
#include "ui/Theme.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;
using Theme::WHITE;

constexpr Vector4 FRAME_COLOR{0.0f, 0.0f, 0.0f, 1.0f};

// In reference units (1080 × 1920): the frame leaves a margin for the backdrop to be tapped.
constexpr float FRAME_MARGIN_X = 40.0f;
constexpr float FRAME_MARGIN_Y = 200.0f;
// Taken from the bottom of the frame. At the reference size the frame is 1080 - 80 = 1000 by 1920
// - 400 = 1520, which leaves 1000 × 1370 for the picture.
constexpr float BAR_HEIGHT = 150.0f;
// Leaves (150 - 112) / 2 = 19 of the bar free above and below a button.
constexpr float BUTTON_SIZE = 112.0f;
// Side of the drawn textures in pixels, separate from the size a button has on screen.
constexpr int GLYPH_SIZE = 96;

enum class Glyph { Play, Pause, Minimize, Close };

// Shapes are given as fractions of the side, so they scale with GLYPH_SIZE. y grows downwards.
std::shared_ptr<Platform::Texture> DrawGlyph(Glyph glyph) {
    IconCanvas canvas(GLYPH_SIZE, GLYPH_SIZE);
    const float s = GLYPH_SIZE;
    switch (glyph) {
        case Glyph::Play: {
            // The triangle spans 0.32 to 0.82 and so lies right of the middle, but its centre of
            // mass, (0.32 + 0.32 + 0.82) / 3 ≈ 0.49, is close to it, which makes it look centred
            // on the disc.
            const std::array<Vector2, 3> triangle{Vector2{0.32f * s, 0.2f * s}, Vector2{0.32f * s, 0.8f * s},
                                                  Vector2{0.82f * s, 0.5f * s}};
            canvas.FillPolygon(triangle, WHITE);
            break;
        }
        case Glyph::Pause:
            // Two bars of 0.15 with a gap of 0.14, symmetric about the middle.
            canvas.FillRoundedRect({0.28f * s, 0.2f * s}, {0.43f * s, 0.8f * s}, 0.03f * s, WHITE);
            canvas.FillRoundedRect({0.57f * s, 0.2f * s}, {0.72f * s, 0.8f * s}, 0.03f * s, WHITE);
            break;
        case Glyph::Minimize:  // a chevron pointing down: the picture goes away, not for good
            // Both strokes meet at y = 0.63, the lowest point, which forms the tip.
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

// Drawn in white, so that the background colour given to the button decides the tint. The radius
// of 48 reaches the edges of the texture.
std::shared_ptr<Platform::Texture> DiscSprite() {
    IconCanvas canvas(GLYPH_SIZE, GLYPH_SIZE);
    canvas.FillCircle({GLYPH_SIZE / 2.0f, GLYPH_SIZE / 2.0f}, GLYPH_SIZE / 2.0f, WHITE);
    return canvas.ToTexture("video-disc");
}

// A round button on the bar, `x` from the bar's left (positive) or right (negative) edge.
Platform::Button& BarButton(std::string name, SceneObject& bar, float x, Glyph glyph) {
    auto& button = WidgetBuilder::AddIconButton(std::move(name), bar,
                                                {.Background = DiscSprite(),
                                                 .BackgroundColor = Theme::OVERLAY_BUTTON_COLOR,
                                                 .Glyph = DrawGlyph(glyph),
                                                 .GlyphColor = WHITE,
                                                 .Size = BUTTON_SIZE});
    // The sign picks the edge and x is then the offset of the button's centre: 90 lies 90 in from
    // the left, -220 lies 220 in from the right.
    const float anchorX = x >= 0.0f ? 0.0f : 1.0f;
    WidgetBuilder::Place(button.Object(), {anchorX, 0.5f}, {0.5f, 0.5f}, {x, 0.0f},
                         {BUTTON_SIZE, BUTTON_SIZE});
    return button;
}

void BuildVideoPart(SceneObject& canvas) {
    SceneObject& root = WidgetBuilder::Create("VideoPlayer", canvas);
    WidgetBuilder::Stretch(root);
    // On the same object as the VideoPanel added below, because Player() looks for it there.
    root.AddComponent<Platform::VideoPlayer>();

    SceneObject& area = WidgetBuilder::Create("VideoPlayArea", root);
    WidgetBuilder::Stretch(area);

    // Created before the frame and as its sibling, so it is the frame's surroundings that react to
    // a tap. VideoController looks for it by this name directly below the play area.
    SceneObject& backdrop = WidgetBuilder::Create("BackgroundMinimize", area);
    WidgetBuilder::Stretch(backdrop);
    auto& dim = WidgetBuilder::AddImage(backdrop, nullptr, Theme::BACKDROP_COLOR, true);
    backdrop.AddComponent<Platform::Button>().TargetGraphic = &dim;

    SceneObject& frame = WidgetBuilder::Create("Frame", area);
    WidgetBuilder::Stretch(
        frame,
        {.Left = FRAME_MARGIN_X, .Right = FRAME_MARGIN_X, .Bottom = FRAME_MARGIN_Y, .Top = FRAME_MARGIN_Y});
    // Takes touches, so that a tap on the picture does not count as a tap on the backdrop.
    WidgetBuilder::AddImage(frame, nullptr, FRAME_COLOR, true);

    SceneObject& picture = WidgetBuilder::Create("Picture", frame);
    // Ends where the bar begins. The image takes no touches itself; the frame behind it does.
    WidgetBuilder::Stretch(picture, {.Bottom = BAR_HEIGHT});
    WidgetBuilder::AddImage(picture, nullptr, Theme::INVISIBLE, false, true);

    SceneObject& bar = WidgetBuilder::Create("Controls", frame);
    auto& barRect = WidgetBuilder::Rect(bar);
    // Fixed to the frame's bottom edge and as wide as the frame, with its height growing upwards
    // from there.
    barRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    barRect.Pivot = {0.5f, 0.0f};
    barRect.SizeDelta = {0.0f, BAR_HEIGHT};
    WidgetBuilder::AddImage(bar, nullptr, Theme::PANEL_COLOR, true);

    // The glyph given here is just a first one; Refresh sets it from the player's state.
    BarButton("PlayPause", bar, 90.0f, Glyph::Pause);
    // The play button ends at 90 + 56 = 146 and the text starts at 180. On the right the minimize
    // button reaches 220 + 56 = 276 inwards and the text stops at 380.
    SceneObject& time = WidgetBuilder::Create("TxtTime", bar);
    // Clear of the play button on the left and of both buttons on the right.
    WidgetBuilder::Stretch(time, {.Left = 180.0f, .Right = 180.0f + 200.0f});
    WidgetBuilder::AddText(time, 40.0f, WHITE, Platform::HorizontalAlignment::Left).Content =
        VideoPanel::FormatTime(0.0, 0.0);
    BarButton("Minimize", bar, -220.0f, Glyph::Minimize);
    BarButton("CloseVideo", bar, -90.0f, Glyph::Close);

    // Added after the widgets, since its OnCreate looks them up by path.
    root.AddComponent<VideoPanel>().SetRoot(&root);
    root.SetActive(false);
}

}  // namespace

void AddVideoPart() { DesignerWindow::AddPart("video", VIDEO_PART_ORDER, BuildVideoPart); }

Platform::VideoPlayer* VideoPanel::Player() const { return GetComponent<Platform::VideoPlayer>(); }
Platform::SceneObject* VideoPanel::PlayArea() const { return _playArea.Get(); }
Platform::SceneObject* VideoPanel::Controls() const { return _controls.Get(); }
Platform::Image* VideoPanel::Picture() const { return _picture.Get(); }

// A time of 75.9 with a length of 3725 gives "1:15 / 1:02:05". Each part picks its own form, so
// hours appear only where that value reaches 3600.
std::string VideoPanel::FormatTime(double seconds, double length) {
    auto format = [](double value) {
        // NaN and infinity have no integer to convert to, so they are caught before the cast. Like
        // zero and negative values they show as "0:00".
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
    // A widget that is not found leaves its reference empty, and Refresh skips it.
    _playArea = Object().Find("VideoPlayArea");
    _controls = Object().Find("VideoPlayArea/Frame/Controls");
    if (SceneObject* picture = Object().Find("VideoPlayArea/Frame/Picture"))
        _picture = picture->GetComponent<Platform::Image>();
    if (SceneObject* time = Object().Find("VideoPlayArea/Frame/Controls/TxtTime"))
        _time = time->GetComponent<Platform::Text>();
    if (SceneObject* icon = Object().Find("VideoPlayArea/Frame/Controls/PlayPause/Icon"))
        _playPauseIcon = icon->GetComponent<Platform::Image>();
    // Drawn once and kept, so that Refresh merely swaps between two textures on each update.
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
    // Shows the new glyph at once instead of at the next update.
    Refresh();
}

void VideoPanel::Refresh() {
    Platform::VideoPlayer* player = Player();
    if (!player) return;
    if (auto* picture = _picture.Get()) {
        // Without a frame the image has no sprite and would fill its area with plain colour, as
        // the backdrop does, so its alpha goes to 0 until a frame arrives.
        picture->Sprite = player->Frame();
        picture->Color.w = picture->Sprite ? 1.0f : 0.0f;
    }
    if (auto* icon = _playPauseIcon.Get()) icon->Sprite = player->IsPlaying() ? _pauseGlyph : _playGlyph;
    // An error takes the place of the time, and the time returns once the player reports none.
    if (auto* time = _time.Get())
        time->Content = player->Error().empty() ? FormatTime(player->Time(), player->Length())
                                                : std::string(VIDEO_NOT_AVAILABLE_TEXT);
}

}  // namespace Kelvo3D::UI
