#include "ui/designer_window/DesignerPanels.h"

#include <memory>
#include <string>

#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ui/designer_window/DesignerPanelIcons.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/FigureSurfacePalette.h"
#include "ui/designer_window/GroupButton.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/designer_window/MaterialSwatch.h"
#include "ui/designer_window/PrimitiveActorButton.h"
#include "ui/designer_window/SurfaceScanningPanel.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;

constexpr Vector4 PANEL_COLOR{0.08f, 0.09f, 0.11f, 0.72f};
constexpr Vector4 BUTTON_COLOR{0.22f, 0.25f, 0.3f, 0.95f};
constexpr Vector4 ACCENT{0.24f, 0.58f, 1.0f, 1.0f};
constexpr Vector4 TEXT_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vector4 INVISIBLE{1.0f, 1.0f, 1.0f, 0.0f};

// Regions of the window, in reference units.
constexpr float HEADER_HEIGHT = 200.0f;
constexpr float JOYSTICK_CORNER = 420.0f;
constexpr float STRIP_MARGIN = 24.0f;
constexpr float PRIMITIVE_SLOT = 120.0f;
constexpr float PRIMITIVE_BUTTON = 108.0f;
constexpr float PRIMITIVE_ROW_HEIGHT = 156.0f;
constexpr float SWATCH_SLOT = 140.0f;
constexpr float PALETTE_HEIGHT = 330.0f;
constexpr float SWATCH_SIZE = 112.0f;
constexpr float GROUP_BUTTON = 140.0f;

Platform::RectTransform& Rect(SceneObject& object) {
    auto* rect = object.GetComponent<Platform::RectTransform>();
    return rect ? *rect : object.AddComponent<Platform::RectTransform>();
}

SceneObject& Widget(std::string name, SceneObject& parent) {
    SceneObject& object = SceneObject::Create(std::move(name), &parent);
    object.AddComponent<Platform::RectTransform>();
    return object;
}

void Place(SceneObject& object, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    auto& rect = Rect(object);
    rect.SetAnchors(anchor, anchor);
    rect.Pivot = pivot;
    rect.AnchoredPosition = position;
    rect.SizeDelta = size;
}

Platform::Image& Picture(SceneObject& object, std::shared_ptr<Platform::Texture> sprite, Vector4 colour,
                         bool takesTouches) {
    auto& image = object.AddComponent<Platform::Image>();
    image.Sprite = std::move(sprite);
    image.Color = colour;
    image.RaycastTarget = takesTouches;
    image.PreserveAspect = true;
    return image;
}

Platform::Text& Label(SceneObject& object, float size, Platform::HorizontalAlignment alignment) {
    auto& text = object.AddComponent<Platform::Text>();
    text.FontSize = size;
    text.Color = TEXT_COLOR;
    text.Alignment = alignment;
    text.VerticalAlign = Platform::VerticalAlignment::Middle;
    text.RaycastTarget = false;
    return text;
}

// A card with round corners at exactly this size (the sprite is drawn for it, so corners stay round).
std::shared_ptr<Platform::Texture> CardSprite(int width, int height, float radius) {
    IconCanvas canvas(width, height);
    canvas.FillRoundedRect({0.0f, 0.0f}, {static_cast<float>(width), static_cast<float>(height)}, radius, Vector4(1.0f));
    return canvas.ToTexture("card");
}

// A round button with a white glyph child "Icon".
Platform::Button& RoundButton(std::string name, SceneObject& parent, std::shared_ptr<Platform::Texture> glyph,
                              float size, float iconFraction) {
    SceneObject& object = Widget(std::move(name), parent);
    Rect(object).SizeDelta = {size, size};
    auto& background = Picture(object, DesignerPanelIcons::Glyph(PanelGlyph::Disc), BUTTON_COLOR, true);
    auto& button = object.AddComponent<Platform::Button>();
    button.TargetGraphic = &background;
    SceneObject& icon = Widget(PrimitiveActorButton::ICON_CHILD, object);
    Rect(icon).SizeDelta = {size * iconFraction, size * iconFraction};
    Picture(icon, std::move(glyph), TEXT_COLOR, false);
    return button;
}

// --- header ---------------------------------------------------------------------------------

void BuildHeader(SceneObject& canvas) {
    SceneObject& header = Widget("Header", canvas);
    auto& rect = Rect(header);
    rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rect.Pivot = {0.5f, 1.0f};
    rect.SizeDelta = {0.0f, HEADER_HEIGHT};
    // Takes touches, so a tap on the strip never selects a figure behind it.
    Picture(header, nullptr, PANEL_COLOR, true);
    HeaderPanel::Parts parts;

    auto& menu = RoundButton("BtnOpenMenu", header, DesignerPanelIcons::Glyph(PanelGlyph::Menu), 120.0f, 0.6f);
    Place(menu.Object(), {0.0f, 0.5f}, {0.5f, 0.5f}, {100.0f, 0.0f}, {120.0f, 120.0f});
    parts.BtnOpenMenu = &menu;

    SceneObject& pulse = Widget("PulseCircle", header);
    Place(pulse, {1.0f, 0.5f}, {0.5f, 0.5f}, {-100.0f, 0.0f}, {168.0f, 168.0f});
    Picture(pulse, DesignerPanelIcons::Glyph(PanelGlyph::Ring), ACCENT, false);
    parts.PulseCircle = &Rect(pulse);

    auto& guide = RoundButton("BtnOpenGuide", header, nullptr, 120.0f, 0.6f);
    Place(guide.Object(), {1.0f, 0.5f}, {0.5f, 0.5f}, {-100.0f, 0.0f}, {120.0f, 120.0f});
    guide.Object().Find(PrimitiveActorButton::ICON_CHILD)->SetActive(false);
    SceneObject& mark = Widget("Label", guide.Object());
    Rect(mark).StretchToParent();
    Label(mark, 64.0f, Platform::HorizontalAlignment::Center).Content = "?";
    parts.BtnOpenGuide = &guide;

    auto& video = RoundButton("BtnContinueVideo", header, DesignerPanelIcons::Glyph(PanelGlyph::Play), 120.0f, 0.5f);
    Place(video.Object(), {1.0f, 0.5f}, {0.5f, 0.5f}, {-260.0f, 0.0f}, {120.0f, 120.0f});
    video.Object().SetActive(false);
    parts.BtnContinueVideo = &video;

    SceneObject& angle = Widget("TxtAngle", header);
    Place(angle, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {360.0f, 90.0f});
    parts.TxtAngle = &Label(angle, 48.0f, Platform::HorizontalAlignment::Center);

    // The Team's room sits just below the strip, out of the buttons' way.
    SceneObject& room = Widget("RoomName", header);
    Place(room, {0.0f, 0.0f}, {0.0f, 1.0f}, {24.0f, -16.0f}, {520.0f, 80.0f});
    Picture(room, CardSprite(520, 80, 40.0f), PANEL_COLOR, false);
    room.SetActive(false);
    parts.RoomName = &room;
    SceneObject& status = Widget("ImgRoomStatus", room);
    Place(status, {0.0f, 0.5f}, {0.0f, 0.5f}, {20.0f, 0.0f}, {52.0f, 52.0f});
    parts.SprtPublicRoom = DesignerPanelIcons::Glyph(PanelGlyph::PublicRoom);
    parts.SprtPrivateRoom = DesignerPanelIcons::Glyph(PanelGlyph::PrivateRoom);
    parts.ImgRoomStatus = &Picture(status, parts.SprtPublicRoom, TEXT_COLOR, false);
    SceneObject& roomText = Widget("TxtRoomName", room);
    auto& roomRect = Rect(roomText);
    roomRect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    roomRect.Pivot = {0.0f, 0.5f};
    roomRect.SizeDelta = {-110.0f, 0.0f};
    roomRect.AnchoredPosition = {90.0f, 0.0f};
    auto& roomLabel = Label(roomText, 38.0f, Platform::HorizontalAlignment::Left);
    roomLabel.Wrap = false;
    parts.TxtRoomName = &roomLabel;

    header.AddComponent<HeaderPanel>().SetParts(std::move(parts));
}

// --- figure panel and palette ------------------------------------------------------------------

SceneObject& MakePrimitiveButton(SceneObject& container, const std::string& name) {
    const float index = static_cast<float>(container.ChildCount());
    auto& button = RoundButton(name, container, nullptr, PRIMITIVE_BUTTON, 0.72f);
    Place(button.Object(), {0.0f, 0.5f}, {0.5f, 0.5f}, {PRIMITIVE_SLOT * (index + 0.5f), 0.0f},
          {PRIMITIVE_BUTTON, PRIMITIVE_BUTTON});
    button.Object().AddComponent<PrimitiveActorButton>();
    return button.Object();
}

SceneObject& MakeSwatch(SceneObject& container, const std::string& name) {
    const float index = static_cast<float>(container.ChildCount());
    SceneObject& object = Widget(name, container);
    Place(object, {0.0f, 0.5f}, {0.5f, 0.5f}, {STRIP_MARGIN + SWATCH_SLOT * (index + 0.5f), 0.0f},
          {SWATCH_SIZE, SWATCH_SIZE});
    // Invisible but hit, so the whole chip takes the tap.
    Picture(object, DesignerPanelIcons::Glyph(PanelGlyph::Disc), INVISIBLE, true);
    SceneObject& check = Widget("Check", object);
    Rect(check).StretchToParent();
    auto& checkImage = Picture(check, DesignerPanelIcons::Glyph(PanelGlyph::Ring), ACCENT, false);
    SceneObject& fill = Widget(MaterialSwatch::FILL_CHILD, object);
    Rect(fill).SizeDelta = {SWATCH_SIZE * 0.74f, SWATCH_SIZE * 0.74f};
    auto& fillImage = Picture(fill, DesignerPanelIcons::Glyph(PanelGlyph::Disc), Vector4(1.0f), false);
    auto& toggle = object.AddComponent<Platform::Toggle>();
    toggle.TargetGraphic = &fillImage;
    toggle.Checkmark = &checkImage;
    object.AddComponent<MaterialSwatch>();
    // The row grows with its chips; the scroll view lets it run past the strip.
    Rect(container).SizeDelta = {2.0f * STRIP_MARGIN + SWATCH_SLOT * (index + 1.0f), 0.0f};
    return object;
}

// A row that scrolls sideways; the returned container holds the chips.
SceneObject& ScrollRow(std::string viewName, std::string containerName, SceneObject& palette, float anchorMinY,
                       float anchorMaxY) {
    SceneObject& view = Widget(std::move(viewName), palette);
    auto& rect = Rect(view);
    rect.SetAnchors({0.0f, anchorMinY}, {1.0f, anchorMaxY});
    rect.SizeDelta = {-2.0f * STRIP_MARGIN, -8.0f};
    view.AddComponent<Platform::RectMask>();
    // Transparent, so a drag between chips still scrolls the row.
    Picture(view, nullptr, INVISIBLE, true);
    auto& scroll = view.AddComponent<Platform::ScrollRect>();
    scroll.Vertical = false;
    SceneObject& content = Widget(std::move(containerName), view);
    auto& contentRect = Rect(content);
    contentRect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    contentRect.Pivot = {0.0f, 0.5f};
    contentRect.SizeDelta = {0.0f, 0.0f};
    scroll.Content = &contentRect;
    return content;
}

void BuildFigurePanel(SceneObject& canvas) {
    SceneObject& panel = Widget("FigureActor", canvas);
    auto& rect = Rect(panel);
    // The bottom strip left of the joystick's corner.
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    rect.Pivot = {0.0f, 0.0f};
    rect.SizeDelta = {-JOYSTICK_CORNER, JOYSTICK_CORNER};
    FigureActorPanel::Parts parts;

    const float rowWidth = PRIMITIVE_SLOT * 5.0f;
    const float rowY = (JOYSTICK_CORNER - PRIMITIVE_ROW_HEIGHT) * 0.5f;
    SceneObject& background = Widget("PrimitiveBackground", panel);
    Place(background, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, rowY}, {rowWidth + 2.0f * STRIP_MARGIN, PRIMITIVE_ROW_HEIGHT});
    Picture(background,
            CardSprite(static_cast<int>(rowWidth + 2.0f * STRIP_MARGIN), static_cast<int>(PRIMITIVE_ROW_HEIGHT), 78.0f),
            PANEL_COLOR, true);
    parts.PrimitiveBackground = &background;

    SceneObject& buttons = Widget("PrimitiveButtons", panel);
    Place(buttons, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, rowY}, {rowWidth, PRIMITIVE_ROW_HEIGHT});
    parts.PrimitiveActorButtonsContainer = &buttons;
    parts.PrimitiveActorButtonTemplate = MakePrimitiveButton;

    SceneObject& palette = Widget("Palette", panel);
    auto& paletteRect = Rect(palette);
    paletteRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    paletteRect.Pivot = {0.5f, 0.0f};
    paletteRect.AnchoredPosition = {0.0f, STRIP_MARGIN};
    paletteRect.SizeDelta = {-2.0f * STRIP_MARGIN, PALETTE_HEIGHT};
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
    SceneObject& panel = Widget("GroupPanel", canvas);
    // At the right edge, just above the joystick's corner.
    Place(panel, {1.0f, 0.0f}, {1.0f, 0.0f}, {-STRIP_MARGIN - 16.0f, JOYSTICK_CORNER + 24.0f}, {GROUP_BUTTON, GROUP_BUTTON});
    SceneObject& button = Widget("BtnGroup", panel);
    Rect(button).StretchToParent();
    Picture(button, DesignerPanelIcons::Glyph(PanelGlyph::Disc), BUTTON_COLOR, true);
    auto& groupButton = button.AddComponent<GroupButton>();
    SceneObject& icon = Widget(GroupButton::ICON_CHILD, button);
    Rect(icon).SizeDelta = {GROUP_BUTTON * 0.56f, GROUP_BUTTON * 0.56f};
    GroupPanel::Parts parts;
    parts.BtnGroup = &groupButton;
    parts.SprGroup = DesignerPanelIcons::Glyph(PanelGlyph::Group);
    parts.SprUngroup = DesignerPanelIcons::Glyph(PanelGlyph::Ungroup);
    parts.ImgIcon = &Picture(icon, parts.SprGroup, TEXT_COLOR, false);
    panel.SetActive(false);
    panel.AddComponent<GroupPanel>().SetParts(std::move(parts));
}

SceneObject& NoticeView(std::string name, SceneObject& panel, const char* message, PanelGlyph glyph) {
    constexpr int WIDTH = 860, HEIGHT = 180;
    SceneObject& view = Widget(std::move(name), panel);
    Rect(view).StretchToParent();
    Picture(view, CardSprite(WIDTH, HEIGHT, 36.0f), PANEL_COLOR, false);
    SceneObject& icon = Widget("Icon", view);
    Place(icon, {0.0f, 0.5f}, {0.0f, 0.5f}, {40.0f, 0.0f}, {96.0f, 96.0f});
    Picture(icon, DesignerPanelIcons::Glyph(glyph), ACCENT, false);
    SceneObject& text = Widget("Text", view);
    auto& rect = Rect(text);
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rect.Pivot = {0.0f, 0.5f};
    rect.AnchoredPosition = {160.0f, 0.0f};
    rect.SizeDelta = {-200.0f, -20.0f};
    Label(text, 42.0f, Platform::HorizontalAlignment::Left).Content = message;
    return view;
}

void BuildSurfaceScanning(SceneObject& canvas) {
    SceneObject& panel = Widget("SurfaceScanning", canvas);
    Place(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 60.0f}, {860.0f, 180.0f});
    SurfaceScanningPanel::Parts parts;
    parts.SearchSurfaceView = &NoticeView("SearchSurfaceView", panel, SurfaceScanningPanel::SEARCH_TEXT, PanelGlyph::Scan);
    parts.SurfaceFoundView = &NoticeView("SurfaceFoundView", panel, SurfaceScanningPanel::FOUND_TEXT, PanelGlyph::Check);
    parts.SurfaceFoundView->SetActive(false);
    panel.SetActive(false);
    panel.AddComponent<SurfaceScanningPanel>().SetParts(std::move(parts));
}

void BuildDesignerPanels(SceneObject& canvas) {
    BuildFigurePanel(canvas);
    BuildGroupPanel(canvas);
    BuildSurfaceScanning(canvas);
    BuildHeader(canvas);
}

}  // namespace

void AddDesignerPanelsPart() {
    DesignerPanelIcons::Register();
    DesignerWindow::AddPart(DESIGNER_PANELS_PART, 0, BuildDesignerPanels);
}

}  // namespace Kelvo3D::UI
