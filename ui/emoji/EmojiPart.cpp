/*
 * Builds the survey card under the designer window's canvas and draws its pictures in code.
 * AddEmojiPart registers BuildEmojiPart, which lays out the card, title, corner buttons and two
 * rows, then adds the EmojiPanel and hands it these objects, a factory for emoji buttons and the
 * table of icons and titles. Layout positions have y pointing up from an anchor, while drawing
 * positions have y pointing down and are fractions of the canvas width, so a picture keeps its
 * proportions at any size. The card and its action row are left hidden until EmojiPanel::Show
 * turns them on.
 */
#include "ui/emoji/EmojiPart.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/emoji/ActionButton.h"
#include "ui/emoji/EmojiButton.h"
#include "ui/emoji/EmojiPanel.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;
using Theme::WHITE;

// In reference units. The card sits just below the header; at 430 high it stays above the bottom
// strip even in landscape (1080 high: 200 + 20 + 430 leaves 430 above the bottom edge), and at 900
// wide and centred it stays left of the joystick column in portrait.
constexpr float CARD_WIDTH = 900.0f;
constexpr float CARD_HEIGHT = 430.0f;
constexpr float CARD_GAP_BELOW_HEADER = 20.0f;
constexpr float CARD_RADIUS = 36.0f;
constexpr float CORNER_BUTTON_SIZE = 84.0f;
constexpr float CORNER_BUTTON_MARGIN = 20.0f;
constexpr float HEADER_TOP = 16.0f;
// The title box inside the card, not the window's header, which is Theme::HEADER_HEIGHT. It ends
// at 16 + 110 = 126 from the card's top, 10 above the emoji row.
constexpr float HEADER_HEIGHT = 110.0f;
constexpr float HEADER_FONT_SIZE = 40.0f;
constexpr float EMOJI_ROW_TOP = 136.0f;
// With 260 between centres, 40 stays free between neighbours, and three buttons span 2 * 260 + 220
// = 740 of the card's 900.
constexpr float EMOJI_BUTTON_WIDTH = 220.0f;
// Holds the icon at the top and the title at the bottom: 124 + 48 = 172 of 176. The row ends at
// 136 + 176 = 312 from the card's top.
constexpr float EMOJI_BUTTON_HEIGHT = 176.0f;
constexpr float EMOJI_BUTTON_SPACING = 260.0f;
constexpr float EMOJI_ICON_SIZE = 124.0f;
constexpr float EMOJI_TITLE_HEIGHT = 48.0f;
constexpr float EMOJI_TITLE_FONT_SIZE = 36.0f;
constexpr float ACTION_ROW_BOTTOM = 22.0f;
// The row starts at 430 - 22 - 88 = 320 from the card's top, only 8 below the emoji row, so
// enlarging either row needs a taller card.
constexpr float ACTION_ROW_HEIGHT = 88.0f;
constexpr Vector2 ACTION_BUTTON_SIZE{300.0f, 84.0f};
// Distance of each button's centre from the middle of the row; 2 * 170 - 300 leaves a gap of 40
// between the two.
constexpr float ACTION_BUTTON_OFFSET = 170.0f;
constexpr float ACTION_FONT_SIZE = 40.0f;
// Drawn at twice the size shown, so the faces stay crisp on large screens.
constexpr int ICON_PIXELS = 256;
constexpr int GLYPH_PIXELS = 96;

constexpr Vector4 FACE_COLOR{1.0f, 0.8f, 0.26f, 1.0f};
constexpr Vector4 ANGRY_FACE_COLOR{0.97f, 0.5f, 0.27f, 1.0f};
constexpr Vector4 FEATURE_COLOR{0.24f, 0.15f, 0.07f, 1.0f};
constexpr Vector4 HEART_COLOR{0.96f, 0.3f, 0.42f, 1.0f};
constexpr Vector4 THUMB_COLOR{0.62f, 0.68f, 0.78f, 1.0f};
constexpr Vector4 THUMB_CREASE_COLOR{0.4f, 0.45f, 0.54f, 1.0f};

// Points on the circle about `centre` from angle `from` to `to` (radians, y down: positive
// angles turn clockwise on screen, so 0 to pi is the lower half).
std::vector<Vector2> Arc(Vector2 centre, float radius, float from, float to, int steps = 24) {
    std::vector<Vector2> points;
    // Both ends are included, so 24 steps give 25 points. `steps` must be above zero because it
    // divides. From 0 to pi, the middle point (i = 12) has the angle pi / 2 and lies straight
    // below the centre.
    for (int i = 0; i <= steps; ++i) {
        const float angle = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        points.push_back(centre + radius * Vector2{std::cos(angle), std::sin(angle)});
    }
    return points;
}

// Paints in layers, the disc first and the features over it. The centre takes half the width on
// both axes, so the canvas must be square. At 256 pixels the disc has a radius of about 118 and
// leaves about 10 pixels free at each edge.
void DrawFace(IconCanvas& canvas, EmojiType type) {
    const float s = static_cast<float>(canvas.Width());
    const Vector2 c{0.5f * s, 0.5f * s};
    const float line = 0.055f * s;
    const float pi = std::numbers::pi_v<float>;
    const Vector2 leftEye{0.35f * s, 0.4f * s};
    const Vector2 rightEye{0.65f * s, 0.4f * s};
    canvas.FillCircle(c, 0.46f * s, type == EmojiType::Angry ? ANGRY_FACE_COLOR : FACE_COLOR);
    switch (type) {
        case EmojiType::Happy:  // round eyes and a wide smile
            canvas.FillCircle(leftEye, 0.055f * s, FEATURE_COLOR);
            canvas.FillCircle(rightEye, 0.055f * s, FEATURE_COLOR);
            // From 27 to 153 degrees, on the lower side of the circle; the lowest point is at 0.5
            // + 0.25 = 0.75.
            canvas.StrokePolyline(Arc({c.x, 0.5f * s}, 0.25f * s, 0.15f * pi, 0.85f * pi), line, FEATURE_COLOR);
            break;
        case EmojiType::Glad:  // smiling eyes and a small smile
            // Angles between pi and 2 pi give the upper side, so the eyes arch upward. Moving the
            // centre down by 0.04 keeps the arch near eye level: its top is at 0.44 - 0.07 = 0.37.
            canvas.StrokePolyline(Arc(leftEye + Vector2{0.0f, 0.04f * s}, 0.07f * s, 1.15f * pi, 1.85f * pi), line,
                                  FEATURE_COLOR);
            canvas.StrokePolyline(Arc(rightEye + Vector2{0.0f, 0.04f * s}, 0.07f * s, 1.15f * pi, 1.85f * pi), line,
                                  FEATURE_COLOR);
            canvas.StrokePolyline(Arc({c.x, 0.56f * s}, 0.16f * s, 0.2f * pi, 0.8f * pi), line, FEATURE_COLOR);
            break;
        case EmojiType::Excited: {  // wide eyes and an open laugh
            // The whites go first; in the other order they would cover the smaller pupils.
            canvas.FillCircle(leftEye, 0.075f * s, WHITE);
            canvas.FillCircle(rightEye, 0.075f * s, WHITE);
            canvas.FillCircle(leftEye, 0.04f * s, FEATURE_COLOR);
            canvas.FillCircle(rightEye, 0.04f * s, FEATURE_COLOR);
            // Filled, the half circle is bounded by its chord: a flat upper edge at 0.58 and a
            // bottom at 0.58 + 0.24 = 0.82.
            std::vector<Vector2> mouth = Arc({c.x, 0.58f * s}, 0.24f * s, 0.0f, pi);
            canvas.FillPolygon(mouth, FEATURE_COLOR);
            // The upper cap of a small circle, from 0.62 down to about 0.69. It lies inside the
            // mouth, so it must be painted after it.
            canvas.FillPolygon(Arc({c.x, 0.72f * s}, 0.1f * s, 1.1f * pi, 1.9f * pi, 12), HEART_COLOR);
            break;
        }
        case EmojiType::Bored:  // half-shut eyes and a flat mouth off to one side
            canvas.StrokeLine(leftEye + Vector2{-0.07f * s, 0.0f}, leftEye + Vector2{0.07f * s, 0.0f}, line,
                              FEATURE_COLOR);
            canvas.StrokeLine(rightEye + Vector2{-0.07f * s, 0.0f}, rightEye + Vector2{0.07f * s, 0.0f}, line,
                              FEATURE_COLOR);
            // Only the lower half of each eye is filled, hanging from the lid line at 0.4 down to
            // 0.465.
            canvas.FillPolygon(Arc(leftEye + Vector2{0.0f, 0.005f * s}, 0.06f * s, 0.0f, pi, 12), FEATURE_COLOR);
            canvas.FillPolygon(Arc(rightEye + Vector2{0.0f, 0.005f * s}, 0.06f * s, 0.0f, pi, 12), FEATURE_COLOR);
            // The middle is at x = 0.53, right of centre, and the right end sits slightly higher
            // than the left.
            canvas.StrokeLine({0.4f * s, 0.7f * s}, {0.66f * s, 0.68f * s}, line, FEATURE_COLOR);
            break;
        case EmojiType::Angry:  // brows pulled down to the middle and a frown
            // The inner ends have the larger y and so sit lower. The two brows mirror each other
            // about 0.5: 0.24 with 0.76, and 0.44 with 0.56.
            canvas.StrokeLine({0.24f * s, 0.27f * s}, {0.44f * s, 0.35f * s}, line, FEATURE_COLOR);
            canvas.StrokeLine({0.76f * s, 0.27f * s}, {0.56f * s, 0.35f * s}, line, FEATURE_COLOR);
            canvas.FillCircle(leftEye + Vector2{0.0f, 0.04f * s}, 0.05f * s, FEATURE_COLOR);
            canvas.FillCircle(rightEye + Vector2{0.0f, 0.04f * s}, 0.05f * s, FEATURE_COLOR);
            // The circle's centre lies below the mouth and only its top is drawn: 0.66 in the
            // middle and about 0.72 at the ends, so the corners hang down.
            canvas.StrokePolyline(Arc({c.x, 0.86f * s}, 0.2f * s, 1.25f * pi, 1.75f * pi), line, FEATURE_COLOR);
            break;
        case EmojiType::Frustrated: {  // squeezed eyes and a wavering mouth
            // The tips of both eyes point inward, to x = 0.41 here and 0.59 for the right eye.
            canvas.StrokePolyline(std::array<Vector2, 3>{Vector2{0.27f * s, 0.33f * s}, Vector2{0.41f * s, 0.4f * s},
                                                         Vector2{0.27f * s, 0.47f * s}},
                                  line, FEATURE_COLOR);
            canvas.StrokePolyline(std::array<Vector2, 3>{Vector2{0.73f * s, 0.33f * s}, Vector2{0.59f * s, 0.4f * s},
                                                         Vector2{0.73f * s, 0.47f * s}},
                                  line, FEATURE_COLOR);
            std::vector<Vector2> mouth;
            // Seven points zigzag from x = 0.3 to 0.7. Even ones are at 0.72 and odd ones higher,
            // at 0.64, so the mouth starts and ends low.
            for (int i = 0; i <= 6; ++i)
                mouth.push_back({(0.3f + 0.4f * static_cast<float>(i) / 6.0f) * s, (i % 2 ? 0.64f : 0.72f) * s});
            canvas.StrokePolyline(mouth, line, FEATURE_COLOR);
            break;
        }
        // DrawEmojiIcon gives these two their own drawings; passed here, they would come out as a
        // face without features.
        case EmojiType::Positive:
        case EmojiType::Negative: break;
    }
}

void DrawHeart(IconCanvas& canvas) {
    const float s = static_cast<float>(canvas.Width());
    // The lobes reach to x = 0.53 and from x = 0.47, so they overlap in the middle and leave no
    // gap between them.
    canvas.FillCircle({0.33f * s, 0.38f * s}, 0.2f * s, HEART_COLOR);
    canvas.FillCircle({0.67f * s, 0.38f * s}, 0.2f * s, HEART_COLOR);
    // Joins the lobes to the tip at 0.88. The upper middle corner, at 0.4, lies inside both lobes,
    // so the notch between them stays open.
    const std::array<Vector2, 4> point{Vector2{0.14f * s, 0.45f * s}, Vector2{0.5f * s, 0.88f * s},
                                       Vector2{0.86f * s, 0.45f * s}, Vector2{0.5f * s, 0.4f * s}};
    canvas.FillPolygon(point, HEART_COLOR);
}

// A fist with the thumb pointing down: the folded fingers are one block with darker creases.
void DrawThumbDown(IconCanvas& canvas) {
    const float s = static_cast<float>(canvas.Width());
    canvas.FillRoundedRect({0.74f * s, 0.12f * s}, {0.88f * s, 0.6f * s}, 0.03f * s, THUMB_COLOR);  // cuff
    canvas.FillRoundedRect({0.26f * s, 0.14f * s}, {0.7f * s, 0.58f * s}, 0.1f * s, THUMB_COLOR);
    // Three creases split the block's height of 0.44 into four fingers of 0.11 each, at y = 0.25,
    // 0.36 and 0.47.
    for (int i = 1; i < 4; ++i) {
        const float y = (0.14f + 0.11f * static_cast<float>(i)) * s;
        canvas.StrokeLine({0.46f * s, y}, {0.66f * s, y}, 0.025f * s, THUMB_CREASE_COLOR);
    }
    // Starts inside the fist so that the two join. At a width of 0.17 it covers x from 0.275 to
    // 0.445 and stays clear of the creases, which begin at 0.46.
    canvas.StrokeLine({0.36f * s, 0.44f * s}, {0.36f * s, 0.86f * s}, 0.17f * s, THUMB_COLOR);
    // Runs along the thumb's right edge; without it thumb and fingers would merge, as they share
    // one colour.
    canvas.StrokeLine({0.46f * s, 0.46f * s}, {0.46f * s, 0.6f * s}, 0.025f * s, THUMB_CREASE_COLOR);
}

std::shared_ptr<Platform::Texture> CornerGlyph(bool close) {
    IconCanvas canvas(GLYPH_PIXELS, GLYPH_PIXELS);
    const float s = GLYPH_PIXELS;
    if (close) {
        canvas.StrokeLine({0.3f * s, 0.3f * s}, {0.7f * s, 0.7f * s}, 0.1f * s, WHITE);
        canvas.StrokeLine({0.7f * s, 0.3f * s}, {0.3f * s, 0.7f * s}, 0.1f * s, WHITE);
    } else {  // a chevron pointing back
        const std::array<Vector2, 3> chevron{Vector2{0.6f * s, 0.27f * s}, Vector2{0.37f * s, 0.5f * s},
                                             Vector2{0.6f * s, 0.73f * s}};
        canvas.StrokePolyline(chevron, 0.1f * s, WHITE);
    }
    return canvas.ToTexture(close ? "emoji-close" : "emoji-back");
}

std::shared_ptr<Platform::Texture> Disc() {
    IconCanvas canvas(GLYPH_PIXELS, GLYPH_PIXELS);
    // The radius is half the canvas, so the disc touches all four edges and fills the button it
    // backs. It is white because the colour is given separately, as BackgroundColor.
    canvas.FillCircle({GLYPH_PIXELS / 2.0f, GLYPH_PIXELS / 2.0f}, GLYPH_PIXELS / 2.0f, WHITE);
    return canvas.ToTexture("emoji-disc");
}

Platform::Button& CornerButton(std::string name, SceneObject& card, bool right, bool close,
                               const std::shared_ptr<Platform::Texture>& disc) {
    auto& button = WidgetBuilder::AddIconButton(std::move(name), card,
                                                {.Background = disc,
                                                 .BackgroundColor = Theme::OVERLAY_BUTTON_COLOR,
                                                 .Glyph = CornerGlyph(close),
                                                 .GlyphColor = WHITE,
                                                 .Size = CORNER_BUTTON_SIZE});
    // The pivot is the button's centre, so half its size is added to the margin: 20 + 42 = 62. The
    // button then covers 20 to 104 from both edges of its corner.
    const float inset = CORNER_BUTTON_MARGIN + CORNER_BUTTON_SIZE / 2.0f;
    WidgetBuilder::Place(button.Object(), {right ? 1.0f : 0.0f, 1.0f}, {0.5f, 0.5f},
                         {right ? -inset : inset, -inset}, {CORNER_BUTTON_SIZE, CORNER_BUTTON_SIZE});
    return button;
}

// The factory EmojiPanel::OnCreate calls for each of its buttons. The button comes back bound but
// without icon or title, which Show supplies through Initialize. It is anchored to the middle of
// the container because Show sets its x as an offset from there.
EmojiButton& MakeEmojiButton(SceneObject& container) {
    SceneObject& object = WidgetBuilder::Create("EmojiButton", container);
    WidgetBuilder::Place(object, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {EMOJI_BUTTON_WIDTH, EMOJI_BUTTON_HEIGHT});
    // The whole slot takes the press, not only the drawn face.
    auto& hitArea = WidgetBuilder::AddImage(object, nullptr, Theme::INVISIBLE, true);
    auto& button = object.AddComponent<Platform::Button>();
    button.TargetGraphic = &hitArea;

    SceneObject& icon = WidgetBuilder::Create("Icon", object);
    WidgetBuilder::Place(icon, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {EMOJI_ICON_SIZE, EMOJI_ICON_SIZE});
    auto& iconImage = WidgetBuilder::AddImage(icon, nullptr, WHITE, false, true);

    SceneObject& title = WidgetBuilder::Create("Title", object);
    WidgetBuilder::Place(title, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {EMOJI_BUTTON_WIDTH, EMOJI_TITLE_HEIGHT});
    auto& titleText = WidgetBuilder::AddText(title, EMOJI_TITLE_FONT_SIZE, WHITE, Platform::HorizontalAlignment::Center);
    // The title box is a single line high, so a long title must not break into a second one.
    titleText.Wrap = false;

    auto& emojiButton = object.AddComponent<EmojiButton>();
    emojiButton.Bind(button, iconImage, titleText);
    // Hidden until Show has a type for this slot.
    object.SetActive(false);
    return emojiButton;
}

// `x` is the centre's offset from the middle of the row. The caption starts empty, since Show
// passes the text and the handler to Initialize each time it presents a screen with actions.
ActionButton& MakeActionButton(std::string name, SceneObject& row, float x, Vector4 colour,
                               const std::shared_ptr<Platform::Texture>& background) {
    auto& button = WidgetBuilder::AddTextButton(std::move(name), row, "",
                                                {.Background = background,
                                                 .Color = colour,
                                                 .Size = ACTION_BUTTON_SIZE,
                                                 .FontSize = ACTION_FONT_SIZE,
                                                 .TextColor = WHITE});
    WidgetBuilder::Place(button.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0.0f}, ACTION_BUTTON_SIZE);
    auto& action = button.Object().AddComponent<ActionButton>();
    // Depends on AddTextButton creating a child named CAPTION_CHILD that carries a Text.
    SceneObject* label = button.Object().Find(WidgetBuilder::CAPTION_CHILD);
    action.Bind(button, *label->GetComponent<Platform::Text>());
    return action;
}

// The panel looks rows up by type, so their order here does not matter. A type that loses its row
// loses its button as well, and its name in the confirm question.
std::vector<EmojiButtonData> EmojiRows() {
    struct Row {
        EmojiType Type;
        const char* Title;
    };
    constexpr std::array<Row, 8> rows{{{EmojiType::Positive, "Positive"},
                                       {EmojiType::Happy, "Happy"},
                                       {EmojiType::Glad, "Glad"},
                                       {EmojiType::Excited, "Excited"},
                                       {EmojiType::Negative, "Negative"},
                                       {EmojiType::Bored, "Bored"},
                                       {EmojiType::Angry, "Angry"},
                                       {EmojiType::Frustrated, "Frustrated"}}};
    std::vector<EmojiButtonData> data;
    // All icons are drawn once, while the card is built; showing a screen only looks them up.
    for (const Row& row : rows) data.push_back({row.Type, DrawEmojiIcon(row.Type, ICON_PIXELS), row.Title});
    return data;
}

void BuildEmojiPart(SceneObject& canvas) {
    SceneObject& card = WidgetBuilder::Create("EmojiPanel", canvas);
    // Hangs from the top centre of the canvas: anchor and pivot are both the upper middle, so the
    // negative y moves the card's top edge down below the window's header.
    WidgetBuilder::Place(card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -(Theme::HEADER_HEIGHT + CARD_GAP_BELOW_HEADER)},
                         {CARD_WIDTH, CARD_HEIGHT});
    // Takes touches, so a tap on the card never reaches the figures behind it.
    WidgetBuilder::AddImage(card,
                            IconCanvas::CardSprite(static_cast<int>(CARD_WIDTH), static_cast<int>(CARD_HEIGHT),
                                                   CARD_RADIUS, "emoji-card"),
                            Theme::DIALOG_COLOR, true);

    SceneObject& header = WidgetBuilder::Create("TxtHeader", card);
    auto& headerRect = WidgetBuilder::Rect(header);
    // The anchors span the card's full width, so SizeDelta.x below is added to that width instead
    // of being a width of its own.
    headerRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    headerRect.Pivot = {0.5f, 1.0f};
    headerRect.AnchoredPosition = {0.0f, -HEADER_TOP};
    // Clear of the corner buttons on both sides.
    const float headerInset = 2.0f * (CORNER_BUTTON_MARGIN + CORNER_BUTTON_SIZE);
    // The inset is 2 * (20 + 84) = 208, which leaves the title 900 - 208 = 692, centred between
    // the corner buttons.
    headerRect.SizeDelta = {-headerInset, HEADER_HEIGHT};
    auto& headerText = WidgetBuilder::AddText(header, HEADER_FONT_SIZE, WHITE, Platform::HorizontalAlignment::Center);

    // One disc texture serves both corner buttons.
    const auto disc = Disc();
    auto& close = CornerButton("BtnClose", card, true, true, disc);
    auto& back = CornerButton("BtnBack", card, false, false, disc);

    SceneObject& emojiRow = WidgetBuilder::Create("EmojiButtons", card);
    auto& emojiRect = WidgetBuilder::Rect(emojiRow);
    emojiRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    emojiRect.Pivot = {0.5f, 1.0f};
    emojiRect.AnchoredPosition = {0.0f, -EMOJI_ROW_TOP};
    // Zero keeps the row as wide as the card, so its middle, from which Show places the buttons,
    // is also the card's middle.
    emojiRect.SizeDelta = {0.0f, EMOJI_BUTTON_HEIGHT};

    SceneObject& actionRow = WidgetBuilder::Create("ActionButtons", card);
    auto& actionRect = WidgetBuilder::Rect(actionRow);
    // Anchored to the bottom edge, unlike the title and the emoji row, so a change of card height
    // moves this row with the lower edge.
    actionRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    actionRect.Pivot = {0.5f, 0.0f};
    actionRect.AnchoredPosition = {0.0f, ACTION_ROW_BOTTOM};
    actionRect.SizeDelta = {0.0f, ACTION_ROW_HEIGHT};
    // A corner radius of half the height, 42, makes both ends of the button full half circles.
    const auto pill = IconCanvas::CardSprite(static_cast<int>(ACTION_BUTTON_SIZE.x),
                                             static_cast<int>(ACTION_BUTTON_SIZE.y), ACTION_BUTTON_SIZE.y / 2.0f,
                                             "emoji-action");
    // Accept stands on the right and decline on the left, by the sign of the offset.
    auto& apply = MakeActionButton("BtnApply", actionRow, ACTION_BUTTON_OFFSET, Theme::ACCENT, pill);
    auto& cancel = MakeActionButton("BtnCancel", actionRow, -ACTION_BUTTON_OFFSET, Theme::OVERLAY_BUTTON_COLOR, pill);
    // Show turns the row on only for a screen that has an accept handler.
    actionRow.SetActive(false);

    // Added last, because SetParts needs the finished widgets. MakeEmojiButton is passed as a
    // function, so the emoji buttons are made later, when the panel's OnCreate runs.
    auto& panel = card.AddComponent<EmojiPanel>();
    panel.SetRoot(&card);
    panel.SetParts({.EmojiButtonTemplate = MakeEmojiButton,
                    .TxtHeader = &headerText,
                    .BtnClose = &close,
                    .BtnBack = &back,
                    .BtnApply = &apply,
                    .BtnCancel = &cancel,
                    .EmojiButtonsContainer = &emojiRow,
                    .ActionButtonsContainer = &actionRow,
                    .EmojiButtonData = EmojiRows(),
                    .EmojiButtonSpacing = EMOJI_BUTTON_SPACING});
    card.SetActive(false);
}

}  // namespace

// Picks the heart, the thumb or a face by type and draws it on a square canvas, as the drawing
// functions require. The texture name ends in the type's number, so different types get different
// names.
std::shared_ptr<Platform::Texture> DrawEmojiIcon(EmojiType type, int size) {
    IconCanvas canvas(size, size);
    if (type == EmojiType::Positive)
        DrawHeart(canvas);
    else if (type == EmojiType::Negative)
        DrawThumbDown(canvas);
    else
        DrawFace(canvas, type);
    return canvas.ToTexture("emoji-" + std::to_string(static_cast<int>(type)));
}

// BuildEmojiPart is local to this source file, so this registration is how the window gets hold of
// it.
void AddEmojiPart() { DesignerWindow::AddPart("emoji", EMOJI_PART_ORDER, BuildEmojiPart); }

}  // namespace Kelvo3D::UI
