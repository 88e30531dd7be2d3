#include "ui/tutorial/TutorialPart.h"

#include <array>
#include <memory>
#include <string>

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/IconCanvas.h"
#include "ui/tutorial/GuideAnimation.h"
#include "ui/tutorial/GuidePanel.h"
#include "ui/tutorial/ScrollSnap.h"
#include "ui/tutorial/TutorialAnimations.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/tutorial/TutorialPopupPanel.h"
#include "ui/tutorial/TutorialScenes.h"

namespace Kelvo3D::UI {
namespace {

using namespace DesignerWindowComponent;
using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;

constexpr int TUTORIAL_PART_ORDER = 20;
constexpr Vector4 PANEL_COLOR{0.08f, 0.09f, 0.11f, 0.72f};
constexpr Vector4 DIALOG_COLOR{0.08f, 0.09f, 0.11f, 0.92f};
constexpr Vector4 BUTTON_COLOR{0.2f, 0.22f, 0.26f, 1.0f};
constexpr Vector4 ACCENT{0.24f, 0.58f, 1.0f, 1.0f};
constexpr Vector4 EXIT_COLOR{0.82f, 0.3f, 0.3f, 1.0f};
constexpr Vector4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// The step card: wide enough for the longest label, low enough to fit between the header and
// the bottom strip of a landscape screen (1080 − 200 − 420 leaves 460).
constexpr Vector2 TUTORIAL_CARD{620.0f, 440.0f};
constexpr float TUTORIAL_CARD_TOP = 215.0f;
constexpr Vector2 POPUP_CARD{860.0f, 760.0f};
constexpr Vector2 GUIDE_CARD{880.0f, 940.0f};

// --- widgets ----------------------------------------------------------------------------------

SceneObject& Widget(const std::string& name, SceneObject& parent) {
    SceneObject& object = SceneObject::Create(name, &parent);
    object.AddComponent<Platform::RectTransform>();
    return object;
}

Platform::RectTransform& Rect(SceneObject& object) { return *object.GetComponent<Platform::RectTransform>(); }

void Place(SceneObject& object, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    auto& rect = Rect(object);
    rect.AnchorMin = rect.AnchorMax = anchor;
    rect.Pivot = pivot;
    rect.AnchoredPosition = position;
    rect.SizeDelta = size;
}

Platform::Image& Picture(SceneObject& object, std::shared_ptr<Platform::Texture> sprite, Vector4 color, bool raycast) {
    auto& image = object.AddComponent<Platform::Image>();
    image.Sprite = std::move(sprite);
    image.Color = color;
    image.RaycastTarget = raycast;
    return image;
}

Platform::Text& Label(SceneObject& object, const std::string& content, float size,
                      Platform::HorizontalAlignment alignment = Platform::HorizontalAlignment::Center) {
    auto& text = object.AddComponent<Platform::Text>();
    text.Content = content;
    text.FontSize = size;
    text.Color = WHITE;
    text.Alignment = alignment;
    text.VerticalAlign = Platform::VerticalAlignment::Middle;
    text.RaycastTarget = false;
    return text;
}

// Drawn at the size it is shown, so the corners stay round.
std::shared_ptr<Platform::Texture> CardSprite(Vector2 size, float radius) {
    const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
    IconCanvas canvas(width, height);
    canvas.FillRoundedRect({0.0f, 0.0f}, size, radius, WHITE);
    return canvas.ToTexture("tutorial-card");
}

struct Glyphs {
    std::shared_ptr<Platform::Texture> Left, Right, Cross, Play;

    static Glyphs Draw() {
        constexpr float S = 96.0f;
        auto chevron = [](bool left) {
            IconCanvas canvas(96, 96);
            const float tip = left ? 30.0f : 66.0f, back = left ? 62.0f : 34.0f;
            const std::array<Vector2, 3> line{Vector2{back, 18.0f}, Vector2{tip, 48.0f}, Vector2{back, 78.0f}};
            canvas.StrokePolyline(line, 11.0f, WHITE);
            return canvas.ToTexture(left ? "tutorial-left" : "tutorial-right");
        };
        IconCanvas cross(96, 96);
        cross.StrokeLine({24.0f, 24.0f}, {S - 24.0f, S - 24.0f}, 10.0f, WHITE);
        cross.StrokeLine({S - 24.0f, 24.0f}, {24.0f, S - 24.0f}, 10.0f, WHITE);
        IconCanvas play(96, 96);
        const std::array<Vector2, 3> triangle{Vector2{30.0f, 18.0f}, Vector2{82.0f, 48.0f}, Vector2{30.0f, 78.0f}};
        play.FillPolygon(triangle, WHITE);
        return {chevron(true), chevron(false), cross.ToTexture("tutorial-cross"), play.ToTexture("tutorial-play")};
    }
};

// A round button with a white glyph.
Platform::Button& IconButton(const std::string& name, SceneObject& parent, const TutorialSprites& sprites,
                             std::shared_ptr<Platform::Texture> glyph, Vector4 color, float size) {
    SceneObject& object = Widget(name, parent);
    Rect(object).SizeDelta = {size, size};
    auto& background = Picture(object, sprites.Disc, color, true);
    auto& button = object.AddComponent<Platform::Button>();
    button.TargetGraphic = &background;
    SceneObject& icon = Widget("Icon", object);
    Rect(icon).SizeDelta = {size * 0.6f, size * 0.6f};
    Picture(icon, std::move(glyph), WHITE, false);
    return button;
}

// A wide button with a label.
Platform::Button& TextButton(const std::string& name, SceneObject& parent, const std::string& text, Vector2 size,
                             Vector4 color) {
    SceneObject& object = Widget(name, parent);
    Rect(object).SizeDelta = size;
    auto& background = Picture(object, CardSprite(size, size.y / 2.0f), color, true);
    auto& button = object.AddComponent<Platform::Button>();
    button.TargetGraphic = &background;
    SceneObject& label = Widget("Label", object);
    Rect(label).StretchToParent();
    Label(label, text, 40.0f);
    return button;
}

// --- the step card ----------------------------------------------------------------------------

void BuildTutorialPanel(SceneObject& canvas, const TutorialSprites& sprites, const Glyphs& glyphs) {
    SceneObject& card = Widget("TutorialPanel", canvas);
    Place(card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -TUTORIAL_CARD_TOP}, TUTORIAL_CARD);
    Picture(card, CardSprite(TUTORIAL_CARD, 40.0f), PANEL_COLOR, true);
    TutorialPanel::Parts parts;

    SceneObject& animations = Widget("Animations", card);
    Rect(animations).StretchToParent();
    auto& animator = animations.AddComponent<Platform::Animator>();
    SceneObject& name = Widget("TxtName", animations);
    Place(name, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -18.0f}, {400.0f, 70.0f});
    auto& nameText = Label(name, std::string(TutorialLabel(TutorialType::Create)), 44.0f);
    SceneObject& stageBox = Widget("ConstraintBox", animations);
    Place(stageBox, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -40.0f}, {STAGE_SIZE, STAGE_SIZE});
    SceneObject& frame = Widget(TutorialAnimations::ANIMATION_BOX_NAME, stageBox);
    Rect(frame).StretchToParent();
    Picture(frame, CardSprite({STAGE_SIZE, STAGE_SIZE}, 28.0f), Vector4(1.0f, 1.0f, 1.0f, 0.06f), false);
    for (int step = 0; step < TUTORIAL_STEP_COUNT; ++step) {
        static constexpr std::array<const char*, TUTORIAL_STEP_COUNT> OBJECT_NAMES{
            "Create", "Move",  "Scale",   "Appearance", "Extrude", "Duplicate", "Undo",  "Redo",
            "BoxSelect", "Group", "Ungroup", "Rotate",     "Lift",    "Relocate",  "Erase", "Draw"};
        const std::string objectName = OBJECT_NAMES[static_cast<std::size_t>(step)];
        SceneObject& stage = Widget(objectName, stageBox);
        Rect(stage).StretchToParent();
        animator.AddState(BuildStepScene(static_cast<TutorialType>(step), stage, "ConstraintBox/" + objectName + "/",
                                         sprites));
    }
    auto& area = animations.AddComponent<TutorialAnimations>();
    area.SetParts({&stageBox, &nameText, &frame});
    parts.Animator = &animator;
    parts.Animations = &area;

    SceneObject& index = Widget("TxtIndex", card);
    Place(index, {1.0f, 1.0f}, {1.0f, 1.0f}, {-28.0f, -22.0f}, {130.0f, 56.0f});
    parts.IndexText = &Label(index, "1/16", 36.0f, Platform::HorizontalAlignment::Right);

    auto& backward = IconButton("BtnBackward", card, sprites, glyphs.Left, BUTTON_COLOR, 104.0f);
    Place(backward.Object(), {0.0f, 0.5f}, {0.0f, 0.5f}, {22.0f, -40.0f}, {104.0f, 104.0f});
    parts.BtnBackward = &backward;
    auto& forward = IconButton("BtnForward", card, sprites, glyphs.Right, ACCENT, 104.0f);
    Place(forward.Object(), {1.0f, 0.5f}, {1.0f, 0.5f}, {-22.0f, -40.0f}, {104.0f, 104.0f});
    parts.BtnForward = &forward;

    SceneObject& validation = Widget("Validation", card);
    Rect(validation).StretchToParent();
    Picture(validation, CardSprite(TUTORIAL_CARD, 40.0f), Vector4(0.08f, 0.09f, 0.11f, 0.6f), false);
    auto& check = validation.AddComponent<Platform::Animator>();
    check.AddState(BuildValidationScene(validation, TutorialPanel::VALIDATION_STATE, sprites));
    validation.SetActive(false);
    parts.Validation = &check;
    parts.ValidationRoot = &validation;

    auto& panel = card.AddComponent<TutorialPanel>();
    panel.SetParts(parts);
    card.SetActive(false);
}

// --- the help pop-up --------------------------------------------------------------------------

void BuildTutorialPopupPanel(SceneObject& canvas, const TutorialSprites& sprites, const Glyphs& glyphs) {
    SceneObject& popup = Widget("TutorialPopupPanel", canvas);
    Rect(popup).StretchToParent();
    TutorialPopupPanel::Parts parts;

    SceneObject& background = Widget("BtnBackground", popup);
    Rect(background).StretchToParent();
    Picture(background, nullptr, Vector4(0.0f, 0.0f, 0.0f, 0.55f), true);
    parts.BtnBackground = &background.AddComponent<Platform::Button>();

    SceneObject& card = Widget("AnimationRoot", popup);
    Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, POPUP_CARD);
    Picture(card, CardSprite(POPUP_CARD, 48.0f), DIALOG_COLOR, true);
    parts.AnimationRoot = &card;
    SceneObject& title = Widget("TxtTitle", card);
    Place(title, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -36.0f}, {520.0f, 80.0f});
    Label(title, "Help", 48.0f);

    auto& close = IconButton("BtnClose", card, sprites, glyphs.Cross, BUTTON_COLOR, 96.0f);
    Place(close.Object(), {1.0f, 1.0f}, {1.0f, 1.0f}, {-28.0f, -28.0f}, {96.0f, 96.0f});
    parts.BtnClose = &close;
    auto& back = IconButton("BtnBack", card, sprites, glyphs.Left, BUTTON_COLOR, 96.0f);
    Place(back.Object(), {0.0f, 1.0f}, {0.0f, 1.0f}, {28.0f, -28.0f}, {96.0f, 96.0f});
    parts.BtnBack = &back;

    SceneObject& pages = Widget("Pages", card);
    auto& pagesRect = Rect(pages);
    pagesRect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    pagesRect.SizeDelta = {-40.0f, -270.0f};
    pagesRect.AnchoredPosition = {0.0f, -15.0f};
    // Invisible, but it takes the touches that start between the buttons, so the list swipes there too.
    Picture(pages, nullptr, Vector4(1.0f, 1.0f, 1.0f, 0.0f), true);
    pages.AddComponent<Platform::RectMask>();
    auto& snap = pages.AddComponent<ScrollSnap>();
    SceneObject& content = Widget("Content", pages);
    snap.Content = &Rect(content);
    parts.Snap = &snap;

    SceneObject& first = Widget("Page1", content);
    constexpr Vector2 ROW{720.0f, 100.0f};
    struct Row {
        const char* Name;
        const char* Text;
        Platform::Ref<Platform::Button> TutorialPopupPanel::Parts::*Slot;
        Vector4 Color;
    };
    const std::array<Row, 4> rows{{
        {"BtnOpenOnlineTutorials", "Online tutorials", &TutorialPopupPanel::Parts::BtnOpenOnlineTutorials, BUTTON_COLOR},
        {"BtnFeedback", "Chat with us", &TutorialPopupPanel::Parts::BtnFeedback, BUTTON_COLOR},
        {"BtnNews", "News", &TutorialPopupPanel::Parts::BtnNews, BUTTON_COLOR},
        {"BtnOpenVideoPanel", "Video tutorial", &TutorialPopupPanel::Parts::BtnOpenVideoPanel, ACCENT},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& button = TextButton(rows[i].Name, first, rows[i].Text, ROW, rows[i].Color);
        Place(button.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 177.0f - 118.0f * static_cast<float>(i)}, ROW);
        parts.*(rows[i].Slot) = &button;
    }

    SceneObject& second = Widget("Page2", content);
    SceneObject& thumb = Widget("VideoCard", second);
    Place(thumb, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 70.0f}, {600.0f, 300.0f});
    Picture(thumb, CardSprite({600.0f, 300.0f}, 32.0f), Vector4(0.16f, 0.3f, 0.52f, 1.0f), false);
    SceneObject& playIcon = Widget("Play", thumb);
    Place(playIcon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 20.0f}, {110.0f, 110.0f});
    Picture(playIcon, glyphs.Play, WHITE, false);
    SceneObject& caption = Widget("TxtVideo", thumb);
    Place(caption, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 18.0f}, {560.0f, 60.0f});
    Label(caption, "The basics in two minutes", 36.0f);
    auto& watch = TextButton("BtnOpenVideo", second, "Watch the basics", ROW, ACCENT);
    Place(watch.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -170.0f}, ROW);
    parts.BtnOpenVideo = &watch;

    SceneObject& dots = Widget("Dots", card);
    Place(dots, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 64.0f}, {220.0f, 60.0f});
    const std::array<std::pair<const char*, Platform::Ref<Platform::Image> TutorialPopupPanel::Parts::*>, 3> dotSlots{{
        {"BtnCircleLeft", &TutorialPopupPanel::Parts::BtnCircleLeft},
        {"BtnCircleCenter", &TutorialPopupPanel::Parts::BtnCircleCenter},
        {"BtnCircleRight", &TutorialPopupPanel::Parts::BtnCircleRight},
    }};
    for (std::size_t i = 0; i < dotSlots.size(); ++i) {
        SceneObject& dot = Widget(dotSlots[i].first, dots);
        // The touch area is larger than the dot a finger has to hit.
        Place(dot, {0.5f, 0.5f}, {0.5f, 0.5f}, {-64.0f + 64.0f * static_cast<float>(i), 0.0f}, {60.0f, 60.0f});
        Picture(dot, nullptr, Vector4(0.0f), true);
        dot.AddComponent<Platform::Button>();
        SceneObject& fill = Widget("Fill", dot);
        Rect(fill).SizeDelta = {28.0f, 28.0f};
        parts.*(dotSlots[i].second) = &Picture(fill, sprites.Disc, WHITE, false);
    }

    auto& panel = popup.AddComponent<TutorialPopupPanel>();
    panel.SetParts(parts);
    popup.SetActive(false);
}

// --- the guide --------------------------------------------------------------------------------

void BuildGuidePanel(SceneObject& canvas, const TutorialSprites& sprites, const Glyphs& glyphs) {
    SceneObject& card = Widget("GuidePanel", canvas);
    Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, GUIDE_CARD);
    Picture(card, CardSprite(GUIDE_CARD, 48.0f), DIALOG_COLOR, true);
    GuidePanel::Parts parts;

    SceneObject& title = Widget("TxtTitle", card);
    Place(title, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -36.0f}, {520.0f, 80.0f});
    Label(title, "Gestures", 48.0f);
    auto& close = IconButton("BtnClose", card, sprites, glyphs.Cross, BUTTON_COLOR, 96.0f);
    Place(close.Object(), {1.0f, 1.0f}, {1.0f, 1.0f}, {-28.0f, -28.0f}, {96.0f, 96.0f});
    parts.BtnClose = &close;

    SceneObject& container = Widget("Container", card);
    Place(container, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 70.0f}, {800.0f, 560.0f});
    parts.Container = &container;
    constexpr Vector2 TILE{390.0f, 270.0f};
    constexpr float STAGE_SCALE = 0.72f;
    const std::array<std::pair<const char*, TutorialType>, 4> gestures{{
        {"Move", TutorialType::Move},
        {"Scale", TutorialType::Scale},
        {"Rotate", TutorialType::Rotate},
        {"Lift", TutorialType::Lift},
    }};
    for (std::size_t i = 0; i < gestures.size(); ++i) {
        SceneObject& tile = Widget(gestures[i].first, container);
        const float x = i % 2 == 0 ? -200.0f : 200.0f, y = i < 2 ? 140.0f : -140.0f;
        Place(tile, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, TILE);
        Picture(tile, CardSprite(TILE, 28.0f), Vector4(1.0f, 1.0f, 1.0f, 0.06f), false);
        SceneObject& stage = Widget("Stage", tile);
        Place(stage, {0.0f, 0.5f}, {0.5f, 0.5f}, {STAGE_SIZE * STAGE_SCALE / 2.0f + 10.0f, 0.0f}, {STAGE_SIZE, STAGE_SIZE});
        stage.GetTransform().SetLocalScale({STAGE_SCALE, STAGE_SCALE, 1.0f});
        auto& animator = tile.AddComponent<Platform::Animator>();
        Platform::AnimationClip clip = BuildStepScene(gestures[i].second, stage, "Stage/", sprites);
        clip.Loop = false;
        const std::string state = clip.Name;
        animator.AddState(std::move(clip));
        SceneObject& label = Widget("Label", tile);
        Place(label, {1.0f, 1.0f}, {1.0f, 1.0f}, {-14.0f, -24.0f}, {150.0f, 60.0f});
        Label(label, state, 36.0f, Platform::HorizontalAlignment::Right);
        auto& play = IconButton("BtnPlay", tile, sprites, glyphs.Play, ACCENT, 84.0f);
        Place(play.Object(), {1.0f, 0.0f}, {1.0f, 0.0f}, {-18.0f, 18.0f}, {84.0f, 84.0f});
        tile.AddComponent<GuideAnimation>().SetParts({&play, &animator, state});
    }

    auto& start = TextButton("BtnOpenTutorial", card, "Start tutorial", {560.0f, 100.0f}, ACCENT);
    Place(start.Object(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 150.0f}, {560.0f, 100.0f});
    parts.BtnOpenTutorial = &start;
    auto& exit = TextButton("BtnCloseTutorial", card, "Exit tutorial", {560.0f, 100.0f}, EXIT_COLOR);
    Place(exit.Object(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 150.0f}, {560.0f, 100.0f});
    parts.BtnCloseTutorial = &exit;
    auto& close2 = TextButton("BtnClose2", card, "Close", {560.0f, 90.0f}, BUTTON_COLOR);
    Place(close2.Object(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 40.0f}, {560.0f, 90.0f});
    parts.BtnClose2 = &close2;

    auto& panel = card.AddComponent<GuidePanel>();
    panel.SetParts(parts);
    card.SetActive(false);
}

}  // namespace

void AddTutorialPart() {
    DesignerWindow::AddPart(TUTORIAL_PART, TUTORIAL_PART_ORDER, [](SceneObject& canvas) {
        const TutorialSprites sprites = TutorialSprites::Draw();
        const Glyphs glyphs = Glyphs::Draw();
        BuildTutorialPanel(canvas, sprites, glyphs);
        BuildTutorialPopupPanel(canvas, sprites, glyphs);
        BuildGuidePanel(canvas, sprites, glyphs);
    });
}

}  // namespace Kelvo3D::UI
