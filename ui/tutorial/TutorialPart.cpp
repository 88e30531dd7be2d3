/*
 * Builds the widget trees of three initially hidden panels, the step card, the help pop-up and the
 * guide, as one part of the Designer window. AddTutorialPart registers a callback that draws the
 * shared sprites and glyphs once per canvas and hands them to the three builders. Each builder
 * creates its objects, collects pointers to them in the panel's Parts, adds the panel component
 * near the end, passes it the Parts and then deactivates the root. Only layout and wiring happen
 * here; reactions to clicks belong to the panel classes. Placements read as anchor, pivot, offset
 * and size, with offsets growing right and up.
 */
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
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/ScreenShapeLayout.h"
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

using Platform::WidgetBuilder;
using Theme::ACCENT;
using Theme::DIALOG_COLOR;
using Theme::PANEL_COLOR;
using Theme::WHITE;

constexpr int TUTORIAL_PART_ORDER = 20;
constexpr Vector4 BUTTON_COLOR{0.2f, 0.22f, 0.26f, 1.0f};
constexpr Vector4 EXIT_COLOR{0.82f, 0.3f, 0.3f, 1.0f};

// The step card: wide enough for the longest label, low enough to fit between the header and
// the bottom strip of a landscape screen (1080 − 200 − 420 leaves 460).
constexpr Vector2 TUTORIAL_CARD{620.0f, 440.0f};
constexpr float TUTORIAL_CARD_TOP = Theme::HEADER_HEIGHT + 15.0f;
// The reference width stands in for the height here, because a landscape screen has its short side
// upright. With the figures above, 200 + 15 + 440 = 655 must stay within 1080 − 420 = 660, so only
// 5 units are left for a taller card or a lower start.
static_assert(TUTORIAL_CARD_TOP + TUTORIAL_CARD.y <=
              DesignerWindow::REFERENCE_WIDTH - Theme::JOYSTICK_CORNER);
// In landscape the middle of the screen is where new figures appear and where the steps ask the
// user to touch them, so the card moves to the left edge below the menu button, keeping out of
// the middle third of the width.
constexpr float TUTORIAL_CARD_LANDSCAPE_LEFT = 16.0f;
// On the 1920 long side a third is 640, and 16 + 620 = 636, so the card can grow by less than 4
// units before this stops compiling.
static_assert(TUTORIAL_CARD_LANDSCAPE_LEFT + TUTORIAL_CARD.x < DesignerWindow::REFERENCE_HEIGHT / 3.0f);
constexpr Vector2 POPUP_CARD{860.0f, 760.0f};
constexpr Vector2 GUIDE_CARD{880.0f, 940.0f};

// --- widgets ----------------------------------------------------------------------------------

Platform::Text& Label(SceneObject& object, const std::string& content, float size,
                      Platform::HorizontalAlignment alignment = Platform::HorizontalAlignment::Center) {
    auto& text = WidgetBuilder::AddText(object, size, WHITE, alignment);
    text.Content = content;
    return text;
}

// Drawn at the size it is shown, so the corners stay round.
std::shared_ptr<Platform::Texture> CardSprite(Vector2 size, float radius) {
    // Every call rasterises a new texture for the given size, and fractions of a unit are cut off
    // by the casts. Callers pass the size of the widget they fill, so a resized widget needs its
    // sprite size changed with it.
    return IconCanvas::CardSprite(static_cast<int>(size.x), static_cast<int>(size.y), radius,
                                  "tutorial-card");
}

// The white symbols shared by the buttons of all three panels. They are held by shared pointer, so
// a button keeps its texture after this struct has gone out of scope.
struct Glyphs {
    std::shared_ptr<Platform::Texture> Left, Right, Cross, Play;

    static Glyphs Draw() {
        constexpr float S = 96.0f;
        // Both arrows come from one shape mirrored about the middle of the 96 wide canvas: the
        // left one has its tip at 30 and its ends at 62, the right one at 96 − 30 = 66 and 96 − 62
        // = 34.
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
        // The triangle is shifted right so that its centre of mass, not its bounding box, sits in
        // the middle: (30 + 82 + 30) / 3 is about 47 on a canvas whose centre is 48.
        const std::array<Vector2, 3> triangle{Vector2{30.0f, 18.0f}, Vector2{82.0f, 48.0f}, Vector2{30.0f, 78.0f}};
        play.FillPolygon(triangle, WHITE);
        return {chevron(true), chevron(false), cross.ToTexture("tutorial-cross"), play.ToTexture("tutorial-play")};
    }
};

// A round button with a white glyph.
Platform::Button& IconButton(const std::string& name, SceneObject& parent, const TutorialSprites& sprites,
                             std::shared_ptr<Platform::Texture> glyph, Vector4 color, float size) {
    // The glyph arrives by value and is moved on, so the caller's Glyphs keeps its own reference
    // and can serve further buttons. The position is left to the caller, which places the button
    // afterwards with the same size.
    return WidgetBuilder::AddIconButton(name, parent,
                                        {.Background = sprites.Disc,
                                         .BackgroundColor = color,
                                         .Glyph = std::move(glyph),
                                         .GlyphColor = WHITE,
                                         .Size = size});
}

// A wide button with a label.
Platform::Button& TextButton(const std::string& name, SceneObject& parent, const std::string& text, Vector2 size,
                             Vector4 color) {
    // Half the height as corner radius gives fully rounded ends: a 720 × 100 button gets a radius
    // of 50.
    return WidgetBuilder::AddTextButton(
        name, parent, text, {.Background = CardSprite(size, size.y / 2.0f), .Color = color, .Size = size});
}

// --- the step card ----------------------------------------------------------------------------

void BuildTutorialPanel(SceneObject& canvas, const TutorialSprites& sprites, const Glyphs& glyphs) {
    // Builds the step card from the inside out: the animated stage with one scene per step, then
    // the counter and arrows, then the check mark overlay, and last the panel that receives
    // pointers to them.
    SceneObject& card = WidgetBuilder::Create("TutorialPanel", canvas);
    // Each branch sets anchor, pivot, offset and size together, so turning the screen either way
    // leaves nothing behind from the other placement. The vertical offset is negative because both
    // anchor to the top edge.
    card.AddComponent<ScreenShapeLayout>().SetApply([](SceneObject& card, bool landscape) {
        if (landscape)
            WidgetBuilder::Place(card, {0.0f, 1.0f}, {0.0f, 1.0f},
                                 {TUTORIAL_CARD_LANDSCAPE_LEFT, -TUTORIAL_CARD_TOP}, TUTORIAL_CARD);
        else
            WidgetBuilder::Place(card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -TUTORIAL_CARD_TOP}, TUTORIAL_CARD);
    });
    // The last argument makes the image take touches, so taps on the card's empty areas stop here.
    // The decorative images further down pass false.
    WidgetBuilder::AddImage(card, CardSprite(TUTORIAL_CARD, 40.0f), PANEL_COLOR, true);
    TutorialPanel::Parts parts;

    SceneObject& animations = WidgetBuilder::Create("Animations", card);
    WidgetBuilder::Stretch(animations);
    // The animator sits on this object, so the paths in its clips start at the children of
    // "Animations".
    auto& animator = animations.AddComponent<Platform::Animator>();
    SceneObject& name = WidgetBuilder::Create("TxtName", animations);
    WidgetBuilder::Place(name, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -18.0f}, {400.0f, 70.0f});
    auto& nameText = Label(name, std::string(TutorialLabel(TutorialType::Create)), 44.0f);
    SceneObject& stageBox = WidgetBuilder::Create("ConstraintBox", animations);
    // The stage sits 40 below the card's centre to make room for the name above it. The arrow
    // buttons use the same offset, which keeps them level with its middle.
    WidgetBuilder::Place(stageBox, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -40.0f}, {STAGE_SIZE, STAGE_SIZE});
    // The frame is a sibling of the step stages and not a step itself, so it carries the name
    // TutorialAnimations defines for it and is also handed over separately in SetParts.
    SceneObject& frame = WidgetBuilder::Create(TutorialAnimations::ANIMATION_BOX_NAME, stageBox);
    WidgetBuilder::Stretch(frame);
    WidgetBuilder::AddImage(frame, CardSprite({STAGE_SIZE, STAGE_SIZE}, 28.0f),
                            Vector4(1.0f, 1.0f, 1.0f, 0.06f), false);
    // The loop index is cast to TutorialType, so the names below must stand in the order of that
    // enum. Too many names fail to compile, but too few leave null pointers at the end of the
    // array, and a std::string must not be built from null.
    for (int step = 0; step < TUTORIAL_STEP_COUNT; ++step) {
        static constexpr std::array<const char*, TUTORIAL_STEP_COUNT> OBJECT_NAMES{
            "Create", "Move",  "Scale",   "Appearance", "Extrude", "Duplicate", "Undo",  "Redo",
            "BoxSelect", "Group", "Ungroup", "Rotate",     "Lift",    "Relocate",  "Erase", "Draw"};
        const std::string objectName = OBJECT_NAMES[static_cast<std::size_t>(step)];
        SceneObject& stage = WidgetBuilder::Create(objectName, stageBox);
        WidgetBuilder::Stretch(stage);
        // The prefix has to match the real object path below the animator, for example
        // "ConstraintBox/Move/" for the second step. Renaming the box or a stage without changing
        // the prefix would leave the clip pointing at objects that do not exist.
        animator.AddState(BuildStepScene(static_cast<TutorialType>(step), stage, "ConstraintBox/" + objectName + "/",
                                         sprites));
    }
    auto& area = animations.AddComponent<TutorialAnimations>();
    area.SetParts({&stageBox, &nameText, &frame});
    parts.Animator = &animator;
    parts.Animations = &area;

    SceneObject& index = WidgetBuilder::Create("TxtIndex", card);
    WidgetBuilder::Place(index, {1.0f, 1.0f}, {1.0f, 1.0f}, {-28.0f, -22.0f}, {130.0f, 56.0f});
    parts.IndexText = &Label(index, "1/16", 36.0f, Platform::HorizontalAlignment::Right);

    // On the 620 wide card the left arrow covers 22 to 126 and the right one 494 to 598, which
    // leaves 368 units between them for the stage.
    auto& backward = IconButton("BtnBackward", card, sprites, glyphs.Left, BUTTON_COLOR, 104.0f);
    WidgetBuilder::Place(backward.Object(), {0.0f, 0.5f}, {0.0f, 0.5f}, {22.0f, -40.0f}, {104.0f, 104.0f});
    parts.BtnBackward = &backward;
    auto& forward = IconButton("BtnForward", card, sprites, glyphs.Right, ACCENT, 104.0f);
    WidgetBuilder::Place(forward.Object(), {1.0f, 0.5f}, {1.0f, 0.5f}, {-22.0f, -40.0f}, {104.0f, 104.0f});
    parts.BtnForward = &forward;

    // The overlay covers the whole card but takes no touches, so it does not shield the arrows
    // while the check mark plays; the panel itself has to ignore taps during that time.
    SceneObject& validation = WidgetBuilder::Create("Validation", card);
    WidgetBuilder::Stretch(validation);
    WidgetBuilder::AddImage(validation, CardSprite(TUTORIAL_CARD, 40.0f), Vector4(0.08f, 0.09f, 0.11f, 0.6f),
                            false);
    auto& check = validation.AddComponent<Platform::Animator>();
    // The clip is built under the name TutorialPanel uses to play it, so both sides share the
    // constant and not a repeated string.
    check.AddState(BuildValidationScene(validation, TutorialPanel::VALIDATION_STATE, sprites));
    validation.SetActive(false);
    parts.Validation = &check;
    parts.ValidationRoot = &validation;

    // The panel comes after the widgets because Parts needs their addresses, and SetParts follows
    // at once because the panel's creation hook expects the parts to be wired.
    auto& panel = card.AddComponent<TutorialPanel>();
    panel.SetParts(parts);
    card.SetActive(false);
}

// --- the help pop-up --------------------------------------------------------------------------

void BuildTutorialPopupPanel(SceneObject& canvas, const TutorialSprites& sprites, const Glyphs& glyphs) {
    // Builds the full-screen pop-up: a dimming backdrop, and on it a card with title, two swiped
    // pages and page dots.
    SceneObject& popup = WidgetBuilder::Create("TutorialPopupPanel", canvas);
    WidgetBuilder::Stretch(popup);
    TutorialPopupPanel::Parts parts;

    SceneObject& background = WidgetBuilder::Create("BtnBackground", popup);
    WidgetBuilder::Stretch(background);
    // There is no sprite, just black at 55 % opacity. Taking touches serves two ends: a tap beside
    // the card reaches the close button added below, and nothing underneath the pop-up is hit.
    WidgetBuilder::AddImage(background, nullptr, Vector4(0.0f, 0.0f, 0.0f, 0.55f), true);
    parts.BtnBackground = &background.AddComponent<Platform::Button>();

    SceneObject& card = WidgetBuilder::Create("AnimationRoot", popup);
    WidgetBuilder::Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, POPUP_CARD);
    // Taking touches here keeps a tap on an empty spot of the card from falling through to the
    // backdrop, which would close the pop-up.
    WidgetBuilder::AddImage(card, CardSprite(POPUP_CARD, 48.0f), DIALOG_COLOR, true);
    // This is the object the panel scales between zero and full size. Its centred pivot makes it
    // grow from the middle, while the backdrop outside it keeps its size.
    parts.AnimationRoot = &card;
    SceneObject& title = WidgetBuilder::Create("TxtTitle", card);
    WidgetBuilder::Place(title, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -36.0f}, {520.0f, 80.0f});
    Label(title, "Help", 48.0f);

    auto& close = IconButton("BtnClose", card, sprites, glyphs.Cross, BUTTON_COLOR, 96.0f);
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {1.0f, 1.0f}, {-28.0f, -28.0f}, {96.0f, 96.0f});
    parts.BtnClose = &close;
    auto& back = IconButton("BtnBack", card, sprites, glyphs.Left, BUTTON_COLOR, 96.0f);
    WidgetBuilder::Place(back.Object(), {0.0f, 1.0f}, {0.0f, 1.0f}, {28.0f, -28.0f}, {96.0f, 96.0f});
    parts.BtnBack = &back;

    SceneObject& pages = WidgetBuilder::Create("Pages", card);
    // Between the title row and the dots.
    WidgetBuilder::Stretch(pages, {.Left = 20.0f, .Right = 20.0f, .Bottom = 120.0f, .Top = 150.0f});
    // Invisible, but it takes the touches that start between the buttons, so the list swipes there too.
    WidgetBuilder::AddImage(pages, nullptr, Theme::INVISIBLE, true);
    // Clips the pages to this area, so the neighbouring page does not show over the card's margins
    // or beyond its edge during a swipe.
    pages.AddComponent<Platform::RectMask>();
    auto& snap = pages.AddComponent<ScrollSnap>();
    SceneObject& content = WidgetBuilder::Create("Content", pages);
    // Page1 and Page2 go under this object without a placement of their own in this function.
    // TutorialPopupPanel addresses them by the zero-based indices 0 and 1.
    snap.Content = &WidgetBuilder::Rect(content);
    parts.Snap = &snap;

    SceneObject& first = WidgetBuilder::Create("Page1", content);
    constexpr Vector2 ROW{720.0f, 100.0f};
    // Slot names the Parts field that receives the row's button, so adding a row needs a table
    // entry and a matching field but no further wiring code here.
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
        // The rows land at 177, 59, −59 and −177, centred on the page with gaps of 18 between
        // buttons 100 high. Together they take 454 of the 490 units that the margins leave on the
        // 760 high card.
        WidgetBuilder::Place(button.Object(), {0.5f, 0.5f}, {0.5f, 0.5f},
                             {0.0f, 177.0f - 118.0f * static_cast<float>(i)}, ROW);
        parts.*(rows[i].Slot) = &button;
    }

    SceneObject& second = WidgetBuilder::Create("Page2", content);
    SceneObject& thumb = WidgetBuilder::Create("VideoCard", second);
    // The picture spans −80 to 220 and the button below it −220 to −120, so the pair is centred on
    // the page with a gap of 40. The picture takes no touches; the button alone starts the video.
    WidgetBuilder::Place(thumb, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 70.0f}, {600.0f, 300.0f});
    WidgetBuilder::AddImage(thumb, CardSprite({600.0f, 300.0f}, 32.0f), Vector4(0.16f, 0.3f, 0.52f, 1.0f), false);
    SceneObject& playIcon = WidgetBuilder::Create("Play", thumb);
    WidgetBuilder::Place(playIcon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 20.0f}, {110.0f, 110.0f});
    WidgetBuilder::AddImage(playIcon, glyphs.Play, WHITE, false);
    SceneObject& caption = WidgetBuilder::Create("TxtVideo", thumb);
    WidgetBuilder::Place(caption, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 18.0f}, {560.0f, 60.0f});
    Label(caption, "The basics in a short clip", 36.0f);
    auto& watch = TextButton("BtnOpenVideo", second, "Watch the basics", ROW, ACCENT);
    WidgetBuilder::Place(watch.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -170.0f}, ROW);
    parts.BtnOpenVideo = &watch;

    SceneObject& dots = WidgetBuilder::Create("Dots", card);
    // The pivot is the row's centre, so it covers 34 to 94 above the card's bottom edge and stays
    // below the pages, which end at 120.
    WidgetBuilder::Place(dots, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 64.0f}, {220.0f, 60.0f});
    const std::array<std::pair<const char*, Platform::Ref<Platform::Image> TutorialPopupPanel::Parts::*>, 3> dotSlots{{
        {"BtnCircleLeft", &TutorialPopupPanel::Parts::BtnCircleLeft},
        {"BtnCircleCenter", &TutorialPopupPanel::Parts::BtnCircleCenter},
        {"BtnCircleRight", &TutorialPopupPanel::Parts::BtnCircleRight},
    }};
    // The card has two pages: a third dot that can never light would promise a page that is not
    // there, so it is kept (the page state still colours it) but not shown, and the two centred.
    constexpr std::size_t PAGE_COUNT = 2;
    for (std::size_t i = 0; i < dotSlots.size(); ++i) {
        SceneObject& dot = WidgetBuilder::Create(dotSlots[i].first, dots);
        // The touch area is larger than the dot a finger has to hit.
        const float x = 64.0f * (static_cast<float>(i) - 0.5f * static_cast<float>(PAGE_COUNT - 1));
        // With two pages the offsets are −32 and 32, and the hidden third dot gets 96. Touch areas
        // 60 wide at a spacing of 64 never overlap.
        WidgetBuilder::Place(dot, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0.0f}, {60.0f, 60.0f});
        dot.SetActive(i < PAGE_COUNT);
        WidgetBuilder::AddImage(dot, nullptr, Vector4(0.0f), true);
        dot.AddComponent<Platform::Button>();
        SceneObject& fill = WidgetBuilder::Create("Fill", dot);
        WidgetBuilder::Rect(fill).SizeDelta = {28.0f, 28.0f};
        // The slot gets the visible fill, since that is what the panel recolours; the button stays
        // on the parent, where ButtonOf in the pop-up looks when the image has none.
        parts.*(dotSlots[i].second) = &WidgetBuilder::AddImage(fill, sprites.Disc, WHITE, false);
    }

    auto& panel = popup.AddComponent<TutorialPopupPanel>();
    panel.SetParts(parts);
    // This deactivates the scene object directly and does not go through the panel's own
    // SetActive, so no closing animation starts.
    popup.SetActive(false);
}

// --- the guide --------------------------------------------------------------------------------

void BuildGuidePanel(SceneObject& canvas, const TutorialSprites& sprites, const Glyphs& glyphs) {
    // Builds the guide card: four gesture tiles that each play their own clip, and below them the
    // buttons to start or exit the tutorial and to close.
    SceneObject& card = WidgetBuilder::Create("GuidePanel", canvas);
    WidgetBuilder::Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, GUIDE_CARD);
    WidgetBuilder::AddImage(card, CardSprite(GUIDE_CARD, 48.0f), DIALOG_COLOR, true);
    GuidePanel::Parts parts;

    SceneObject& title = WidgetBuilder::Create("TxtTitle", card);
    WidgetBuilder::Place(title, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -36.0f}, {520.0f, 80.0f});
    Label(title, "Gestures", 48.0f);
    auto& close = IconButton("BtnClose", card, sprites, glyphs.Cross, BUTTON_COLOR, 96.0f);
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {1.0f, 1.0f}, {-28.0f, -28.0f}, {96.0f, 96.0f});
    parts.BtnClose = &close;

    SceneObject& container = WidgetBuilder::Create("Container", card);
    // Measured from the bottom of the 940 high card, the container covers 260 to 820. That leaves
    // 10 units above the start button, which ends at 250, and 4 below the title, which begins at
    // 824.
    WidgetBuilder::Place(container, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 70.0f}, {800.0f, 560.0f});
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
        SceneObject& tile = WidgetBuilder::Create(gestures[i].first, container);
        // Even entries go left and the first two go on top, so the third, Rotate, lands at (−200,
        // −140) under Move. Tiles of 390 × 270 at these centres leave a gap of 10 both ways.
        const float x = i % 2 == 0 ? -200.0f : 200.0f, y = i < 2 ? 140.0f : -140.0f;
        WidgetBuilder::Place(tile, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, TILE);
        WidgetBuilder::AddImage(tile, CardSprite(TILE, 28.0f), Vector4(1.0f, 1.0f, 1.0f, 0.06f), false);
        SceneObject& stage = WidgetBuilder::Create("Stage", tile);
        // The stage keeps its full size, for which the step scenes are built, and is shrunk by its
        // transform instead. Scaling works around the centre, so half the scaled width plus 10
        // puts the visible left edge 10 units inside the tile.
        WidgetBuilder::Place(stage, {0.0f, 0.5f}, {0.5f, 0.5f},
                             {STAGE_SIZE * STAGE_SCALE / 2.0f + 10.0f, 0.0f}, {STAGE_SIZE, STAGE_SIZE});
        stage.GetTransform().SetLocalScale({STAGE_SCALE, STAGE_SCALE, 1.0f});
        auto& animator = tile.AddComponent<Platform::Animator>();
        Platform::AnimationClip clip = BuildStepScene(gestures[i].second, stage, "Stage/", sprites);
        // The step card adds its clips unchanged and they loop; here the gesture is to run once
        // per play.
        clip.Loop = false;
        // The name has to be copied before the clip is moved away. It then serves as both the
        // tile's caption and the state GuideAnimation is given.
        const std::string state = clip.Name;
        animator.AddState(std::move(clip));
        SceneObject& label = WidgetBuilder::Create("Label", tile);
        WidgetBuilder::Place(label, {1.0f, 1.0f}, {1.0f, 1.0f}, {-14.0f, -24.0f}, {150.0f, 60.0f});
        Label(label, state, 36.0f, Platform::HorizontalAlignment::Right);
        auto& play = IconButton("BtnPlay", tile, sprites, glyphs.Play, ACCENT, 84.0f);
        WidgetBuilder::Place(play.Object(), {1.0f, 0.0f}, {1.0f, 0.0f}, {-18.0f, 18.0f}, {84.0f, 84.0f});
        tile.AddComponent<GuideAnimation>().SetParts({&play, &animator, state});
    }

    auto& start = TextButton("BtnOpenTutorial", card, "Start tutorial", {560.0f, 100.0f}, ACCENT);
    WidgetBuilder::Place(start.Object(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 150.0f}, {560.0f, 100.0f});
    parts.BtnOpenTutorial = &start;
    auto& exit = TextButton("BtnCloseTutorial", card, "Exit tutorial", {560.0f, 100.0f}, EXIT_COLOR);
    // Start and exit occupy the same rectangle, so just one of them may be active at a time.
    WidgetBuilder::Place(exit.Object(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 150.0f}, {560.0f, 100.0f});
    parts.BtnCloseTutorial = &exit;
    auto& close2 = TextButton("BtnClose2", card, "Close", {560.0f, 90.0f}, BUTTON_COLOR);
    WidgetBuilder::Place(close2.Object(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 40.0f}, {560.0f, 90.0f});
    parts.BtnClose2 = &close2;

    auto& panel = card.AddComponent<GuidePanel>();
    panel.SetParts(parts);
    card.SetActive(false);
}

}  // namespace

void AddTutorialPart() {
    // The callback captures nothing and redraws its sprites on each run, so every canvas it is
    // given gets its own set.
    DesignerWindow::AddPart(TUTORIAL_PART, TUTORIAL_PART_ORDER, [](SceneObject& canvas) {
        const TutorialSprites sprites = TutorialSprites::Draw();
        const Glyphs glyphs = Glyphs::Draw();
        BuildTutorialPanel(canvas, sprites, glyphs);
        BuildTutorialPopupPanel(canvas, sprites, glyphs);
        BuildGuidePanel(canvas, sprites, glyphs);
    });
}

}  // namespace Kelvo3D::UI
