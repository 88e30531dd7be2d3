/*
 * Shows the saved scenes as a grid of tiles behind a fixed new-scene tile and passes the tiles'
 * events on as its own. Initialize builds the tiles, and each preview arrives later from a
 * detached coroutine that finds its tile again by scene id. The id-to-tile map and the order list
 * describe the same scenes and must change together, followed by UpdateView while the dashboard is
 * shown. The builders at the end assemble the widgets in code and are registered as resources,
 * which has to happen before a view creates tiles.
 */
#include "ui/dashboard/DashboardView.h"

#include <algorithm>

#include "document/Guid.h"
#include "platform/host/Log.h"
#include "platform/host/Resources.h"
#include "platform/host/Screen.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchScreenKeyboardWrapper.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/windows/VerticalScroll.h"
#include "ui/icons/IconCanvas.h"
#include "ui/navigation_drawer/DrawerEdgeHandle.h"

namespace Kelvo3D::UI {

using Dashboard::DashboardElement;
using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;

namespace {

// BuildTile draws its card sprite 520 high to match, so change both together.
constexpr float TILE_HEIGHT = 520.0f;
constexpr float TILE_GAP = 36.0f;
constexpr float HEADER_HEIGHT = 200.0f;
constexpr Vector4 SCREEN_COLOR{0.93f, 0.94f, 0.96f, 1.0f};
constexpr Vector4 NEW_TILE_COLOR{0.82f, 0.86f, 0.93f, 1.0f};
using Theme::TEXT_DARK;
// Below the sign-in window (800): a sign-out shows the sign-in over the dashboard.
constexpr int SORT_ORDER = 700;

// Gives null when the scroll view or its content is gone; the callers then return without building
// or placing tiles.
SceneObject* ContentOf(const Platform::Ref<Platform::ScrollRect>& scroll) {
    Platform::ScrollRect* live = scroll.Get();
    Platform::RectTransform* content = live ? live->Content.Get() : nullptr;
    return content ? &content->Object() : nullptr;
}

}  // namespace

void DashboardView::OnStart() { EnsureMainElement(); }

// Safe to repeat: it returns at once when the tile exists, and when the content is missing it does
// nothing, so a later call can try again. ClearElements leaves this tile alone, so it survives
// each refill.
void DashboardView::EnsureMainElement() {
    if (_mainDashboardElement) return;
    SceneObject* content = ContentOf(_scrlRect);
    if (!content) return;
    SceneObject& tile = Platform::Resources::Instantiate(TILE_RESOURCE);
    tile.SetName("NewScene");
    tile.SetParent(content, false);
    auto* element = tile.GetComponent<DashboardElement>();
    // BuildTile leaves the keyboard unset, since it belongs to the dashboard and is shared by the
    // tiles.
    element->_keyboard = _keyboard.Get();
    element->Construct("", "", true);
    _mainDashboardElement = element;
    // The fixed tile was constructed with an empty id and title, so both arguments are dropped.
    _mainSubscriptions.push_back(
        element->OnSelect.SubscribeScoped([this](std::string, std::string) { OnCreateNewKelvoScene.Raise(); }));
    UpdateView();
}

void DashboardView::SetActive(bool active) {
    if (!active) {
        // A cancelled LoadPreview returns without touching this map, so cancelling inside the loop
        // does not disturb the iteration.
        for (auto& [key, source] : _cancellationTokenSources) source.Cancel();
        _cancellationTokenSources.clear();
        ClearElements();
    }
    PanelBase::SetActive(active);
    // This brings back only the fixed tile. Scene tiles were destroyed on hiding and return with
    // the next Initialize.
    if (active) EnsureMainElement();
}

// The handlers hold references to the view's own events. DisableRoot drops them, so showing the
// panel again does not raise each event twice.
void DashboardView::EnableRoot() {
    auto listen = [this](const Platform::Ref<Platform::Button>& button, Platform::Event<>& raise) {
        if (auto* live = button.Get()) _buttonSubscriptions.push_back(live->OnClick.SubscribeScoped([&raise] { raise.Raise(); }));
    };
    listen(_btnFirstScene, OnCreateNewKelvoScene);
    listen(_btnSettings, OnOpenUserPanel);
    listen(_btnCollab, OnOpenCollabPanel);
}

void DashboardView::DisableRoot() { _buttonSubscriptions.clear(); }

void DashboardView::Initialize(const std::optional<std::vector<Document::KelvoSceneData>>& kelvoSceneData) {
    // No value leaves the present tiles as they are, whereas an empty list goes on to clear them
    // and ends with the first-scene button showing.
    if (!kelvoSceneData) return;
    EnsureMainElement();
    ClearElements();
    SceneObject* content = ContentOf(_scrlRect);
    if (!content) return;
    for (const Document::KelvoSceneData& entry : *kelvoSceneData) {
        // When an id occurs twice in the list, the first entry gets the tile and later ones are
        // skipped.
        if (_elements.count(entry.Id)) continue;
        SceneObject& tile = Platform::Resources::Instantiate(TILE_RESOURCE);
        tile.SetName("Tile");
        tile.SetParent(content, false);
        auto* element = tile.GetComponent<DashboardElement>();
        element->_keyboard = _keyboard.Get();
        element->Construct(entry.Id, entry.Name, false);
        // A fresh key per load, not the scene id: a second Initialize can start a load for a scene
        // whose earlier load still runs, and the earlier one must not erase the newer one's source
        // when it finishes.
        const std::string key = Document::NewGuid();
        auto [it, added] = _cancellationTokenSources.emplace(key, Platform::CancellationSource());
        Platform::Forget(LoadPreview(this, key, entry.Id, it->second.Token()), "dashboard preview");
        // Needs Construct to have run, because the subscriptions are filed under the tile's id.
        Subscribe(*element);
        _elements[entry.Id] = element;
        _order.push_back(entry.Id);
    }
    UpdateView();
}

// The strings and the token are taken by value because the coroutine outlives the loop that starts
// it. The view comes as a Ref and is looked up again after the wait, as it may be gone by then.
Platform::Task<void> DashboardView::LoadPreview(Platform::Ref<DashboardView> self, std::string key, std::string sceneId,
                                                Platform::CancellationToken token) {
    std::optional<Platform::Sprite> preview;
    try {
        auto load = Document::KelvoSceneApi::Current().LoadKelvoScenePreview(sceneId, token);
        preview = co_await load;
    } catch (const Platform::OperationCanceledError&) {
        co_return;  // the dashboard went
    }
    DashboardView* view = self.Get();
    // Covers a load that completed although it was cancelled: its map entry has already been
    // cleared and its tile destroyed.
    if (!view || token.IsCancellationRequested()) co_return;
    view->_cancellationTokenSources.erase(key);
    // The scene may have been deleted during the load; then there is no tile and the picture is
    // dropped.
    if (DashboardElement* element = view->Element(sceneId)) element->SetPreview(preview);
}

void DashboardView::Subscribe(DashboardElement& element) {
    auto& subscriptions = _elementSubscriptions[element.Id()];
    // Keeps at most one tile in edit mode: the tile that enters it sends the others back to
    // preview.
    subscriptions.push_back(element.OnEdit.SubscribeScoped([this](std::string id) {
        for (DashboardElement* other : Elements())
            if (other->Id() != id) other->SetPreviewMode();
    }));
    subscriptions.push_back(element.OnSelect.SubscribeScoped(
        [this](std::string id, std::string title) { OnSelectKelvoScene.Raise(std::move(id), std::move(title)); }));
    subscriptions.push_back(element.OnEditTitle.SubscribeScoped(
        [this](std::string id, std::string text) { OnRenameKelvoScene.Raise(std::move(id), std::move(text)); }));
    // Only the request goes out here, as a list of one id. The tile stays until DeleteScenes is
    // called with that id.
    subscriptions.push_back(element.OnDelete.SubscribeScoped(
        [this](std::string id) { OnDeleteKelvoScene.Raise(std::vector<std::string>{std::move(id)}); }));
}

void DashboardView::DeleteScenes(const std::vector<std::string>& sceneIds) {
    for (const std::string& id : sceneIds) {
        auto it = _elements.find(id);
        // Unknown ids are skipped, and so is the second occurrence of an id within the same list.
        if (it == _elements.end()) continue;
        _elementSubscriptions.erase(id);
        if (DashboardElement* element = it->second.Get()) SceneObject::Destroy(element->Object());
        _elements.erase(it);
        _order.erase(std::remove(_order.begin(), _order.end(), id), _order.end());
    }
    UpdateView();
}

// Does not refresh the view or cancel running preview loads; Initialize calls UpdateView after
// refilling, and SetActive cancels the loads first.
void DashboardView::ClearElements() {
    _elementSubscriptions.clear();
    for (auto& [id, element] : _elements)
        if (DashboardElement* live = element.Get()) SceneObject::Destroy(live->Object());
    _elements.clear();
    _order.clear();
}

// Follows _order, so tiles appear in the order Initialize received the scenes. Tiles that no
// longer exist are left out.
std::vector<DashboardElement*> DashboardView::Elements() const {
    std::vector<DashboardElement*> elements;
    for (const std::string& id : _order)
        if (DashboardElement* element = Element(id)) elements.push_back(element);
    return elements;
}

DashboardElement* DashboardView::Element(const std::string& id) const {
    auto it = _elements.find(id);
    return it == _elements.end() ? nullptr : it->second.Get();
}

void DashboardView::UpdateView() {
    // Counts scene tiles only. With no scenes the whole scroll view is hidden, the fixed tile with
    // it, and the large first-scene button takes its place.
    const bool empty = _elements.empty();
    if (auto* first = _btnFirstScene.Get()) first->Object().SetActive(empty);
    if (auto* scroll = _scrlRect.Get()) scroll->Object().SetActive(!empty);
    LayoutTiles();
}

void DashboardView::OnLateUpdate() {
    // A turn of the device changes how many tiles fit in a row.
    if (static_cast<float>(Platform::Screen::Width()) != _laidOutWidth) LayoutTiles();
}

void DashboardView::LayoutTiles() {
    SceneObject* content = ContentOf(_scrlRect);
    if (!content) return;
    // Remembered so that OnLateUpdate lays out again only when the width differs. It is set after
    // the content check, so a layout that could not run is tried again.
    _laidOutWidth = static_cast<float>(Platform::Screen::Width());
    const bool landscape = Platform::Screen::Width() > Platform::Screen::Height();
    const int columns = landscape ? 4 : 2;
    std::vector<SceneObject*> tiles;
    // Goes in first, which puts the new-scene tile at the top left of the grid.
    if (DashboardElement* main = _mainDashboardElement.Get()) tiles.push_back(&main->Object());
    for (DashboardElement* element : Elements()) tiles.push_back(&element->Object());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        auto& rect = WidgetBuilder::Rect(*tiles[i]);
        // Each tile is anchored to its column's share of the width. With 4 columns, index 5 is
        // column 1, row 1: anchors 0.25 to 0.5, and a top edge at -36 - 556 = -592.
        rect.SetAnchors({static_cast<float>(column) / columns, 1.0f}, {static_cast<float>(column + 1) / columns, 1.0f});
        rect.Pivot = {0.5f, 1.0f};
        // The negative width makes the tile 36 narrower than its column; with the pivot in the
        // middle that leaves 18 free on either side.
        rect.SizeDelta = {-TILE_GAP, TILE_HEIGHT};
        rect.AnchoredPosition = {0.0f, -TILE_GAP - static_cast<float>(row) * (TILE_HEIGHT + TILE_GAP)};
    }
    // Rounds up, so a partly filled row still counts: 7 tiles in 4 columns give (7 + 3) / 4 = 2
    // rows and a content height of 36 + 2 * 556 = 1148.
    const int rows = static_cast<int>((tiles.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
    WidgetBuilder::Rect(*content).SizeDelta.y = TILE_GAP + static_cast<float>(rows) * (TILE_HEIGHT + TILE_GAP);
}

namespace {

SceneObject& Placed(std::string name, SceneObject& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), parent);
    WidgetBuilder::Place(object, anchor, {0.5f, 0.5f}, position, size);
    return object;
}

// Disc and glyph are drawn in white, and the button's own colour settings are given separately, so
// a glyph builder need not know where its picture is used.
Platform::Button& RoundButton(std::string name, SceneObject& parent, std::shared_ptr<Platform::Texture> glyph) {
    IconCanvas disc(100, 100);
    disc.FillCircle({50.0f, 50.0f}, 50.0f, Theme::WHITE);
    return WidgetBuilder::AddIconButton(std::move(name), parent,
                                        {.Background = disc.ToTexture("dashboard-disc"),
                                         .BackgroundColor = Theme::OVERLAY_BUTTON_COLOR,
                                         .Glyph = std::move(glyph),
                                         .GlyphColor = Theme::WHITE,
                                         .Size = 110.0f});
}

std::shared_ptr<Platform::Texture> PencilGlyph() {
    IconCanvas canvas(64, 64);
    // The thick stroke is the shaft; the thin short one below it forms the tip at the lower left.
    canvas.StrokeLine({14.0f, 50.0f}, {50.0f, 14.0f}, 8.0f, Theme::WHITE);
    canvas.StrokeLine({10.0f, 54.0f}, {16.0f, 48.0f}, 4.0f, Theme::WHITE);
    return canvas.ToTexture("dashboard-pencil");
}

std::shared_ptr<Platform::Texture> BinGlyph() {
    IconCanvas canvas(64, 64);
    // Lid and handle above the bin (rows count from the top).
    canvas.StrokeLine({26.0f, 6.0f}, {38.0f, 6.0f}, 5.0f, Theme::WHITE);
    canvas.StrokeLine({10.0f, 12.0f}, {54.0f, 12.0f}, 5.0f, Theme::WHITE);
    canvas.FillRoundedRect({16.0f, 18.0f}, {48.0f, 58.0f}, 4.0f, Theme::WHITE);
    return canvas.ToTexture("dashboard-bin");
}

// One template serves both kinds of tile. It contains the plus sign as well as the title and the
// buttons, and Construct shows or hides them by kind.
SceneObject& BuildTile() {
    SceneObject& tile = SceneObject::Create("Tile");
    WidgetBuilder::Rect(tile).SizeDelta = {460.0f, TILE_HEIGHT};
    // The fixed tile keeps this colour; Construct replaces it on scene tiles.
    auto& background = WidgetBuilder::AddImage(tile, IconCanvas::CardSprite(460, 520, 36.0f, "dashboard-tile"), NEW_TILE_COLOR, true);
    auto& button = tile.AddComponent<Platform::Button>();

    SceneObject& preview = WidgetBuilder::Create("ImgPreview", tile);
    WidgetBuilder::Stretch(preview, {.Left = 20.0f, .Right = 20.0f, .Bottom = 110.0f, .Top = 20.0f});
    auto& image = WidgetBuilder::AddImage(preview, nullptr, Theme::WHITE, false, true);
    // Hidden until SetPreview receives a texture.
    preview.SetActive(false);

    IconCanvas plusCanvas(128, 128);
    plusCanvas.StrokeLine({64.0f, 20.0f}, {64.0f, 108.0f}, 14.0f, Theme::WHITE);
    plusCanvas.StrokeLine({20.0f, 64.0f}, {108.0f, 64.0f}, 14.0f, Theme::WHITE);
    SceneObject& plus = Placed("Plus", tile, {0.5f, 0.5f}, {0.0f, 0.0f}, {180.0f, 180.0f});
    WidgetBuilder::AddImage(plus, plusCanvas.ToTexture("dashboard-plus"), Theme::ACCENT, false);

    SceneObject& titleObject = WidgetBuilder::Create("TxtTitle", tile);
    // Title and buttons share the strip under the preview: the title spans 18 to 98 from the
    // bottom, the buttons 5 to 115. That works because edit mode hides the title while the buttons
    // show.
    WidgetBuilder::Place(titleObject, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 18.0f}, {420.0f, 80.0f});
    auto& title = WidgetBuilder::AddText(titleObject, 40.0f, TEXT_DARK, Platform::HorizontalAlignment::Center);
    title.Wrap = false;
    title.Truncate = true;

    auto& edit = RoundButton("BtnEdit", tile, PencilGlyph());
    WidgetBuilder::Place(edit.Object(), {0.5f, 0.0f}, {0.5f, 0.5f}, {-80.0f, 60.0f}, {110.0f, 110.0f});
    // Without this marker a touch on the button would end edit mode and hide the button as the
    // touch begins.
    edit.Object().AddComponent<Dashboard::DashboardElementRaycastIgnore>();
    auto& remove = RoundButton("BtnDelete", tile, BinGlyph());
    WidgetBuilder::Place(remove.Object(), {0.5f, 0.0f}, {0.5f, 0.5f}, {80.0f, 60.0f}, {110.0f, 110.0f});
    remove.Object().AddComponent<Dashboard::DashboardElementRaycastIgnore>();

    auto& element = tile.AddComponent<DashboardElement>();
    element._imgBackground = &background;
    element._button = &button;
    element._btnEdit = &edit;
    element._btnDelete = &remove;
    element._imgPreview = &image;
    element._plus = &plus;
    element._txtTitle = &title;
    return tile;
}

std::shared_ptr<Platform::Texture> MenuGlyph() {
    IconCanvas canvas(64, 64);
    // The bars lie at heights 16, 32 and 48, evenly spaced in the 64-pixel canvas.
    for (int i = 0; i < 3; ++i)
        canvas.StrokeLine({12.0f, 16.0f + 16.0f * static_cast<float>(i)}, {52.0f, 16.0f + 16.0f * static_cast<float>(i)},
                          6.0f, Theme::WHITE);
    return canvas.ToTexture("dashboard-menu");
}

std::shared_ptr<Platform::Texture> TeamGlyph() {
    IconCanvas canvas(64, 64);
    // Two heads above their shoulders (the canvas counts rows from the top).
    canvas.FillCircle({22.0f, 20.0f}, 9.0f, Theme::WHITE);
    canvas.FillCircle({42.0f, 20.0f}, 9.0f, Theme::WHITE);
    canvas.FillRoundedRect({8.0f, 34.0f}, {56.0f, 54.0f}, 8.0f, Theme::WHITE);
    return canvas.ToTexture("dashboard-team");
}

SceneObject& BuildDashboardView() {
    SceneObject& root = SceneObject::Create("DashboardView");
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>().SortOrder = SORT_ORDER;
    root.AddComponent<Platform::CanvasScaler>();
    WidgetBuilder::AddImage(root, nullptr, SCREEN_COLOR, true);

    SceneObject& header = WidgetBuilder::Create("Header", root);
    // Anchored along the whole top edge, so the zero width in SizeDelta means full width and only
    // the height is fixed.
    WidgetBuilder::Rect(header).SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    WidgetBuilder::Rect(header).Pivot = {0.5f, 1.0f};
    WidgetBuilder::Rect(header).SizeDelta = {0.0f, HEADER_HEIGHT};
    WidgetBuilder::Rect(header).AnchoredPosition = {0.0f, 0.0f};
    WidgetBuilder::AddImage(header, nullptr, Theme::DIALOG_COLOR, true);
    SceneObject& titleObject = Placed("TxtTitle", header, {0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 100.0f});
    WidgetBuilder::AddText(titleObject, 58.0f, Theme::WHITE, Platform::HorizontalAlignment::Center).Content = "My scenes";
    auto& settings = RoundButton("BtnSettings", header, MenuGlyph());
    WidgetBuilder::Place(settings.Object(), {0.0f, 0.5f}, {0.5f, 0.5f}, {100.0f, 0.0f}, {110.0f, 110.0f});
    auto& collab = RoundButton("BtnCollab", header, TeamGlyph());
    WidgetBuilder::Place(collab.Object(), {1.0f, 0.5f}, {0.5f, 0.5f}, {-100.0f, 0.0f}, {110.0f, 110.0f});

    auto& first = WidgetBuilder::AddTextButton(
        "BtnFirstScene", root, "Create your first scene",
        {.Background = IconCanvas::CardSprite(760, 560, 48.0f, "dashboard-first"), .Color = NEW_TILE_COLOR,
         .Size = {760.0f, 560.0f}, .FontSize = 52.0f, .TextColor = TEXT_DARK});
    // Moved down by half the header height, 100, which centres the card in the area below the
    // header.
    WidgetBuilder::Place(first.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -HEADER_HEIGHT / 2.0f}, {760.0f, 560.0f});

    SceneObject& scroll = WidgetBuilder::Create("ScrollRect", root);
    // The top inset equals the header height, so the grid begins right under it.
    WidgetBuilder::Stretch(scroll, {.Left = 24.0f, .Right = 24.0f, .Bottom = 0.0f, .Top = HEADER_HEIGHT});
    WidgetBuilder::AddImage(scroll, nullptr, Theme::INVISIBLE, true);
    auto& scrollRect = AddVerticalScroll(scroll);
    // Over the grid's margin, under the header's buttons and whatever opens above.
    auto& edge = DrawerEdgeHandle::Add(root, NavigationSideType::Left);

    SceneObject& keyboardObject = WidgetBuilder::Create("RenameKeyboard", root);
    // A single keyboard for the dashboard; the view hands it to each tile it creates.
    auto& keyboard = keyboardObject.AddComponent<Platform::TouchScreenKeyboardWrapper>();

    auto& view = root.AddComponent<DashboardView>();
    view._btnFirstScene = &first;
    view._btnSettings = &settings;
    view._scrlRect = &scrollRect;
    view._btnCollab = &collab;
    view._keyboard = &keyboard;
    view._drawerEdge = &edge;
    view.SetRoot(&root);
    // Through the panel, so that it counts itself hidden and listens once shown.
    view.SetActive(false);
    return root;
}

}  // namespace

// Both EnsureMainElement and Initialize instantiate TILE_RESOURCE by name, so this must run before
// a dashboard is filled.
void RegisterDashboardViewResource() {
    Platform::Resources::Register(DashboardView::TILE_RESOURCE, BuildTile);
    Platform::Resources::Register("DashboardView", BuildDashboardView);
}

}  // namespace Kelvo3D::UI
