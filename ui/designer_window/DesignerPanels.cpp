/*
 * Builds the widget trees of the Designer window's panels in code. AddDesignerPanelsPart registers
 * BuildDesignerPanels with the window, and that function creates the panels under the canvas it is
 * given. Each panel's builder creates the objects, collects pointers to them in a Parts struct and
 * hands it to the panel's component once it is filled. Buttons and chips whose number isn't fixed
 * here come from MakePrimitiveButton and MakeSwatch, passed along as template functions that place
 * a new child by how many the container already has. ScreenShapeLayout callbacks place the
 * primitive row and the palette for portrait or landscape.
 */
#include "ui/designer_window/DesignerPanels.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/designer_window/DesignerPanelIcons.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/FigureSurfacePalette.h"
#include "ui/designer_window/GroupButton.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/navigation_drawer/DrawerEdgeHandle.h"
#include "ui/designer_window/MaterialSwatch.h"
#include "ui/designer_window/PrimitiveActorButton.h"
#include "ui/designer_window/ScreenShapeLayout.h"
#include "ui/designer_window/SurfaceScanningPanel.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;
using Theme::ACCENT;
using Theme::INVISIBLE;
using Theme::JOYSTICK_CORNER;
using Theme::PANEL_COLOR;
using Theme::WHITE;

constexpr Vector4 BUTTON_COLOR{0.22f, 0.25f, 0.3f, 0.95f};

// Regions of the window, in reference units.
constexpr float STRIP_MARGIN = 24.0f;
constexpr float PRIMITIVE_SLOT = 120.0f;
constexpr float PRIMITIVE_BUTTON = 108.0f;
constexpr float PRIMITIVE_ROW_HEIGHT = 156.0f;
constexpr float SWATCH_SLOT = 140.0f;
constexpr float PALETTE_HEIGHT = 330.0f;
constexpr float SWATCH_SIZE = 112.0f;
constexpr float GROUP_BUTTON = 140.0f;
// In landscape the palette keeps the width it has in portrait, at the bottom-left, so the
// figure being edited in the middle of the screen stays in view; its rows scroll for the rest.
constexpr float LANDSCAPE_PALETTE_WIDTH = DesignerWindow::REFERENCE_WIDTH - JOYSTICK_CORNER - 2.0f * STRIP_MARGIN;
// In landscape the reference height becomes the window's width, so this keeps the palette within
// the left third of the screen.
static_assert(STRIP_MARGIN + LANDSCAPE_PALETTE_WIDTH < DesignerWindow::REFERENCE_HEIGHT / 3.0f);
// The primitive row takes the palette's place in landscape (the two are never shown together),
// with its buttons a little closer, so the middle of the strip shows the table the figures stand on.
constexpr int PRIMITIVE_COUNT = 5;
constexpr float LANDSCAPE_PRIMITIVE_SLOT = 112.0f;
// Slots wider than the buttons keep neighbours apart: 112 - 108 leaves a 4 unit gap, against 12 in
// portrait.
static_assert(LANDSCAPE_PRIMITIVE_SLOT > PRIMITIVE_BUTTON);
// The card's right edge has to end within the left third as well: one margin to the screen's edge,
// the row of 5 * 112 = 560 and a margin on both sides of it make 632.
static_assert(2.0f * STRIP_MARGIN + LANDSCAPE_PRIMITIVE_SLOT * PRIMITIVE_COUNT + STRIP_MARGIN <
              DesignerWindow::REFERENCE_HEIGHT / 3.0f);

// The primitive buttons find their glyph by this name.
static_assert(std::string_view(PrimitiveActorButton::ICON_CHILD) == WidgetBuilder::GLYPH_CHILD);

// Every picture of these panels keeps its sprite's aspect: the glyphs are drawn square.
Platform::Image& Picture(SceneObject& object, std::shared_ptr<Platform::Texture> sprite, Vector4 colour,
                         bool takesTouches) {
    return WidgetBuilder::AddImage(object, std::move(sprite), colour, takesTouches, true);
}

Platform::Text& Label(SceneObject& object, float size, Platform::HorizontalAlignment alignment) {
    return WidgetBuilder::AddText(object, size, WHITE, alignment);
}

// A round button with a white glyph child.
Platform::Button& RoundButton(std::string name, SceneObject& parent, std::shared_ptr<Platform::Texture> glyph,
                              float size, float iconFraction) {
    // The glyph may be null: BtnOpenGuide shows a text instead, and the primitive buttons are made
    // without a picture, leaving the glyph child to be filled by name later.
    return WidgetBuilder::AddIconButton(std::move(name), parent,
                                        {.Background = DesignerPanelIcons::Glyph(PanelGlyph::Disc),
                                         .BackgroundColor = BUTTON_COLOR,
                                         .Glyph = std::move(glyph),
                                         .GlyphColor = WHITE,
                                         .Size = size,
                                         .GlyphFraction = iconFraction,
                                         .PreserveAspect = true});
}

// --- header ---------------------------------------------------------------------------------

void BuildHeader(SceneObject& canvas) {
    SceneObject& header = WidgetBuilder::Create("Header", canvas);
    auto& rect = WidgetBuilder::Rect(header);
    rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rect.Pivot = {0.5f, 1.0f};
    rect.SizeDelta = {0.0f, Theme::HEADER_HEIGHT};
    // Takes touches, so a tap on the strip never selects a figure behind it.
    Picture(header, nullptr, PANEL_COLOR, true);
    HeaderPanel::Parts parts;

    auto& menu = RoundButton("BtnOpenMenu", header, DesignerPanelIcons::Glyph(PanelGlyph::Menu), 120.0f, 0.6f);
    WidgetBuilder::Place(menu.Object(), {0.0f, 0.5f}, {0.5f, 0.5f}, {100.0f, 0.0f}, {120.0f, 120.0f});
    parts.BtnOpenMenu = &menu;

    // Created before BtnOpenGuide at the same centre, so it lies behind that button; 168 against
    // 120 units lets the ring stand out by 24 on each side.
    SceneObject& pulse = WidgetBuilder::Create("PulseCircle", header);
    WidgetBuilder::Place(pulse, {1.0f, 0.5f}, {0.5f, 0.5f}, {-100.0f, 0.0f}, {168.0f, 168.0f});
    Picture(pulse, DesignerPanelIcons::Glyph(PanelGlyph::Ring), ACCENT, false);
    parts.PulseCircle = &WidgetBuilder::Rect(pulse);

    auto& guide = RoundButton("BtnOpenGuide", header, nullptr, 120.0f, 0.6f);
    WidgetBuilder::Place(guide.Object(), {1.0f, 0.5f}, {0.5f, 0.5f}, {-100.0f, 0.0f}, {120.0f, 120.0f});
    // The glyph child exists although no picture was given, so it is switched off in favour of the
    // text label. Find returns it because ICON_CHILD equals the builder's GLYPH_CHILD, which the
    // static_assert above holds in place.
    guide.Object().Find(PrimitiveActorButton::ICON_CHILD)->SetActive(false);
    SceneObject& mark = WidgetBuilder::Create("Label", guide.Object());
    WidgetBuilder::Stretch(mark);
    Label(mark, 64.0f, Platform::HorizontalAlignment::Center).Content = "?";
    parts.BtnOpenGuide = &guide;

    auto& video = RoundButton("BtnContinueVideo", header, DesignerPanelIcons::Glyph(PanelGlyph::Play), 120.0f, 0.5f);
    // Stays clear of the pulse ring: measured from the right edge, the ring spans 16 to 184 and
    // this button 200 to 320.
    WidgetBuilder::Place(video.Object(), {1.0f, 0.5f}, {0.5f, 0.5f}, {-260.0f, 0.0f}, {120.0f, 120.0f});
    video.Object().SetActive(false);
    parts.BtnContinueVideo = &video;

    SceneObject& angle = WidgetBuilder::Create("TxtAngle", header);
    WidgetBuilder::Place(angle, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {360.0f, 90.0f});
    parts.TxtAngle = &Label(angle, 48.0f, Platform::HorizontalAlignment::Center);

    // The Team's room sits just below the strip, out of the buttons' way.
    SceneObject& room = WidgetBuilder::Create("RoomName", header);
    // In the layout y points up, unlike in the icons, so -16 pins the card's top left corner 16
    // units below the header's lower edge.
    WidgetBuilder::Place(room, {0.0f, 0.0f}, {0.0f, 1.0f}, {24.0f, -16.0f}, {520.0f, 80.0f});
    Picture(room, IconCanvas::CardSprite(520, 80, 40.0f, "card"), PANEL_COLOR, false);
    room.SetActive(false);
    parts.RoomName = &room;
    SceneObject& status = WidgetBuilder::Create("ImgRoomStatus", room);
    WidgetBuilder::Place(status, {0.0f, 0.5f}, {0.0f, 0.5f}, {20.0f, 0.0f}, {52.0f, 52.0f});
    parts.SprtPublicRoom = DesignerPanelIcons::Glyph(PanelGlyph::PublicRoom);
    parts.SprtPrivateRoom = DesignerPanelIcons::Glyph(PanelGlyph::PrivateRoom);
    parts.ImgRoomStatus = &Picture(status, parts.SprtPublicRoom, WHITE, false);
    SceneObject& roomText = WidgetBuilder::Create("TxtRoomName", room);
    WidgetBuilder::Rect(roomText).Pivot = {0.0f, 0.5f};
    // The status icon ends at 20 + 52 = 72, so a left inset of 90 leaves 18 units before the text.
    WidgetBuilder::Stretch(roomText, {.Left = 90.0f, .Right = 20.0f});
    auto& roomLabel = Label(roomText, 38.0f, Platform::HorizontalAlignment::Left);
    roomLabel.Wrap = false;
    parts.TxtRoomName = &roomLabel;

    header.AddComponent<HeaderPanel>().SetParts(std::move(parts));
}

// --- figure panel and palette ------------------------------------------------------------------

SceneObject& MakePrimitiveButton(SceneObject& container, const std::string& name) {
    // Read before the button is created, because creating it raises the count. The first button
    // lands at 0.5 / 5 = 0.1 of the row and the fifth at 0.9; in a 600 unit row that is 120 apart.
    // A sixth would land at 1.1, outside the row, so PRIMITIVE_COUNT must keep up with the number
    // of buttons made.
    const float index = static_cast<float>(container.ChildCount());
    auto& button = RoundButton(name, container, nullptr, PRIMITIVE_BUTTON, 0.72f);
    // Anchored by share of the row, so the row's width alone sets the spacing in either shape.
    WidgetBuilder::Place(button.Object(), {(index + 0.5f) / PRIMITIVE_COUNT, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f},
                         {PRIMITIVE_BUTTON, PRIMITIVE_BUTTON});
    button.Object().AddComponent<PrimitiveActorButton>();
    return button.Object();
}

SceneObject& MakeSwatch(SceneObject& container, const std::string& name) {
    // The count before this chip is added serves as its index. Chip 0 is centred at 24 + 70 = 94
    // and chip 1 at 234, while the container grows to 188 and then 328, which keeps a margin after
    // the last chip.
    const float index = static_cast<float>(container.ChildCount());
    SceneObject& object = WidgetBuilder::Create(name, container);
    WidgetBuilder::Place(object, {0.0f, 0.5f}, {0.5f, 0.5f},
                         {STRIP_MARGIN + SWATCH_SLOT * (index + 0.5f), 0.0f}, {SWATCH_SIZE, SWATCH_SIZE});
    // Invisible but hit, so the whole chip takes the tap.
    Picture(object, DesignerPanelIcons::Glyph(PanelGlyph::Disc), INVISIBLE, true);
    // The ring is created before the fill and is larger: its radius is about 49 units against 41
    // for the fill, so it shows as a rim around the colour.
    SceneObject& check = WidgetBuilder::Create("Check", object);
    WidgetBuilder::Stretch(check);
    auto& checkImage = Picture(check, DesignerPanelIcons::Glyph(PanelGlyph::Ring), ACCENT, false);
    SceneObject& fill = WidgetBuilder::Create(MaterialSwatch::FILL_CHILD, object);
    WidgetBuilder::Rect(fill).SizeDelta = {SWATCH_SIZE * 0.74f, SWATCH_SIZE * 0.74f};
    auto& fillImage = Picture(fill, DesignerPanelIcons::Glyph(PanelGlyph::Disc), Vector4(1.0f), false);
    auto& toggle = object.AddComponent<Platform::Toggle>();
    toggle.TargetGraphic = &fillImage;
    toggle.Checkmark = &checkImage;
    object.AddComponent<MaterialSwatch>();
    // The row grows with its chips; the scroll view lets it run past the strip.
    WidgetBuilder::Rect(container).SizeDelta = {2.0f * STRIP_MARGIN + SWATCH_SLOT * (index + 1.0f), 0.0f};
    return object;
}

// A row that scrolls sideways; the returned container holds the chips.
SceneObject& ScrollRow(std::string viewName, std::string containerName, SceneObject& palette, float anchorMinY,
                       float anchorMaxY) {
    SceneObject& view = WidgetBuilder::Create(std::move(viewName), palette);
    auto& rect = WidgetBuilder::Rect(view);
    rect.SetAnchors({0.0f, anchorMinY}, {1.0f, anchorMaxY});
    rect.SizeDelta = {-2.0f * STRIP_MARGIN, -8.0f};
    view.AddComponent<Platform::RectMask>();
    // Transparent, so a drag between chips still scrolls the row.
    Picture(view, nullptr, INVISIBLE, true);
    auto& scroll = view.AddComponent<Platform::ScrollRect>();
    scroll.Vertical = false;
    SceneObject& content = WidgetBuilder::Create(std::move(containerName), view);
    auto& contentRect = WidgetBuilder::Rect(content);
    // Pinned to the view's left edge at full height, with no width yet; MakeSwatch sets the width
    // as chips arrive. With the pivot on the left, growth goes to the right and earlier chips keep
    // their place.
    contentRect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    contentRect.Pivot = {0.0f, 0.5f};
    contentRect.SizeDelta = {0.0f, 0.0f};
    scroll.Content = &contentRect;
    return content;
}

void BuildFigurePanel(SceneObject& canvas) {
    SceneObject& panel = WidgetBuilder::Create("FigureActor", canvas);
    auto& rect = WidgetBuilder::Rect(panel);
    // The bottom strip left of the joystick's corner.
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    // With the pivot in the corner, the width taken off for the joystick is lost on the right
    // side.
    rect.Pivot = {0.0f, 0.0f};
    rect.SizeDelta = {-JOYSTICK_CORNER, JOYSTICK_CORNER};
    FigureActorPanel::Parts parts;

    SceneObject& background = WidgetBuilder::Create("PrimitiveBackground", panel);
    Picture(background, nullptr, PANEL_COLOR, true);
    parts.PrimitiveBackground = &background;
    SceneObject& buttons = WidgetBuilder::Create("PrimitiveButtons", panel);
    parts.PrimitiveActorButtonsContainer = &buttons;
    parts.PrimitiveActorButtonTemplate = MakePrimitiveButton;
    // The children are looked up by name on each run rather than captured, so both names must
    // match the ones created above. The row is 5 * 120 = 600 wide in portrait and 5 * 112 = 560 in
    // landscape; the buttons are anchored by share of the row, so they move along without being
    // touched here.
    panel.AddComponent<ScreenShapeLayout>().SetApply([](SceneObject& object, bool landscape) {
        SceneObject& background = *object.Find("PrimitiveBackground");
        SceneObject& buttons = *object.Find("PrimitiveButtons");
        const float rowWidth = (landscape ? LANDSCAPE_PRIMITIVE_SLOT : PRIMITIVE_SLOT) * PRIMITIVE_COUNT;
        const Vector2 cardSize{rowWidth + 2.0f * STRIP_MARGIN, PRIMITIVE_ROW_HEIGHT};
        // Portrait: centred in the strip left of the joystick; landscape: the bottom-left corner.
        const Vector2 anchor = landscape ? Vector2{0.0f, 0.0f} : Vector2{0.5f, 0.0f};
        // The card is placed by its centre, so half its size is added to the margin: 24 + 608 / 2
        // = 328 across and 24 + 156 / 2 = 102 up put its lower left corner at (24, 24).
        const Vector2 cardAt = landscape ? Vector2{STRIP_MARGIN + cardSize.x * 0.5f, STRIP_MARGIN + cardSize.y * 0.5f}
                                         : Vector2{0.0f, JOYSTICK_CORNER * 0.5f};
        WidgetBuilder::Place(background, anchor, {0.5f, 0.5f}, cardAt, cardSize);
        WidgetBuilder::Place(buttons, anchor, {0.5f, 0.5f}, cardAt, {rowWidth, PRIMITIVE_ROW_HEIGHT});
        // The card is fetched again for each size, so that its corners aren't stretched; the
        // radius of 78 is half the height of 156, which makes the ends half circles.
        background.GetComponent<Platform::Image>()->Sprite = IconCanvas::CardSprite(static_cast<int>(cardSize.x), static_cast<int>(cardSize.y),
                                                        78.0f, "card");
    });

    SceneObject& palette = WidgetBuilder::Create("Palette", panel);
    // Portrait stretches with the panel, so its negative width delta is a margin on both sides;
    // landscape pins one corner and gives the full size. Both branches set anchors, pivot,
    // position and size, so nothing is left over from the other shape when the callback runs
    // again.
    palette.AddComponent<ScreenShapeLayout>().SetApply([](SceneObject& object, bool landscape) {
        auto& paletteRect = WidgetBuilder::Rect(object);
        if (landscape) {
            paletteRect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
            paletteRect.Pivot = {0.0f, 0.0f};
            paletteRect.AnchoredPosition = {STRIP_MARGIN, STRIP_MARGIN};
            paletteRect.SizeDelta = {LANDSCAPE_PALETTE_WIDTH, PALETTE_HEIGHT};
        } else {
            paletteRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
            paletteRect.Pivot = {0.5f, 0.0f};
            paletteRect.AnchoredPosition = {0.0f, STRIP_MARGIN};
            paletteRect.SizeDelta = {-2.0f * STRIP_MARGIN, PALETTE_HEIGHT};
        }
    });
    Picture(palette, nullptr, PANEL_COLOR, true);
    SceneObject& colours = ScrollRow("ColorsView", "Colors", palette, 0.5f, 1.0f);
    SceneObject& materials = ScrollRow("MaterialsView", "Materials", palette, 0.0f, 0.5f);
    palette.SetActive(false);
    auto& surface = palette.AddComponent<FigureSurfacePalette>();
    surface.SetParts({.ColorSwatchContainer = &colours,
                      .MaterialSwatchContainer = &materials,
                      .MaterialSwatchTemplate = MakeSwatch});
    parts.Palette = &surface;

    panel.AddComponent<FigureActorPanel>().SetParts(std::move(parts));
}

// --- group button and surface notice ------------------------------------------------------

void BuildGroupPanel(SceneObject& canvas) {
    SceneObject& panel = WidgetBuilder::Create("GroupPanel", canvas);
    // At the right edge, just above the joystick's corner.
    WidgetBuilder::Place(panel, {1.0f, 0.0f}, {1.0f, 0.0f}, {-STRIP_MARGIN - 16.0f, JOYSTICK_CORNER + 24.0f},
                         {GROUP_BUTTON, GROUP_BUTTON});
    SceneObject& button = WidgetBuilder::Create("BtnGroup", panel);
    WidgetBuilder::Stretch(button);
    Picture(button, DesignerPanelIcons::Glyph(PanelGlyph::Disc), BUTTON_COLOR, true);
    auto& groupButton = button.AddComponent<GroupButton>();
    SceneObject& icon = WidgetBuilder::Create(GroupButton::ICON_CHILD, button);
    WidgetBuilder::Rect(icon).SizeDelta = {GROUP_BUTTON * 0.56f, GROUP_BUTTON * 0.56f};
    GroupPanel::Parts parts;
    parts.BtnGroup = &groupButton;
    parts.SprGroup = DesignerPanelIcons::Glyph(PanelGlyph::Group);
    parts.SprUngroup = DesignerPanelIcons::Glyph(PanelGlyph::Ungroup);
    // Uses SprGroup, so that has to be filled first. The button starts with the group picture, and
    // SprUngroup is kept in parts for the other state.
    parts.ImgIcon = &Picture(icon, parts.SprGroup, WHITE, false);
    panel.SetActive(false);
    panel.AddComponent<GroupPanel>().SetParts(std::move(parts));
}

SceneObject& NoticeView(std::string name, SceneObject& panel, const char* message, PanelGlyph glyph) {
    // The same size as the panel in BuildSurfaceScanning. The view stretches to that panel, so if
    // one of the two changes alone, the card picture no longer matches its rectangle.
    constexpr int WIDTH = 860, HEIGHT = 180;
    SceneObject& view = WidgetBuilder::Create(std::move(name), panel);
    WidgetBuilder::Stretch(view);
    Picture(view, IconCanvas::CardSprite(WIDTH, HEIGHT, 36.0f, "card"), PANEL_COLOR, false);
    SceneObject& icon = WidgetBuilder::Create("Icon", view);
    WidgetBuilder::Place(icon, {0.0f, 0.5f}, {0.0f, 0.5f}, {40.0f, 0.0f}, {96.0f, 96.0f});
    Picture(icon, DesignerPanelIcons::Glyph(glyph), ACCENT, false);
    SceneObject& text = WidgetBuilder::Create("Text", view);
    WidgetBuilder::Rect(text).Pivot = {0.0f, 0.5f};
    WidgetBuilder::Stretch(text, {.Left = 160.0f, .Right = 40.0f, .Bottom = 10.0f, .Top = 10.0f});
    Label(text, 42.0f, Platform::HorizontalAlignment::Left).Content = message;
    return view;
}

void BuildSurfaceScanning(SceneObject& canvas) {
    SceneObject& panel = WidgetBuilder::Create("SurfaceScanning", canvas);
    WidgetBuilder::Place(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 60.0f}, {860.0f, 180.0f});
    SurfaceScanningPanel::Parts parts;
    parts.SearchSurfaceView = &NoticeView("SearchSurfaceView", panel, SurfaceScanningPanel::SEARCH_TEXT, PanelGlyph::Scan);
    parts.SurfaceFoundView = &NoticeView("SurfaceFoundView", panel, SurfaceScanningPanel::FOUND_TEXT, PanelGlyph::Check);
    // Both notices fill the same rectangle, so one has to be hidden; the search notice stays
    // active inside the panel, which is itself switched off below.
    parts.SurfaceFoundView->SetActive(false);
    panel.SetActive(false);
    panel.AddComponent<SurfaceScanningPanel>().SetParts(std::move(parts));
}

// Creation order is stacking order, so the header, built last, lies over the other panels.
void BuildDesignerPanels(SceneObject& canvas) {
    // First, so that every panel of the window lies over it and keeps its own touches.
    DrawerEdgeHandle::Add(canvas, NavigationSideType::Left);
    BuildFigurePanel(canvas);
    BuildGroupPanel(canvas);
    BuildSurfaceScanning(canvas);
    BuildHeader(canvas);
}

}  // namespace

// Stores the sprites at once but only registers the builder, which needs the window's canvas to
// run. The swatches cover the catalogue as it is at this call, so materials beyond the known ones
// need the catalogue to be initialized first. The panels' glyphs don't depend on this step, since
// the builders draw them directly.
void AddDesignerPanelsPart() {
    DesignerPanelIcons::Register();
    DesignerWindow::AddPart(DESIGNER_PANELS_PART, 0, BuildDesignerPanels);
}

}  // namespace Kelvo3D::UI
