/*
 * Builds the onboarding canvas in code: an opaque panel whose swipeable video pages and info part
 * (texts, page dots, buttons) share the screen along one edge. BuildOnboardingCanvas creates the
 * widgets first and adds the components that work on them afterwards, ending with OnBoardingPanel,
 * which looks up its widgets below its own object. Object names therefore act as a contract: the
 * layout, the animation tracks and the panel all reach widgets by name or path. OnboardingLayout
 * then checks the screen each frame and moves the two parts when the orientation changes.
 */
#include "ui/onboarding/OnboardingScene.h"

#include <filesystem>
#include <string>

#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/WidgetBuilder.h"
#include "platform/video/VideoPlayer.h"
#include "ui/icons/IconCanvas.h"
#include "ui/onboarding/OnBoardingFrameItem.h"
#include "ui/onboarding/OnBoardingPanel.h"
#include "ui/Theme.h"
#include "ui/tutorial/ScrollSnap.h"

namespace Kelvo3D::Scenes::Intro::Ui {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;

struct PageTexts {
    const char* Header;
    const char* Body;
};
// Sized by PAGE_COUNT, while ONBOARDING_CLIPS has its own fixed size of 3. Both need an entry for
// each page: BuildPages indexes them with the same number, and a row left out here would leave
// null text pointers.
constexpr std::array<PageTexts, OnBoardingPanel::PAGE_COUNT> PAGE_TEXTS{{
    {"Design on real surfaces", "Place cubes, spheres and your own drawings on the table in front of you."},
    {"Shape it with your fingers", "Drag, lift, turn and pull faces until it is just right."},
    {"Create together", "Invite your team and build one scene side by side."},
}};

// The clips are filmed at 540 × 720.
constexpr float CLIP_ASPECT = 540.0f / 720.0f;
// Above the scene's own canvases, below the dialog (1000) and the loading window.
constexpr int CANVAS_SORT_ORDER = 200;
constexpr Vector4 BACKGROUND_COLOR{0.06f, 0.07f, 0.09f, 1.0f};
// What a page whose clip failed shows: a still, slightly lighter field.
constexpr Vector4 STILL_COLOR{0.13f, 0.15f, 0.19f, 1.0f};
constexpr Vector4 BODY_COLOR{0.85f, 0.87f, 0.9f, 1.0f};
constexpr Vector4 DOT_COLOR{1.0f, 1.0f, 1.0f, 0.35f};

// Portrait: the pages take the top 61.5 % (1180 of 1920); landscape: the left 52 % (1000 of 1920).
constexpr float PORTRAIT_PAGES_BOTTOM = 740.0f / 1920.0f;
// Serves as the right anchor of the pages and the left anchor of the info part, so the two meet
// without a gap or an overlap. PORTRAIT_PAGES_BOTTOM does the same for the horizontal edge.
constexpr float LANDSCAPE_PAGES_RIGHT = 1000.0f / 1920.0f;
constexpr float SIDE_MARGIN = 80.0f;
// With a height of 120 the buttons reach from 90 to 210 units above the bottom; the dots, centred
// on DOTS_Y, start at 238, which leaves 28 units between them.
constexpr float BUTTON_ROW_Y = 90.0f;
constexpr Vector2 NEXT_SIZE{380.0f, 120.0f};
constexpr Vector2 SKIP_SIZE{240.0f, 120.0f};
constexpr float DOTS_Y = 250.0f;
constexpr float DOT_SIZE = 24.0f;
constexpr float DOT_GAP = 24.0f;
constexpr float HEADER_SIZE = 56.0f;
constexpr float BODY_SIZE = 40.0f;

// Re-anchors the pages and the info part when the screen turns.
class OnboardingLayout : public Platform::Component {
protected:
    void OnCreate() override { Apply(); }
    void OnUpdate() override { Apply(); }

private:
    // Runs each frame but does its work only on the first call and after a turn. A square screen
    // counts as portrait, because landscape needs a width strictly greater than the height.
    void Apply() {
        const bool landscape = Platform::Screen::Width() > Platform::Screen::Height();
        // _landscape starts as false, so without _applied a scene opened in portrait would look
        // unchanged and its anchors would never be set.
        if (_applied && landscape == _landscape) return;
        _applied = true;
        _landscape = landscape;
        SceneObject* pages = Object().Find("Pages");
        SceneObject* info = Object().Find("Info");
        if (!pages || !info) return;
        auto& pagesRect = WidgetBuilder::Rect(*pages);
        auto& infoRect = WidgetBuilder::Rect(*info);
        if (landscape) {
            pagesRect.SetAnchors({0.0f, 0.0f}, {LANDSCAPE_PAGES_RIGHT, 1.0f});
            infoRect.SetAnchors({LANDSCAPE_PAGES_RIGHT, 0.0f}, {1.0f, 1.0f});
        } else {
            pagesRect.SetAnchors({0.0f, PORTRAIT_PAGES_BOTTOM}, {1.0f, 1.0f});
            infoRect.SetAnchors({0.0f, 0.0f}, {1.0f, PORTRAIT_PAGES_BOTTOM});
        }
        // With no offset and no extra size, each rect is exactly the area between its anchors,
        // whatever the screen size.
        for (auto* rect : {&pagesRect, &infoRect}) {
            rect->AnchoredPosition = {0.0f, 0.0f};
            rect->SizeDelta = {0.0f, 0.0f};
        }
    }

    bool _applied = false;
    bool _landscape = false;
};

std::string ClipUrl(std::string_view clip) {
    std::error_code ignored;
    const std::filesystem::path file = std::filesystem::absolute(Platform::Resources::DataPath() / clip, ignored);
    return "file://" + file.string();
}

void BuildPages(SceneObject& panel) {
    SceneObject& pages = WidgetBuilder::Create("Pages", panel);
    pages.AddComponent<Platform::RectMask>();
    // Invisible but hit, so a swipe anywhere on the pages reaches the list.
    WidgetBuilder::AddImage(pages, nullptr, UI::Theme::INVISIBLE, true);
    SceneObject& content = WidgetBuilder::Create("Content", pages);
    for (int i = 0; i < OnBoardingPanel::PAGE_COUNT; ++i) {
        SceneObject& page = WidgetBuilder::Create("Page" + std::to_string(i), content);
        auto& player = page.AddComponent<Platform::VideoPlayer>();
        player.Url = ClipUrl(ONBOARDING_CLIPS[static_cast<std::size_t>(i)]);
        SceneObject& video = WidgetBuilder::Create("Video", page);
        auto& picture = WidgetBuilder::AddImage(video, nullptr, STILL_COLOR, false);
        // The item sits on the page object beside the player, while the picture it draws to is a
        // child. STILL_COLOR goes both to the image and to the item, so the page has the same
        // colour before the clip plays and when it falls back to a still.
        auto& item = page.AddComponent<OnBoardingFrameItem>();
        item.AspectRatio = CLIP_ASPECT;
        item.StillColor = STILL_COLOR;
        const PageTexts& texts = PAGE_TEXTS[static_cast<std::size_t>(i)];
        item.Configure(player, picture, texts.Header, texts.Body);
    }
    pages.AddComponent<UI::DesignerWindowComponent::ScrollSnap>().Content = &WidgetBuilder::Rect(content);
}

void BuildInfo(SceneObject& panel) {
    SceneObject& info = WidgetBuilder::Create("Info", panel);

    SceneObject& texts = WidgetBuilder::Create("Texts", info);
    WidgetBuilder::Stretch(texts);
    // Header and body share this group, so a single alpha track fades both, while the dots and
    // buttons outside it stay visible. It starts at 0 to keep the texts hidden until the show
    // state raises it.
    texts.AddComponent<Platform::CanvasGroup>().Alpha = 0.0f;
    SceneObject& header = WidgetBuilder::Create("TxtHeader", texts);
    auto& headerRect = WidgetBuilder::Rect(header);
    headerRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    headerRect.Pivot = {0.5f, 1.0f};
    headerRect.AnchoredPosition = {0.0f, -70.0f};
    // A negative width delta on stretched anchors insets the header: at a parent width of 1080 it
    // becomes 1080 - 160 = 920 units wide.
    headerRect.SizeDelta = {-2.0f * SIDE_MARGIN, 130.0f};
    WidgetBuilder::AddText(header, HEADER_SIZE, UI::Theme::WHITE, Platform::HorizontalAlignment::Center);
    SceneObject& body = WidgetBuilder::Create("TxtBody", texts);
    // The header ends 70 + 130 = 200 units below the top, so a top inset of 220 leaves 20 units
    // between the texts. The bottom inset of 310 keeps the body above the dots.
    WidgetBuilder::Stretch(body, {.Left = SIDE_MARGIN, .Right = SIDE_MARGIN, .Bottom = DOTS_Y + 60.0f, .Top = 220.0f});
    WidgetBuilder::AddText(body, BODY_SIZE, BODY_COLOR, Platform::HorizontalAlignment::Center).Wrap = true;

    SceneObject& dots = WidgetBuilder::Create("Dots", info);
    // Three dots and two gaps: 3 * 24 + 2 * 24 = 120 units. The dots start at 0, 48 and 96, so the
    // last one ends exactly at 120 and the row is centred as a whole.
    const float width = OnBoardingPanel::PAGE_COUNT * DOT_SIZE + (OnBoardingPanel::PAGE_COUNT - 1) * DOT_GAP;
    WidgetBuilder::Place(dots, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, DOTS_Y}, {width, DOT_SIZE});
    UI::IconCanvas disc(48, 48);
    // Drawn in white so that each image's colour alone decides the tint; all dots share this one
    // sprite. Page 0 is the starting page, hence the accent on the first dot.
    disc.FillCircle({24.0f, 24.0f}, 24.0f, UI::Theme::WHITE);
    const auto discSprite = disc.ToTexture("onboarding-dot");
    for (int i = 0; i < OnBoardingPanel::PAGE_COUNT; ++i) {
        SceneObject& dot = WidgetBuilder::Create("Dot" + std::to_string(i), dots);
        WidgetBuilder::Place(dot, {0.0f, 0.5f}, {0.0f, 0.5f}, {static_cast<float>(i) * (DOT_SIZE + DOT_GAP), 0.0f},
                             {DOT_SIZE, DOT_SIZE});
        WidgetBuilder::AddImage(dot, discSprite, i == 0 ? UI::Theme::ACCENT : DOT_COLOR, false);
    }

    auto& next = WidgetBuilder::AddTextButton(
        "BtnNext", info, std::string(OnBoardingPanel::NEXT_LABEL),
        {.Background = UI::IconCanvas::CardSprite(static_cast<int>(NEXT_SIZE.x), static_cast<int>(NEXT_SIZE.y),
                                                  NEXT_SIZE.y / 2.0f, "onboarding-next"),
         .Color = UI::Theme::ACCENT,
         .Size = NEXT_SIZE,
         .FontSize = 44.0f,
         .TextColor = UI::Theme::WHITE});
    WidgetBuilder::Place(next.Object(), {1.0f, 0.0f}, {1.0f, 0.0f}, {-SIDE_MARGIN, BUTTON_ROW_Y}, NEXT_SIZE);
    auto& skip = WidgetBuilder::AddTextButton("BtnSkip", info, "Skip",
                                              {.Background = nullptr,
                                               .Color = UI::Theme::INVISIBLE,
                                               .Size = SKIP_SIZE,
                                               .FontSize = 44.0f,
                                               .TextColor = BODY_COLOR});
    WidgetBuilder::Place(skip.Object(), {0.0f, 0.0f}, {0.0f, 0.0f}, {SIDE_MARGIN - 40.0f, BUTTON_ROW_Y}, SKIP_SIZE);
}

// Builds a state that fades the texts and slides them vertically to their resting place. Alpha
// keys carry their value in x, position keys use x and y. A rise of -24 starts the texts 24 units
// below their place; a rise of 0 holds them there. The track paths are relative to the object with
// the animator, so renaming "Info" or "Texts" breaks them.
Platform::AnimationClip TextClip(std::string_view name, float from, float to, float length, float rise) {
    Platform::AnimationClip clip;
    clip.Name = std::string(name);
    clip.Length = length;
    clip.Tracks.push_back({"Info/Texts", Platform::AnimatedProperty::Alpha,
                           {{0.0f, Vector4(from, 0.0f, 0.0f, 0.0f)}, {length, Vector4(to, 0.0f, 0.0f, 0.0f)}}});
    clip.Tracks.push_back({"Info/Texts", Platform::AnimatedProperty::AnchoredPosition,
                           {{0.0f, Vector4(0.0f, rise, 0.0f, 0.0f)}, {length, Vector4(0.0f)}}});
    return clip;
}

}  // namespace

SceneObject& BuildOnboardingCanvas() {
    auto& canvas = SceneObject::Create("OnboardingCanvas");
    canvas.AddComponent<Platform::RectTransform>().StretchToParent();
    canvas.AddComponent<Platform::Canvas>().SortOrder = CANVAS_SORT_ORDER;
    canvas.AddComponent<Platform::CanvasScaler>().ReferenceResolution = {1080.0f, 1920.0f};

    SceneObject& panel = WidgetBuilder::Create("OnBoardingPanel", canvas);
    WidgetBuilder::Stretch(panel);
    // Opaque: whatever the main scene shows stays behind the introduction.
    WidgetBuilder::AddImage(panel, nullptr, BACKGROUND_COLOR, true);
    BuildPages(panel);
    BuildInfo(panel);
    // Added after BuildPages and BuildInfo because Apply marks the orientation as handled before
    // it looks up "Pages" and "Info"; a lookup that fails is not repeated until the screen turns.
    panel.AddComponent<OnboardingLayout>();
    auto& animator = panel.AddComponent<Platform::Animator>();
    // The texts of the next page rise into place; the old ones fade out quickly.
    animator.AddState(TextClip(OnBoardingPanel::SHOW_TRIGGER, 0.0f, 1.0f, 0.35f, -24.0f));
    animator.AddState(TextClip(OnBoardingPanel::HIDE_TRIGGER, 1.0f, 0.0f, 0.15f, 0.0f));
    panel.AddComponent<OnBoardingPanel>().SetRoot(&panel);
    return canvas;
}

}  // namespace Kelvo3D::Scenes::Intro::Ui
