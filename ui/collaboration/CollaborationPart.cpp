/*
 * Builds the widget trees of the collaboration overlay, the player list and the viewer menu in
 * code, and hands the finished widgets to the components that run them. AddCollaborationPart
 * registers BuildPart, which puts the player list and the overlay on the canvas it is given. Small
 * helpers create a widget, place it and return its component; the build functions gather these in
 * a Parts value or pass them to SetParts. Order matters: widgets exist before the component that
 * receives their addresses, and hidden objects are switched off once their contents are made.
 */
#include "ui/collaboration/CollaborationPart.h"

#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/collaboration/CollabNetPlayerItem.h"
#include "ui/collaboration/CollabNetPlayersPanel.h"
#include "ui/collaboration/CollaborationConnectionPanel.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/collaboration/RoomItem.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;

// In reference units. At 860 × 900 the card fits the short side of both orientations (1080) with
// room around it; the overlay covers the whole window, so nothing behind takes a touch meanwhile.
constexpr float CARD_WIDTH = 860.0f;
// Titles, fields and the list hang from the card's top, while the steps' buttons stand on its
// bottom, so a smaller height pushes the two groups together. The join step is the tightest: its
// private-team slot ends 660 below the top and its button row begins at 730.
constexpr float CARD_HEIGHT = 900.0f;
constexpr float CARD_RADIUS = 40.0f;
constexpr float TITLE_TOP = 40.0f;
constexpr float TITLE_HEIGHT = 90.0f;
constexpr float TITLE_FONT = 48.0f;
constexpr float FIELD_WIDTH = 700.0f;
constexpr float FIELD_HEIGHT = 110.0f;
constexpr float FIELD_FONT = 42.0f;
constexpr Vector2 BUTTON_SIZE{320.0f, 110.0f};
constexpr Vector2 WIDE_BUTTON_SIZE{560.0f, 130.0f};
constexpr float BUTTON_FONT = 42.0f;
constexpr float BUTTON_ROW_BOTTOM = 60.0f;
constexpr float CLOSE_SIZE = 84.0f;
constexpr float ROOM_ITEM_HEIGHT = 100.0f;
// Leaves 30 units under the title, which ends at 40 + 90 = 130.
constexpr float LIST_TOP = 160.0f;
constexpr float LIST_HEIGHT = 360.0f;
constexpr float PLAYERS_WIDTH = 360.0f;
constexpr float PLAYER_ROW_HEIGHT = 60.0f;
constexpr float PLAYER_FONT = 38.0f;
constexpr int PLAYERS_SHOWN = 5;  // the most a room holds

// Opaque: the Designer's notices behind the overlay must not show through the card.
constexpr Vector4 CARD_COLOR{0.08f, 0.09f, 0.11f, 1.0f};
using Theme::FIELD_COLOR;
using Theme::TEXT_DARK;
constexpr Vector4 PLACEHOLDER{0.6f, 0.62f, 0.66f, 1.0f};
constexpr Vector4 ROW_COLOR{1.0f, 1.0f, 1.0f, 0.08f};
constexpr Vector4 DISABLED_BUTTON{0.5f, 0.52f, 0.56f, 1.0f};
constexpr Vector4 DISABLED_TEXT{0.75f, 0.76f, 0.78f, 1.0f};

// Button faces carry their colour in the sprite, so the panel's white-or-grey tint of an enabled
// or disabled button shows the colour or dims it.
std::shared_ptr<Platform::Texture> Face(Vector2 size, Vector4 colour, const std::string& name) {
    IconCanvas canvas(static_cast<int>(size.x), static_cast<int>(size.y));
    // A radius of half the height rounds the ends fully: a 320 by 110 button gets a radius of 55,
    // and the square close button comes out as a circle.
    canvas.FillRoundedRect({0.0f, 0.0f}, size, size.y / 2.0f, colour);
    return canvas.ToTexture(name);
}

// Anchor and pivot are both the bottom centre, so `position` says where the middle of the button's
// lower edge goes, measured up from the parent's bottom. A WIDE_BUTTON_SIZE button at {0, 470}
// covers 470 to 600.
Platform::Button& TextButton(std::string name, SceneObject& parent, const std::string& caption, Vector2 size,
                             Vector2 position, bool primary) {
    auto& button = WidgetBuilder::AddTextButton(
        name, parent, caption,
        {.Background = Face(size, primary ? Theme::ACCENT : Theme::OVERLAY_BUTTON_COLOR, "collab-" + name),
         .Color = Theme::WHITE,
         .Size = size,
         .FontSize = BUTTON_FONT,
         .TextColor = Theme::WHITE});
    WidgetBuilder::Place(button.Object(), {0.5f, 0.0f}, {0.5f, 0.0f}, position, size);
    return button;
}

// Cancel on the left, the step's action on the right, along the card's bottom.
std::pair<Platform::Button*, Platform::Button*> ButtonRow(SceneObject& step, const std::string& leftName,
                                                          const std::string& left, const std::string& rightName,
                                                          const std::string& right) {
    // Half a button plus half the gap: 160 + 20 = 180. The left button then spans -340 to -20 and
    // the right one 20 to 340 around the card's middle, 40 apart.
    const float offset = BUTTON_SIZE.x / 2.0f + 20.0f;
    auto& cancel = TextButton(leftName, step, left, BUTTON_SIZE, {-offset, BUTTON_ROW_BOTTOM}, false);
    auto& action = TextButton(rightName, step, right, BUTTON_SIZE, {offset, BUTTON_ROW_BOTTOM}, true);
    return {&cancel, &action};
}

void Title(SceneObject& step, const std::string& text) {
    SceneObject& title = WidgetBuilder::Create("TxtTitle", step);
    // The width keeps a centred title clear of the close button: 860 - 2 * (84 + 40) = 612, which
    // leaves 124 at each side, while the button reaches 108 in from the right edge.
    WidgetBuilder::Place(title, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -TITLE_TOP}, {CARD_WIDTH - 2.0f * (CLOSE_SIZE + 40.0f), TITLE_HEIGHT});
    WidgetBuilder::AddText(title, TITLE_FONT, Theme::WHITE, Platform::HorizontalAlignment::Center).Content = text;
}

// The pivot is the field's centre, unlike TextButton, so `position` names the middle of the field.
// At {0, -300} from the card's top, a 110 high field covers 245 to 355 below it.
Platform::InputField& Field(std::string name, SceneObject& parent, Vector2 anchor, Vector2 position,
                            const std::string& placeholder) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), parent);
    WidgetBuilder::Place(object, anchor, {0.5f, 0.5f}, position, {FIELD_WIDTH, FIELD_HEIGHT});
    WidgetBuilder::AddImage(object,
                            IconCanvas::CardSprite(static_cast<int>(FIELD_WIDTH), static_cast<int>(FIELD_HEIGHT), 20.0f,
                                                   "collab-field"),
                            FIELD_COLOR, true);
    auto& field = object.AddComponent<Platform::InputField>();
    // These names must stay equal to the ones looked up below, because the result of Find is
    // dereferenced directly.
    for (const char* part : {"Text", "Placeholder"}) {
        SceneObject& line = WidgetBuilder::Create(part, object);
        WidgetBuilder::Stretch(line, {.Left = 28.0f, .Right = 28.0f});
    }
    field.TextComponent = &WidgetBuilder::AddText(*object.Find("Text"), FIELD_FONT, TEXT_DARK, Platform::HorizontalAlignment::Left);
    field.Placeholder = &WidgetBuilder::AddText(*object.Find("Placeholder"), FIELD_FONT, PLACEHOLDER, Platform::HorizontalAlignment::Left);
    // The field is a single line high, so neither the typed text nor the hint may break onto a
    // second one.
    field.TextComponent->Wrap = false;
    field.Placeholder->Wrap = false;
    field.Placeholder->Content = placeholder;
    // Names travel to every player of the room; a bound keeps a row of the list readable.
    field.CharacterLimit = 24;
    return field;
}

// A step is stretched over the whole card, so positions inside it are card positions. It also
// means that the steps lie on top of each other, and only one should be active at a time.
SceneObject& Step(std::string name, SceneObject& card) {
    SceneObject& step = WidgetBuilder::Create(std::move(name), card);
    WidgetBuilder::Stretch(step);
    return step;
}

Platform::Toggle& PrivateToggle(SceneObject& step) {
    SceneObject& object = WidgetBuilder::Create("TglPrivateTeam", step);
    WidgetBuilder::Place(object, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, -430.0f}, {FIELD_WIDTH, 80.0f});
    // The image has no sprite and an invisible colour; it gives the toggle a graphic over the full
    // 700 by 80 row, label included, and not just over the small box.
    WidgetBuilder::AddImage(object, nullptr, Theme::INVISIBLE, true);
    auto& toggle = object.AddComponent<Platform::Toggle>();
    SceneObject& box = WidgetBuilder::Create("Box", object);
    WidgetBuilder::Place(box, {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {64.0f, 64.0f});
    auto& boxImage = WidgetBuilder::AddImage(box, IconCanvas::CardSprite(64, 64, 12.0f, "collab-box"), FIELD_COLOR, false);
    SceneObject& check = WidgetBuilder::Create("Checkmark", box);
    // Only the size is set; the anchors and pivot stay as Create left them.
    WidgetBuilder::Rect(check).SizeDelta = {38.0f, 38.0f};
    auto& checkImage = WidgetBuilder::AddImage(check, IconCanvas::CardSprite(38, 38, 8.0f, "collab-check"), Theme::ACCENT, false);
    toggle.TargetGraphic = &boxImage;
    toggle.Checkmark = &checkImage;
    SceneObject& label = WidgetBuilder::Create("Label", object);
    // Starts the label 26 units to the right of the 64 wide box.
    WidgetBuilder::Stretch(label, {.Left = 90.0f});
    WidgetBuilder::AddText(label, FIELD_FONT, Theme::WHITE, Platform::HorizontalAlignment::Left).Content = "Private Team";
    return toggle;
}

// Builds one row of the join list; the panel receives this function as RoomItemTemplate. The row
// has no name, group or vertical offset yet: RoomItem::Initialize fills in the first two, and the
// position is left to the caller.
RoomItem& MakeRoomItem(SceneObject& content) {
    SceneObject& object = WidgetBuilder::Create("RoomItem", content);
    auto& rect = WidgetBuilder::Rect(object);
    rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rect.Pivot = {0.5f, 1.0f};
    // The anchors span the content's width, so a width delta of 0 means just as wide as the
    // content. The height is 90, 10 less than the RoomItemHeight given to the panel, so rows set
    // at that pitch keep a gap of 10.
    rect.SizeDelta = {0.0f, ROOM_ITEM_HEIGHT - 10.0f};
    auto& background = WidgetBuilder::AddImage(object, nullptr, ROW_COLOR, true);
    auto& toggle = object.AddComponent<Platform::Toggle>();
    toggle.TargetGraphic = &background;
    SceneObject& selected = WidgetBuilder::Create("Selected", object);
    WidgetBuilder::Stretch(selected);
    // The checkmark here is a translucent accent sheet over the whole row, so the chosen room is
    // marked by its colour and not by a tick.
    toggle.Checkmark = &WidgetBuilder::AddImage(selected, nullptr, {Theme::ACCENT.x, Theme::ACCENT.y, Theme::ACCENT.z, 0.55f}, false);
    SceneObject& label = WidgetBuilder::Create("Label", object);
    WidgetBuilder::Stretch(label, {.Left = 30.0f, .Right = 30.0f});
    auto& text = WidgetBuilder::AddText(label, FIELD_FONT, Theme::WHITE, Platform::HorizontalAlignment::Left);
    text.Wrap = false;
    auto& item = object.AddComponent<RoomItem>();
    // Bind must follow AddComponent: the item has no toggle to listen to until then, and Bind
    // makes up for the enabling that has already run.
    item.Bind(toggle, text);
    return item;
}

// Makes a bare text row for the players panel, which gets this function as its factory. Its height
// equals the pitch passed to SetParts, so rows set at that pitch touch without a gap.
CollabNetPlayerItem& MakePlayerItem(SceneObject& container) {
    SceneObject& object = WidgetBuilder::Create("Player", container);
    auto& rect = WidgetBuilder::Rect(object);
    rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rect.Pivot = {0.5f, 1.0f};
    rect.SizeDelta = {0.0f, PLAYER_ROW_HEIGHT};
    auto& text = WidgetBuilder::AddText(object, PLAYER_FONT, Theme::WHITE, Platform::HorizontalAlignment::Left);
    text.Wrap = false;
    auto& item = object.AddComponent<CollabNetPlayerItem>();
    item.Bind(text);
    return item;
}

void BuildPlayersPanel(SceneObject& canvas) {
    SceneObject& panelObject = WidgetBuilder::Create("CollabNetPlayersPanel", canvas);
    // Left edge, under the header and its room badge: clear of the bottom strip and the joystick in both orientations.
    WidgetBuilder::Place(panelObject, {0.0f, 1.0f}, {0.0f, 1.0f}, {30.0f, -(Theme::HEADER_HEIGHT + 120.0f)},
                         {PLAYERS_WIDTH, PLAYER_ROW_HEIGHT * PLAYERS_SHOWN});
    // The rows go into this child, stretched over the panel's 360 by 300 area, which is room for
    // five rows of 60.
    SceneObject& players = WidgetBuilder::Create("Players", panelObject);
    WidgetBuilder::Stretch(players);
    auto& panel = panelObject.AddComponent<CollabNetPlayersPanel>();
    panel.SetParts(MakePlayerItem, players, PLAYER_ROW_HEIGHT);
    // Shown by its first row.
    panelObject.SetActive(false);
}

// The callback for DesignerWindow. The returned panel reference is not needed, since the panel is
// part of the canvas's object tree.
void BuildPart(SceneObject& canvas) {
    BuildPlayersPanel(canvas);
    BuildCollaborationPanel(canvas);
}

}  // namespace

// Works from the outside in: backdrop, card, the four steps, the close button, and last the
// component that takes them all. The widgets are collected in `parts` along the way, so a new
// widget that the panel must reach needs a field there as well as its place in the tree.
CollaborationPanel& BuildCollaborationPanel(SceneObject& parent) {
    SceneObject& root = WidgetBuilder::Create("CollaborationPanel", parent);
    WidgetBuilder::Stretch(root);
    // The backdrop lies on the stretched root, so it covers the parent's whole area and not only
    // the card.
    WidgetBuilder::AddImage(root, nullptr, Theme::BACKDROP_COLOR, true);

    SceneObject& card = WidgetBuilder::Create("Card", root);
    WidgetBuilder::Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {CARD_WIDTH, CARD_HEIGHT});
    WidgetBuilder::AddImage(card,
                            IconCanvas::CardSprite(static_cast<int>(CARD_WIDTH), static_cast<int>(CARD_HEIGHT), CARD_RADIUS,
                                                   "collab-card"),
                            CARD_COLOR, true);

    CollaborationPanel::Parts parts;
    parts.Card = &card;
    parts.NoInteractableButtonColor = DISABLED_BUTTON;
    parts.NoInteractableButtonTextColor = DISABLED_TEXT;
    // The panel must use the same pitch that MakeRoomItem was sized for, hence the shared
    // constant.
    parts.RoomItemHeight = ROOM_ITEM_HEIGHT;

    SceneObject& start = Step("CollaborateContainer", card);
    Title(start, "Collaborate");
    parts.CollaborateContainer = &start;
    // Both buttons are placed from the bottom: this one covers 470 to 600 and the next 290 to 420,
    // which leaves 50 between them.
    parts.BtnNewTeam = &TextButton("BtnNewTeam", start, "New Team", WIDE_BUTTON_SIZE, {0.0f, 470.0f}, true);
    parts.BtnJoinTeam = &TextButton("BtnJoinTeam", start, "Join Team", WIDE_BUTTON_SIZE, {0.0f, 290.0f}, true);

    SceneObject& name = Step("PlayerNameContainer", card);
    Title(name, "Your name in the Team");
    parts.PlayerNameContainer = &name;
    parts.InptfldPlayerName = &Field("InptfldPlayerName", name, {0.5f, 1.0f}, {0.0f, -300.0f}, "Name");
    auto [nameCancel, nameCreate] = ButtonRow(name, "BtnPlayerNameCancel", "Cancel", "BtnPlayerNameCreate", "Next");
    parts.BtnPlayerNameCancel = nameCancel;
    parts.BtnPlayerNameCreate = nameCreate;

    SceneObject& team = Step("NewTeamContainer", card);
    Title(team, "New Team");
    parts.NewTeamContainer = &team;
    parts.InptfldNewTeam = &Field("InptfldNewTeam", team, {0.5f, 1.0f}, {0.0f, -300.0f}, "Team name");
    // The toggle's row covers 390 to 470 below the top, 35 under the name field.
    parts.TglPrivateTeam = &PrivateToggle(team);
    auto [teamCancel, teamCreate] = ButtonRow(team, "BtnNewTeamCancel", "Cancel", "BtnNewTeamCreate", "Create");
    parts.BtnNewTeamCancel = teamCancel;
    parts.BtnNewTeamCreate = teamCreate;

    SceneObject& join = Step("JoinCreationContainer", card);
    Title(join, "Join a Team");
    parts.JoinCreationContainer = &join;
    SceneObject& list = WidgetBuilder::Create("ScrlrctJoinCreation", join);
    WidgetBuilder::Place(list, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -LIST_TOP}, {FIELD_WIDTH, LIST_HEIGHT});
    WidgetBuilder::AddImage(list, nullptr, {0.0f, 0.0f, 0.0f, 0.25f}, true);
    auto& scroll = list.AddComponent<Platform::ScrollRect>();
    // Rows fill the width of the list, so there is nothing to scroll to sideways.
    scroll.Horizontal = false;
    SceneObject& viewport = WidgetBuilder::Create("Viewport", list);
    WidgetBuilder::Stretch(viewport);
    // Clips the rows to the list's area; without it a long list would be drawn over the title and
    // the buttons.
    viewport.AddComponent<Platform::RectMask>();
    SceneObject& content = WidgetBuilder::Create("Content", viewport);
    auto& contentRect = WidgetBuilder::Rect(content);
    // Pinned to the viewport's top with the pivot there too, so added height grows downwards and
    // the first row stays in place. It starts at zero height because there are no rows yet. Three
    // rows at a pitch of 100 fit the 360 high list; a fourth needs scrolling.
    contentRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    contentRect.Pivot = {0.5f, 1.0f};
    contentRect.SizeDelta = {0.0f, 0.0f};
    scroll.Viewport = &WidgetBuilder::Rect(viewport);
    scroll.Content = &contentRect;
    auto& group = list.AddComponent<Platform::ToggleGroup>();
    // Lets the group have no entry on, so the list can start without a chosen room and a choice
    // can be taken back.
    group.AllowSwitchOff = true;
    parts.ScrlrctJoinCreation = &scroll;
    parts.RoomItemsToggleGroup = &group;
    parts.RoomItemTemplate = MakeRoomItem;

    // This holder has the size of the field inside it, so switching the holder switches the field
    // with its texts. It covers 550 to 660 below the card's top.
    SceneObject& privateTeam = WidgetBuilder::Create("PrivateTeam", join);
    WidgetBuilder::Place(privateTeam, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -(LIST_TOP + LIST_HEIGHT + 30.0f)},
                         {FIELD_WIDTH, FIELD_HEIGHT});
    parts.InptfldJoinCreationPrivateTeam =
        &Field("InptfldJoinCreationPrivateTeam", privateTeam, {0.5f, 0.5f}, {0.0f, 0.0f}, "Private Team name");
    privateTeam.SetActive(false);
    // Takes the same rectangle as the hidden name field, counted from the bottom this time: 900 -
    // (160 + 360 + 30 + 110) = 240, so its top is at 350, which is 550 below the card's top. The
    // two would overlap if both were active.
    auto& privateButton = TextButton("BtnJoinCreationPrivateTeam", join, "Private Team", {FIELD_WIDTH, FIELD_HEIGHT},
                                     {0.0f, CARD_HEIGHT - (LIST_TOP + LIST_HEIGHT + 30.0f + FIELD_HEIGHT)}, false);
    parts.BtnJoinCreationPrivateTeam = &privateButton;
    auto [joinBack, joinJoin] = ButtonRow(join, "BtnJoinCreationBack", "Back", "BtnJoinCreationJoin", "Join");
    parts.BtnJoinCreationBack = joinBack;
    parts.BtnJoinCreationJoin = joinJoin;

    // A child of the card and not of a step, so one button serves all four steps and stays when
    // they change.
    auto& close = WidgetBuilder::AddTextButton(
        "BtnClose", card, "X",
        {.Background = Face({CLOSE_SIZE, CLOSE_SIZE}, Theme::OVERLAY_BUTTON_COLOR, "collab-close"),
         .Color = Theme::WHITE,
         .Size = {CLOSE_SIZE, CLOSE_SIZE},
         .FontSize = 40.0f,
         .TextColor = Theme::WHITE});
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {1.0f, 1.0f}, {-24.0f, -24.0f}, {CLOSE_SIZE, CLOSE_SIZE});
    parts.BtnsClose.push_back(&close);

    // No step is shown by default; even with the panel active, the card is empty apart from the
    // close button until one of these is switched on.
    for (SceneObject* step : {&start, &name, &team, &join}) step->SetActive(false);
    auto& panel = root.AddComponent<CollaborationPanel>();
    panel.SetRoot(&root);
    // `parts` is moved from here and must not be read afterwards.
    panel.SetParts(std::move(parts));
    panel.SetActive(false);
    return panel;
}

// Makes its own root object with a canvas and scaler instead of building under a parent, and
// leaves it active. The card is 560 high: the field covers 195 to 305 below its top and the button
// 370 to 500.
CollaborationConnectionPanel& BuildViewerMenuCanvas() {
    SceneObject& root = SceneObject::Create("ViewerMenu");
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>();
    root.AddComponent<Platform::CanvasScaler>();
    WidgetBuilder::AddImage(root, nullptr, {0.1f, 0.11f, 0.14f, 1.0f}, true);

    SceneObject& card = WidgetBuilder::Create("Card", root);
    WidgetBuilder::Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {CARD_WIDTH, 560.0f});
    WidgetBuilder::AddImage(card, IconCanvas::CardSprite(static_cast<int>(CARD_WIDTH), 560, CARD_RADIUS, "viewer-card"),
                            Theme::DIALOG_COLOR, true);
    // There is only one step here, so the widgets sit directly on the card, and the connection
    // panel component goes on the card too, not on the root.
    Title(card, "Watch a Team");
    auto& field = Field("InputField", card, {0.5f, 1.0f}, {0.0f, -250.0f}, "Team name");
    auto& button = TextButton("Button", card, "Watch", WIDE_BUTTON_SIZE, {0.0f, 60.0f}, true);
    auto& panel = card.AddComponent<CollaborationConnectionPanel>();
    panel.SetParts(field, button);
    return panel;
}

// Only registers the builder; no widget is made until a Designer window runs it with its canvas.
void AddCollaborationPart() { DesignerWindow::AddPart("collaboration", COLLABORATION_PART_ORDER, BuildPart); }

}  // namespace Kelvo3D::UI
