/*
 * Builds the picker as a hidden window and refills its list whenever Show is called. Show stores
 * the paths, replaces the rows and activates the view, and EnableRoot then connects the buttons. A
 * row's position among the children of the list content is also its index in _files; a click hands
 * that index to Pick, so rows and paths have to stay in the same order. Pick and Cancel hide the
 * view before they raise their event. OnUpdate refits the card when the screen changes between
 * upright and landscape.
 */
#include "ui/user_menu/AvatarPickerView.h"

#include "platform/host/Resources.h"
#include "platform/host/Screen.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/icons/IconCanvas.h"
#include "ui/windows/ShortText.h"
#include "ui/windows/VerticalScroll.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::WidgetBuilder;

// Over the user menu (760) and the dashboard, below dialogs (1000).
constexpr int SORT_ORDER = 970;
constexpr float ROW_HEIGHT = 110.0f;
// Measured from the top of one row to the top of the next: 124 - 110 leaves a gap of 14.
constexpr float ROW_PITCH = 124.0f;
// Insets of the list from the card's edges. The folder line ends 165 + 25 = 190 below the top, so
// the list starts 40 under it; the Cancel button reaches 100 + 60 = 160 above the bottom, which
// leaves 30.
constexpr float LIST_TOP = 230.0f;
constexpr float LIST_BOTTOM = 190.0f;
constexpr std::size_t NAME_CHARACTERS = 34;
constexpr std::size_t FOLDER_CHARACTERS = 44;

// Null when the list or its content is missing; callers then skip the rows.
SceneObject* ContentOf(Platform::ScrollRect* list) {
    Platform::RectTransform* content = list ? list->Content.Get() : nullptr;
    return content ? &content->Object() : nullptr;
}

}  // namespace

void AvatarPickerView::Show(const std::filesystem::path& folder, std::vector<std::filesystem::path> files) {
    _files = std::move(files);
    if (auto* text = _txtFolder.Get()) text->Content = KeepEnd(folder.string(), FOLDER_CHARACTERS);
    // The old rows must be gone at once: the loop ends by ChildCount, and EnableRoot counts
    // children to get its indexes.
    if (SceneObject* content = ContentOf(_list.Get())) {
        while (content->ChildCount() > 0) SceneObject::DestroyImmediate(content->Child(content->ChildCount() - 1));
        for (std::size_t i = 0; i < _files.size(); ++i) {
            auto& row = WidgetBuilder::AddTextButton(
                "Item", *content, KeepStart(_files[i].filename().string(), NAME_CHARACTERS),
                {.Background = IconCanvas::CardSprite(760, static_cast<int>(ROW_HEIGHT), 22.0f, "picker-row"),
                 .Color = Theme::OVERLAY_BUTTON_COLOR,
                 .Size = {760.0f, ROW_HEIGHT},
                 .FontSize = 40.0f});
            auto& rect = WidgetBuilder::Rect(row.Object());
            // Rows hang from the content's top edge and follow its width. Row 2 sits at -2 × 124 =
            // -248.
            rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
            rect.Pivot = {0.5f, 1.0f};
            rect.SizeDelta = {0.0f, ROW_HEIGHT};
            rect.AnchoredPosition = {0.0f, -static_cast<float>(i) * ROW_PITCH};
        }
        // The scrollable height: 3 files give 372, including the gap after the last row.
        WidgetBuilder::Rect(*content).SizeDelta.y = static_cast<float>(_files.size()) * ROW_PITCH;
    }
    if (auto* empty = _txtEmpty.Get()) empty->SetActive(_files.empty());
    // Drops the subscriptions made for the previous rows. If they stayed, the check for an empty
    // list below would keep the new rows from being connected.
    if (RootEnabled()) DisableRoot();
    SetActive(true);
    // Connects the buttons here when activating has not already done so, for example because the
    // view was showing before. Subscribing twice would run the handler twice for one click.
    if (RootEnabled() && _subscriptions.empty()) EnableRoot();
}

void AvatarPickerView::EnableRoot() {
    // The index is captured by value. A child without a button is skipped but still counted, so
    // the others keep matching _files.
    if (SceneObject* content = ContentOf(_list.Get()))
        for (std::size_t i = 0; i < content->ChildCount(); ++i)
            if (auto* button = content->Child(i).GetComponent<Platform::Button>())
                _subscriptions.push_back(button->OnClick.SubscribeScoped([this, i] { Pick(i); }));
    for (auto* button : {_btnCancel.Get(), _btnBackdrop.Get()})
        if (button) _subscriptions.push_back(button->OnClick.SubscribeScoped([this] { Cancel(); }));
}

void AvatarPickerView::DisableRoot() { _subscriptions.clear(); }

void AvatarPickerView::Pick(std::size_t index) {
    if (index >= _files.size()) return;
    // A copy, because a handler of OnPicked may call Show again and replace _files while the path
    // is still in use.
    const std::filesystem::path path = _files[index];
    SetActive(false);
    OnPicked.Raise(path);
}

void AvatarPickerView::Cancel() {
    SetActive(false);
    OnCancelled.Raise();
}

void AvatarPickerView::OnUpdate() {
    const int landscape = Platform::Screen::Width() > Platform::Screen::Height() ? 1 : 0;
    // _laidOutLandscape starts at -1, which matches neither orientation, so the first update does
    // the layout. Without a card nothing is recorded, and the next update tries again.
    if (landscape == _laidOutLandscape || !_card) return;
    // Upright the card measures 1080 - 160 = 920 by 1920 - 520 = 1400, on its side 1920 - 840 =
    // 1080 by 1080 - 100 = 980.
    _laidOutLandscape = landscape;
    // Canvas units: 1080 × 1920 upright, 1920 × 1080 on its side.
    if (landscape) WidgetBuilder::Stretch(*_card, {.Left = 420.0f, .Right = 420.0f, .Bottom = 50.0f, .Top = 50.0f});
    else WidgetBuilder::Stretch(*_card, {.Left = 80.0f, .Right = 80.0f, .Bottom = 260.0f, .Top = 260.0f});
}

namespace {

SceneObject& BuildAvatarPickerView() {
    SceneObject& root = SceneObject::Create(AvatarPickerView::RESOURCE);
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>().SortOrder = SORT_ORDER;
    root.AddComponent<Platform::CanvasScaler>();

    SceneObject& backdrop = WidgetBuilder::Create("Backdrop", root);
    WidgetBuilder::Stretch(backdrop);
    WidgetBuilder::AddImage(backdrop, nullptr, Theme::BACKDROP_COLOR, true);
    auto& backdropButton = backdrop.AddComponent<Platform::Button>();

    SceneObject& card = WidgetBuilder::Create("Card", root);
    WidgetBuilder::Stretch(card, {.Left = 80.0f, .Right = 80.0f, .Bottom = 260.0f, .Top = 260.0f});
    // The card takes touches itself, so a tap between its widgets does not reach the backdrop and
    // cancel.
    WidgetBuilder::AddImage(card, IconCanvas::CardSprite(920, 1400, 40.0f, "picker-card"),
                            Theme::SOLID_DIALOG_COLOR, true);

    SceneObject& title = WidgetBuilder::Create("TxtTitle", card);
    WidgetBuilder::Place(title, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, -90.0f}, {760.0f, 90.0f});
    WidgetBuilder::AddText(title, 56.0f, Theme::WHITE, Platform::HorizontalAlignment::Center).Content = AvatarPickerView::TITLE;
    SceneObject& folder = WidgetBuilder::Create("TxtFolder", card);
    WidgetBuilder::Place(folder, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, -165.0f}, {760.0f, 50.0f});
    auto& folderText = WidgetBuilder::AddText(folder, 30.0f, Platform::Vector4{0.75f, 0.78f, 0.84f, 1.0f},
                                              Platform::HorizontalAlignment::Center);
    folderText.Wrap = false;

    SceneObject& list = WidgetBuilder::Create("List", card);
    WidgetBuilder::Stretch(list, {.Left = 60.0f, .Right = 60.0f, .Bottom = LIST_BOTTOM, .Top = LIST_TOP});
    // Unseen, but it takes touches, so the gaps between rows belong to the list as well.
    WidgetBuilder::AddImage(list, nullptr, Theme::INVISIBLE, true);
    auto& scroll = AddVerticalScroll(list);

    SceneObject& empty = WidgetBuilder::Create("TxtEmpty", card);
    WidgetBuilder::Place(empty, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 200.0f});
    WidgetBuilder::AddText(empty, 40.0f, Theme::WHITE, Platform::HorizontalAlignment::Center).Content =
        "There are no PNG or JPEG pictures in this folder.";

    auto& cancel = WidgetBuilder::AddTextButton(
        "BtnCancel", card, "Cancel",
        {.Background = IconCanvas::CardSprite(400, 120, 24.0f, "picker-button"), .Color = Theme::OVERLAY_BUTTON_COLOR,
         .Size = {400.0f, 120.0f}, .FontSize = 44.0f});
    WidgetBuilder::Place(cancel.Object(), {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 100.0f}, {400.0f, 120.0f});

    // The view looks up no widgets by path, so its references are filled in here, before it can be
    // shown.
    auto& view = root.AddComponent<AvatarPickerView>();
    view._list = &scroll;
    view._txtFolder = &folderText;
    view._txtEmpty = &empty;
    view._card = &card;
    view._btnCancel = &cancel;
    view._btnBackdrop = &backdropButton;
    view.SetRoot(&root);
    view.SetActive(false);
    return root;
}

}  // namespace

void RegisterAvatarPickerViewResource() { Platform::Resources::Register(AvatarPickerView::RESOURCE, BuildAvatarPickerView); }

}  // namespace Kelvo3D::UI
