#include "ui/designer_menu/DesignerMenuView.h"

#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/icons/CloseButton.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::WidgetBuilder;

constexpr float DRAWER_WIDTH = 720.0f;
constexpr float ENTRY_HEIGHT = 150.0f;
constexpr float ENTRIES_TOP = 260.0f;
// Over the Designer window and its panels, below the dialogs its entries open (1000).
constexpr int SORT_ORDER = 960;

const char* TypeName(NavigationDrawerActionType type) {
    switch (type) {
        case NavigationDrawerActionType::Save: return "Save";
        case NavigationDrawerActionType::Home: return "Home";
        case NavigationDrawerActionType::Collaborate: return "Collaborate";
        case NavigationDrawerActionType::Export: return "Export";
        case NavigationDrawerActionType::Import: return "Import";
        default: return "Entry";
    }
}

SceneObject* EntriesOf(SceneObject* root) { return root ? root->Find("Drawer/Entries") : nullptr; }

}  // namespace

void DesignerMenuView::Build(const std::vector<NavigationDrawerSettings>& entries) {
    _entries = entries;
    SceneObject* container = EntriesOf(Root());
    if (!container) return;
    while (container->ChildCount() > 0) SceneObject::DestroyImmediate(container->Child(container->ChildCount() - 1));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NavigationDrawerSettings& entry = entries[i];
        const Platform::Vector2 size{DRAWER_WIDTH - 80.0f, ENTRY_HEIGHT - 20.0f};
        auto& button = WidgetBuilder::AddTextButton(
            TypeName(entry.Type), *container, entry.Title,
            {.Background = IconCanvas::CardSprite(static_cast<int>(size.x), static_cast<int>(size.y), 24.0f, "menu-entry"),
             .Color = Theme::OVERLAY_BUTTON_COLOR,
             .Size = size,
             .FontSize = 46.0f});
        WidgetBuilder::Place(button.Object(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -static_cast<float>(i) * ENTRY_HEIGHT}, size);
        // Faint and deaf: the entry is there, but not for this user or this moment.
        auto& group = button.Object().AddComponent<Platform::CanvasGroup>();
        group.Alpha = entry.Active ? 1.0f : INACTIVE_ALPHA;
        group.Interactable = entry.Active;
        group.BlocksRaycasts = entry.Active;
        button.Interactable = entry.Active;
    }
    if (RootEnabled()) {
        DisableRoot();
        EnableRoot();
    }
}

void DesignerMenuView::EnableRoot() {
    SceneObject* root = Root();
    if (!root) return;
    if (SceneObject* container = EntriesOf(root))
        for (const NavigationDrawerSettings& entry : _entries)
            if (SceneObject* object = container->Find(TypeName(entry.Type)))
                if (auto* button = object->GetComponent<Platform::Button>(); button && entry.Active)
                    _subscriptions.push_back(button->OnClick.SubscribeScoped([this, type = entry.Type] { Click(type); }));
    for (const char* path : {"Drawer/BtnClose", "Backdrop"})
        if (SceneObject* object = root->Find(path))
            if (auto* button = object->GetComponent<Platform::Button>())
                _subscriptions.push_back(button->OnClick.SubscribeScoped([this] { SetActive(false); }));
}

void DesignerMenuView::DisableRoot() { _subscriptions.clear(); }

void DesignerMenuView::Click(NavigationDrawerActionType type) {
    OnActionClick.Raise(type);
    SetActive(false);
}

namespace {

SceneObject& BuildDesignerMenuView() {
    SceneObject& root = SceneObject::Create("DesignerMenuView");
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>().SortOrder = SORT_ORDER;
    root.AddComponent<Platform::CanvasScaler>();

    SceneObject& backdrop = WidgetBuilder::Create("Backdrop", root);
    WidgetBuilder::Stretch(backdrop);
    WidgetBuilder::AddImage(backdrop, nullptr, Theme::BACKDROP_COLOR, true);
    backdrop.AddComponent<Platform::Button>();

    SceneObject& drawer = WidgetBuilder::Create("Drawer", root);
    auto& rect = WidgetBuilder::Rect(drawer);
    rect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    rect.Pivot = {0.0f, 0.5f};
    rect.SizeDelta = {DRAWER_WIDTH, 0.0f};
    rect.AnchoredPosition = {0.0f, 0.0f};
    WidgetBuilder::AddImage(drawer, nullptr, Theme::DIALOG_COLOR, true);

    SceneObject& title = WidgetBuilder::Create("TxtTitle", drawer);
    WidgetBuilder::Place(title, {0.5f, 1.0f}, {0.5f, 0.5f}, {-40.0f, -120.0f}, {DRAWER_WIDTH - 240.0f, 100.0f});
    WidgetBuilder::AddText(title, 56.0f, Theme::WHITE, Platform::HorizontalAlignment::Left).Content = "Menu";

    auto& close = AddCloseButton("BtnClose", drawer, 100.0f, "menu");
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {0.5f, 0.5f}, {-80.0f, -120.0f}, {100.0f, 100.0f});

    SceneObject& entries = WidgetBuilder::Create("Entries", drawer);
    auto& entriesRect = WidgetBuilder::Rect(entries);
    entriesRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    entriesRect.Pivot = {0.5f, 1.0f};
    entriesRect.SizeDelta = {0.0f, 5.0f * ENTRY_HEIGHT};
    entriesRect.AnchoredPosition = {0.0f, -ENTRIES_TOP};

    auto& view = root.AddComponent<DesignerMenuView>();
    view.SetRoot(&root);
    view.SetActive(false);
    return root;
}

}  // namespace

void RegisterDesignerMenuViewResource() { Platform::Resources::Register("DesignerMenuView", BuildDesignerMenuView); }

}  // namespace Kelvo3D::UI
